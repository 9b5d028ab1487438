#include "driver/uci.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>

#include "board/fen.h"
#include "board/movegen.h"
#include "board/notation.h"
#include "core/output.h"
#include "driver/engine_settings.h"
#include "driver/loop.h"
#include "driver/numbers.h"
#include "driver/options.h"
#include "driver/play.h"
#include "driver/winboard.h"
#include "eval/pawns.h"
#include "search/hash.h"
#include "search/multipv.h"
#include "search/ordering.h"
#include "search/syzygy.h"
#include "search/tablebase.h"
#include "search/tbprobe.h"
#include "search/threads.h"
#include "search/timing.h"

// "go infinite" thinks with this much time on the clock (centiseconds).
constexpr uint32_t INFINITE_CLOCK = 300000000;
// A "startpos" line this many moves shorter than the last one starts a new game.
constexpr int NEW_GAME_MOVE_GAP = 5;
// A "go movetime" shorter than a centisecond gets the shortest fixed time instead of none.
constexpr uint32_t SHORTEST_MOVE_TIME = 1;

// An empty text as a UCI string option writes it.
constexpr const char* EMPTY_OPTION_TEXT = "<empty>";

static void start_new_uci_game(Engine& engine);
static void log_ignored_option(const CommandWords& words);
static uint32_t centiseconds_of(const char* milliseconds);
static void wait_for_release();

// The word table of lines read while a finished search waits for its release.
static CommandWords wait_words;

// Where the last "position" line started: "startpos" or its four FEN fields; empty before the
// first line of a game. A line from another start is another game.
static char last_uci_start[LINE_BUFFER_SIZE];
// A FEN is read here first, so that a refused one leaves the engine's position alone.
static Position fen_scratch;
static GameHistory fen_scratch_game;

void uci_command(Engine&, const CommandWords&, const char*) {
    set_protocol(PROTOCOL_UCI);
    options.ponder_enabled = 0;
    options.control_moves = 0;
    printf("id name Quillon %s\n", QUILLON_VERSION);
    printf("id author Kestrand\n");
    printf("option name Hash type spin min 1 max 2047 default 32\n");
    printf("option name Threads type spin min 1 max %d default 1\n", hardware_searchers());
    printf("option name MultiPV type spin min 1 max 20 default 1\n");
    // The folder of the configuration, or the protocol's word for an empty text.
    printf("option name NalimovPath type string default %s\n",
           options.tb_path[0] ? options.tb_path : EMPTY_OPTION_TEXT);
    printf("option name NalimovCache type spin min 1 max 128 default 1\n");
    printf("option name SyzygyPath type string default %s\n",
           options.syzygy_path[0] ? options.syzygy_path : EMPTY_OPTION_TEXT);
    printf("option name SyzygyProbeDepth type spin min 1 max 100 default 1\n");
    printf("option name Syzygy50MoveRule type check default true\n");
    printf("option name SyzygyProbeLimit type spin min 0 max %d default %d\n", SYZYGY_MAX_PIECES,
           SYZYGY_MAX_PIECES);
    printf("option name Clear Hash type button\n");
    printf("option name OwnBook type check default true\n");
    printf("option name Play level type spin min 1 max 11 default 11\n");
    printf("option name Ponder type check default true\n");
    printf("uciok\n");
    fflush(stdout);
    // The configured tables, as at a terminal or for "xboard". A folder without tables leaves the
    // tables on, so that the interface's own NalimovPath still counts.
    if (options.tb_enabled && options.tb_path[0] && open_tables_for_interface() > 0)
        tb_set_cache(size_t(options.tb_cache_size));
    if (options.syzygy_enabled && options.syzygy_path[0])
        open_syzygy_tables();
}

void uci_isready(Engine& engine, const CommandWords&, const char*) {
    // The interface waits for the answer: the time to bring new tables into memory is best
    // spent here.
    touch_search_tables(engine);
    printf("readyok\n");
    fflush(stdout);
}

static void log_ignored_option(const CommandWords& words) {
    print_and_log("Ignored:");
    for (int i = 0; i < words.count; i++)
        print_and_log(" %s", words.word[i]);
    print_and_log("\n");
}

// A path option's value: its words joined with single blanks; the protocol's word for an empty
// text gives an empty path.
static void path_value(const CommandWords& words, char* path, size_t size) {
    size_t used = 0;
    path[0] = 0;
    for (int i = 4; i < words.count; i++) {
        size_t n = strlen(words.word[i]);
        if (used + n + (i > 4) >= size)
            break;
        if (i > 4)
            path[used++] = ' ';
        memcpy(path + used, words.word[i], n + 1);
        used += n;
    }
    if (!strcmp(path, EMPTY_OPTION_TEXT))
        path[0] = 0;
}

// Option names are matched without regard to case, as the protocol asks.
void uci_setoption(Engine& engine, const CommandWords& words, const char*) {
    const int count = words.count;
    const char* name = word_at(words, 2);
    const char* second = word_at(words, 3);
    if (!strcasecmp(name, "MultiPV")) {
        options.multipv = multipv_in_range(int_in_range(word_at(words, 4), INT_MIN, INT_MAX));
    } else if (!strcasecmp(name, "Hash")) {
        set_hash_megabytes(engine, int_in_range(word_at(words, 4), INT_MIN, INT_MAX));
    } else if (!strcasecmp(name, "Threads")) {
        // A spin option: values outside its range are taken as its nearest end. A search never
        // runs here: a line during one ends it first.
        set_searcher_count(int_in_range(word_at(words, 4), 1, hardware_searchers()));
    } else if (!strcasecmp(name, "Clear")) {
        if (!strcasecmp(second, "Hash"))
            clear_hash();
    } else if (!strcasecmp(name, "OwnBook")) {
        options.book_enabled = strcmp(word_at(words, 4), "false") != 0;
    } else if (!strcasecmp(name, "Play")) {
        if (!strcasecmp(second, "level"))
            set_level(engine, int_in_range(word_at(words, 5), INT_MIN, INT_MAX));
    } else if (!strcasecmp(name, "NalimovPath")) {
        if (count > 4) {
            char path[FILE_NAME_SIZE];
            path_value(words, path, sizeof path);
            set_tables_folder(path);
        }
    } else if (!strcasecmp(name, "SyzygyPath")) {
        if (count > 4) {
            char path[FILE_NAME_SIZE];
            path_value(words, path, sizeof path);
            set_syzygy_folder(path);
        }
    } else if (!strcasecmp(name, "SyzygyProbeDepth")) {
        // Spin options: values outside the range are taken as its nearest end.
        options.syzygy_probe_depth = int_in_range(word_at(words, 4), 1, 100);
    } else if (!strcasecmp(name, "SyzygyProbeLimit")) {
        options.syzygy_probe_limit = int_in_range(word_at(words, 4), 0, SYZYGY_MAX_PIECES);
    } else if (!strcasecmp(name, "Syzygy50MoveRule")) {
        options.syzygy_50_move_rule = strcmp(word_at(words, 4), "false") != 0;
    } else if (!strcasecmp(name, "Ponder")) {
        // The interface tells whether it may send "go ponder"; the engine ponders only when told
        // to, whatever the value, and spends its time alike.
    } else if (!strcasecmp(name, "NalimovCache")) {
        if (options.tb_enabled) {
            if (tb_max_pieces > 0) {
                // A spin option: values outside its range are taken as its nearest end.
                const int megabytes = int_in_range(word_at(words, 4), 1, 128);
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

// The engine's side of a new game: the draw score of the playing level, and no score of the last
// game's final search for the first search to compare itself with.
static void start_new_uci_game(Engine& engine) {
    print_and_log("UCI New game\n");
    engine.history->draw_score = playing_level.draw_score;
    ponder_memory.previous_score = 0;
}

void uci_newgame(Engine& engine, const CommandWords&, const char*) {
    // What "new" clears for the search: the table, the move ordering and the ponder result.
    clear_search_memory(engine);
    new_game(engine);
    start_new_uci_game(engine);
    driver.last_uci_move_count = 0;
    last_uci_start[0] = 0;
    touch_search_tables(engine);
}

// A line that fails is reported to the interface and to the log, and the engine goes on: the
// position stays as the line had set it up to the last good word (a refused FEN leaves the
// position of the previous line).
// The next blank-separated word from p into word (cut to its size); false at the end of the text.
static bool next_word_of(const char*& p, char* word, size_t size) {
    while (*p && isspace((unsigned char)*p))
        p++;
    if (!*p)
        return false;
    size_t n = 0;
    for (; *p && !isspace((unsigned char)*p); p++)
        if (n + 1 < size)
            word[n++] = *p;
    word[n] = 0;
    return true;
}

void uci_position(Engine& engine, const CommandWords& words, const char* line) {
    const int count = words.count;
    Position& pos = engine.pos;
    const char* kind = word_at(words, 1);
    char start[LINE_BUFFER_SIZE] = "startpos";
    if (!strcmp(kind, "fen")) {
        snprintf(start, sizeof start, "%s %s %s %s", word_at(words, 2), word_at(words, 3),
                 word_at(words, 4), word_at(words, 5));
        // A position no search could start from is refused with the reader's message; its moves
        // belong to it and are dropped with it.
        if (!read_playable_fen_quietly(fen_scratch, fen_scratch_game, start)) {
            printf("info string %s\n", fen_refusal());
            fflush(stdout);
            print_and_log("%s\n", fen_refusal());
            return;
        }
        new_game(engine);
        pos = fen_scratch;
    } else {
        new_game(engine);
    }
    int first = 1;
    while (first < count && strcmp(words.word[first], "moves"))
        first++;
    // The moves are read from the line itself: a long game has more of them than the word table
    // holds. The table is a copy of the line, so a word's place in it is its place in the line.
    const char* rest = "";
    if (first < count)
        rest = line ? line + (words.word[first] - words.text) + strlen("moves")
                    : words.word[first] + strlen("moves");
    int moves_made = 0;
    char word[32];
    while (next_word_of(rest, word, sizeof word)) {
        Move m = read_move(pos, word);
        // Only a legal move is made. move_is_valid alone lets through words make_move cannot
        // play (an empty origin, the other side's piece, a capture of an own piece, a promotion
        // letter where none fits), and a move that leaves its own king attacked would have the
        // search take that king.
        if (m == 0 || !move_is_valid(pos, m) || !is_legal_move(engine, m)) {
            printf("info string Illegal move %s\n", word);
            fflush(stdout);
            print_and_log("Illegal move %s\n", word);
            break;
        }
        // A long game keeps on the stacks only what the draw rules still need.
        make_room_for_game_move(pos, *engine.history);
        make_move(pos, m);
        moves_made++;
    }
    // A line from another start, or one much shorter than the last, is a new game (interfaces
    // that send no "ucinewgame" play every game from "startpos" or an opening's FEN).
    if (last_uci_start[0] && (strcmp(start, last_uci_start) != 0 ||
                              moves_made + NEW_GAME_MOVE_GAP < driver.last_uci_move_count))
        start_new_uci_game(engine);
    snprintf(last_uci_start, sizeof last_uci_start, "%s", start);
    driver.last_uci_move_count = moves_made;
}

// Milliseconds on the way in, centiseconds in the engine; a negative clock counts as empty.
static uint32_t centiseconds_of(const char* milliseconds) {
    // Held to what the centisecond count holds.
    return uint32_t(number_in_range(milliseconds, 0, 10LL * UINT32_MAX + 9) / 10);
}

// An increment in milliseconds, in centiseconds as the clock; a negative one counts as none.
static int increment_of(const char* milliseconds) {
    return int(number_in_range(milliseconds, 0, 10LL * MAX_INCREMENT + 9) / 10);
}

// A "go nodes" count; anything below one node stops the search at its first poll.
static uint64_t node_count_of(const char* text) {
    const long long value = number_in_range(text, 1, NUMBER_LIMIT);
    return uint64_t(value);
}

// A depth limit of this "go" (twelfths): the playing level's limit is never exceeded.
static void limit_depth(int depth) {
    if (depth < options.max_depth)
        options.max_depth = depth;
}

void uci_go(Engine& engine, const CommandWords& words, const char*) {
    const int count = words.count;
    const int side = engine.pos.side_to_move;
    // A depth, node or mate limit without a clock or a fixed time is the only limit.
    bool clock_given = false, limit_given = false;
    driver.analyse_mode = 0;
    options.max_depth = level_table[playing_level.level - 1].depth * ONE_PLY;
    GameClock& clock = game_clock;
    clock.node_limit = 0;
    clock.moves_to_go = 0;
    clock.fixed_move_time = 0;
    clock.increment[WHITE_SIDE] = 0;
    clock.increment[BLACK_SIDE] = 0;
    clock.searchmoves[0] = 0;
    driver.search_requested = 1;
    for (int i = 1; i < count; i++) {
        const char* w = words.word[i];
        const char* value = word_at(words, i + 1);
        if (!strcmp(w, "searchmoves")) {
            int n = 0;
            while (i + 1 < count && n < MAX_SEARCHMOVES) {
                Move m = read_move(engine.pos, words.word[++i]);
                clock.searchmoves[n] = m;
                if (m == 0)
                    break;
                n++;
            }
            clock.searchmoves[n] = 0;
            i = count;
        } else if (!strcmp(w, "ponder")) {
            driver.pondering = 1;
            driver.ponder_hit = 0;
            options.ponder_enabled = 1;
            driver.ponder_blocked = 0;
            driver.search_requested = 0;
        } else if (!strcmp(w, "wtime")) {
            if (side == WHITE_SIDE)
                clock.engine_clock = centiseconds_of(value);
            clock_given = true;
            i++;
        } else if (!strcmp(w, "btime")) {
            if (side == BLACK_SIDE)
                clock.engine_clock = centiseconds_of(value);
            clock_given = true;
            i++;
        } else if (!strcmp(w, "winc")) {
            clock.increment[WHITE_SIDE] = increment_of(value);
            i++;
        } else if (!strcmp(w, "binc")) {
            clock.increment[BLACK_SIDE] = increment_of(value);
            i++;
        } else if (!strcmp(w, "movestogo")) {
            clock.moves_to_go = int_in_range(value, 0, INT_MAX);
            i++;
        } else if (!strcmp(w, "depth")) {
            limit_depth(depth_from_plies_text(value));
            limit_given = true;
            i++;
        } else if (!strcmp(w, "nodes")) {
            // Looked at where the search polls its input, so it may run a poll interval over.
            clock.node_limit = node_count_of(value);
            limit_given = true;
            i++;
        } else if (!strcmp(w, "mate")) {
            // A mate in n moves is found within 2n plies; the search stops once it has a mate.
            const long long moves = number_in_range(value, INT_MIN, MAX_PLY);
            limit_depth(int(moves > 0 ? 2 * moves : 1) * ONE_PLY);
            limit_given = true;
            i++;
        } else if (!strcmp(w, "movetime")) {
            clock.fixed_move_time = centiseconds_of(value);
            if (clock.fixed_move_time < SHORTEST_MOVE_TIME)
                clock.fixed_move_time = SHORTEST_MOVE_TIME;
            clock_given = true;
            i++;
        } else if (!strcmp(w, "infinite")) {
            driver.analyse_mode = 1;
            clock.engine_clock = INFINITE_CLOCK;
            driver.search_requested = 1;
        } else {
            print_and_log("FIXME undefined command\n");
        }
    }
    clock.untimed = limit_given && !clock_given;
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
        const char* line = driver.pending_line.text;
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
        const Move reply = ponder_memory.ponder_move;
        if (reply != 0 && !driver.analyse_mode)
            printf(" ponder %s", move_text(reply, true));
        printf("\n");
    }
    fflush(stdout);
}
