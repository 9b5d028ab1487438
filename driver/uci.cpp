#include "driver/uci.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "board/fen.h"
#include "board/movegen.h"
#include "board/notation.h"
#include "driver/loop.h"
#include "driver/options.h"
#include "driver/output.h"
#include "eval/pawns.h"
#include "search/hash.h"
#include "search/ordering.h"
#include "search/tablebase.h"
#include "search/tbprobe.h"
#include "search/timing.h"

constexpr int MEGABYTE = 1048576;
// Largest "Hash" in megabytes that the byte count can hold.
constexpr int MAX_HASH_MEGABYTES = 2047;
// "go infinite" thinks with this much time on the clock (centiseconds).
constexpr uint32_t INFINITE_CLOCK = 300000000;
// A "startpos" line this many moves shorter than the last one starts a new game.
constexpr int NEW_GAME_MOVE_GAP = 5;
constexpr int MAX_SEARCHMOVES = 255;

static void resize_hash_memory(int megabytes);
static void log_ignored_option(const CommandWords& words);
static uint32_t centiseconds_of(const char* milliseconds);
static void wait_for_release();

// The word table of lines read while a finished search waits for its release.
static CommandWords wait_words;

void uci_command(Engine&, const CommandWords&, const char*) {
    driver.protocol = PROTOCOL_UCI;
    options.ponder_enabled = 0;
    options.control_moves = 0;
    printf("id name Quillon %s\n", "2.1.0");
    printf("id author Kestrand\n");
    printf("option name Hash type spin min 1 max 2047 default 32\n");
    printf("option name MultiPV type spin min 1 max 20 default 1\n");
    printf("option name NalimovPath type string default c:\\chess\\tb\n");
    printf("option name NalimovCache type spin min 1 max 128 default 1\n");
    printf("option name Clear Hash type button\n");
    printf("option name OwnBook type check default true\n");
    printf("option name Play level type spin min 1 max 11 default 11\n");
    printf("uciok\n");
    fflush(stdout);
}

void uci_isready(Engine&, const CommandWords&, const char*) {
    printf("readyok\n");
    fflush(stdout);
}

// The table and the pawn cache are sized again from the new hash memory and start empty.
static void resize_hash_memory(int megabytes) {
    if (megabytes < 0)
        megabytes = 0;
    if (megabytes > MAX_HASH_MEGABYTES)
        megabytes = MAX_HASH_MEGABYTES;
    options.hash_size = megabytes * MEGABYTE;
    HashSplit split = split_hash_memory(options.hash_size);
    resize_hash(split.table_entries);
    allocate_pawn_cache(size_t(split.pawn_entries) * PAWN_ENTRY_BYTES);
}

static void log_ignored_option(const CommandWords& words) {
    print_and_log("Ignored:");
    for (int i = 0; i < words.count; i++)
        print_and_log(" %s", words.word[i]);
    print_and_log("\n");
}

void uci_setoption(Engine& engine, const CommandWords& words, const char*) {
    const int count = words.count;
    const char* name = word_at(words, 2);
    const char* second = word_at(words, 3);
    if (!strcmp(name, "MultiPV") || !strcmp(name, "multipv")) {
        options.multipv = atoi(word_at(words, 4));
    } else if (!strcmp(name, "Hash")) {
        resize_hash_memory(atoi(word_at(words, 4)));
    } else if (!strcmp(name, "Clear")) {
        if (!strcmp(second, "Hash"))
            clear_hash();
    } else if (!strcmp(name, "OwnBook")) {
        options.book_enabled = strcmp(word_at(words, 4), "false") != 0;
    } else if (!strcmp(name, "Play")) {
        if (!strcmp(second, "level"))
            set_level(engine, atoi(word_at(words, 5)));
    } else if (!strcmp(name, "NalimovPath")) {
        if (options.tb_enabled && count > 4) {
            size_t used = 0;
            options.tb_path[0] = 0;
            for (int i = 4; i < count; i++) {
                size_t n = strlen(words.word[i]);
                if (used + n + (i > 4) >= sizeof options.tb_path)
                    break;
                if (i > 4)
                    options.tb_path[used++] = ' ';
                memcpy(options.tb_path + used, words.word[i], n + 1);
                used += n;
            }
            if (start_tablebases(options.tb_path) == 0) {
                print_and_log("No endgame tables found\n");
                options.tb_enabled = 0;
            }
        }
    } else if (!strcmp(name, "NalimovCache")) {
        if (options.tb_enabled) {
            if (tb_max_pieces > 0) {
                // A spin option: values outside its range are taken as its nearest end.
                int megabytes = atoi(word_at(words, 4));
                megabytes = megabytes < 1 ? 1 : megabytes > 128 ? 128 : megabytes;
                options.tb_cache_size = megabytes * 1048576;
                start_tablebase_cache(options.tb_cache_size);
            } else {
                options.tb_enabled = 0;
            }
        }
    } else {
        log_ignored_option(words);
    }
}

void uci_position(Engine& engine, const CommandWords& words, const char*) {
    const int count = words.count;
    Position& pos = engine.pos;
    const char* kind = word_at(words, 1);
    new_game(engine);
    if (!strcmp(kind, "fen")) {
        char text[LINE_BUFFER_SIZE];
        snprintf(text, sizeof text, "%s %s %s %s", word_at(words, 2), word_at(words, 3),
                 word_at(words, 4), word_at(words, 5));
        // A position no search could start from is refused with the reader's message; its moves
        // belong to it and are dropped with it.
        if (!read_playable_fen(pos, *engine.history, text))
            return;
    }
    int first = 1;
    while (first < count && strcmp(words.word[first], "moves"))
        first++;
    int moves_made = 0;
    for (int i = first + 1; i < count; i++) {
        Move m = read_move(pos, words.word[i]);
        // Only a legal move is made. move_is_valid alone lets through words make_move cannot
        // play (an empty origin, the other side's piece, a capture of an own piece, a promotion
        // letter where none fits), and a move that leaves its own king attacked would have the
        // search take that king.
        if (m == 0 || !move_is_valid(pos, m) || !is_legal_move(engine, m)) {
            print_and_log("Illegal move %s\n", words.word[i]);
            close_log();
            exit(1);
        }
        // The board's stacks end somewhere: a line longer than they hold keeps what fits.
        if (!game_has_room(pos, *engine.history)) {
            print_and_log("Too many moves, ignored from %s\n", words.word[i]);
            break;
        }
        make_move(pos, m);
        moves_made++;
    }
    if (!strcmp(kind, "startpos")) {
        if (moves_made + NEW_GAME_MOVE_GAP < driver.last_uci_move_count) {
            print_and_log("UCI New game\n");
            engine.history->draw_score = playing_level.draw_score;
            search.previous_score = 0;
        }
        driver.last_uci_move_count = moves_made;
    }
}

// Milliseconds on the way in, centiseconds in the engine; a negative clock counts as empty.
static uint32_t centiseconds_of(const char* milliseconds) {
    long value = atol(milliseconds);
    return value > 0 ? uint32_t(value / 10) : 0;
}

void uci_go(Engine& engine, const CommandWords& words, const char*) {
    const int count = words.count;
    const int side = engine.pos.side_to_move;
    driver.analyse_mode = 0;
    options.max_depth = DEFAULT_MAX_DEPTH;
    search.moves_to_go = 0;
    search.fixed_move_time = 0;
    search.increment[WHITE_SIDE] = 0;
    search.increment[BLACK_SIDE] = 0;
    engine.searchmoves[0] = 0;
    driver.search_requested = 1;
    for (int i = 1; i < count; i++) {
        const char* w = words.word[i];
        const char* value = word_at(words, i + 1);
        if (!strcmp(w, "searchmoves")) {
            int n = 0;
            while (i + 1 < count && n < MAX_SEARCHMOVES) {
                Move m = read_move(engine.pos, words.word[++i]);
                engine.searchmoves[n] = m;
                if (m == 0)
                    break;
                n++;
            }
            engine.searchmoves[n] = 0;
            i = count;
        } else if (!strcmp(w, "ponder")) {
            driver.pondering = 1;
            driver.ponder_hit = 0;
            options.ponder_enabled = 1;
            driver.ponder_blocked = 0;
            driver.search_requested = 0;
        } else if (!strcmp(w, "wtime")) {
            if (side == WHITE_SIDE)
                search.engine_clock = centiseconds_of(value);
            i++;
        } else if (!strcmp(w, "btime")) {
            if (side == BLACK_SIDE)
                search.engine_clock = centiseconds_of(value);
            i++;
        } else if (!strcmp(w, "winc")) {
            search.increment[WHITE_SIDE] = atoi(value) / 1000;
            i++;
        } else if (!strcmp(w, "binc")) {
            search.increment[BLACK_SIDE] = atoi(value) / 1000;
            i++;
        } else if (!strcmp(w, "movestogo")) {
            search.moves_to_go = atoi(value);
            i++;
        } else if (!strcmp(w, "depth")) {
            options.max_depth = depth_from_plies_text(value);
            i++;
        } else if (!strcmp(w, "nodes") || !strcmp(w, "mate")) {
            print_and_log("FIXME go ... %s\n", w);
            i++;
        } else if (!strcmp(w, "movetime")) {
            search.fixed_move_time = centiseconds_of(value);
            i++;
        } else if (!strcmp(w, "infinite")) {
            driver.analyse_mode = 1;
            search.engine_clock = INFINITE_CLOCK;
            driver.search_requested = 1;
        } else {
            print_and_log("FIXME undefined command\n");
        }
    }
}

bool uci_search_is_due() {
    return driver.protocol == PROTOCOL_UCI &&
           (driver.search_requested || (options.ponder_enabled && !driver.ponder_blocked));
}

// After "go infinite" or "go ponder" the interface expects the best-move line only after it has
// sent "stop" or "ponderhit". "isready" is answered meanwhile; any other line ends the wait and
// stays pending, to be carried out after the best-move line.
static void wait_for_release() {
    while (read_input_line()) {
        const char* line = driver.pending_line;
        if (!line[0]) {
            driver.has_pending_line = 0;
            continue;
        }
        print_and_log("{%s}\n", line);
        if (split_words(line, wait_words) == 0) {
            driver.has_pending_line = 0;
            continue;
        }
        const char* command = wait_words.word[0];
        if (!strcmp(command, "isready")) {
            driver.has_pending_line = 0;
            printf("readyok\n");
            fflush(stdout);
        } else if (!strcmp(command, "stop") || !strcmp(command, "ponderhit")) {
            driver.has_pending_line = 0;
            driver.pondering = 0;
            return;
        } else {
            return;
        }
    }
    // End of input: the main loop ends the process at its next read.
    driver.has_pending_line = 0;
}

void uci_send_best_move(Engine& engine) {
    if ((driver.analyse_mode || driver.pondering) && !driver.has_pending_line)
        wait_for_release();
    if (!engine.game_active || engine.best_move == 0) {
        printf("bestmove 0000\n");
    } else {
        printf("bestmove %s", move_text(engine.best_move, true));
        if (search.ponder_move != 0 && !driver.analyse_mode)
            printf(" ponder %s", move_text(search.ponder_move, true));
        printf("\n");
    }
    fflush(stdout);
}
