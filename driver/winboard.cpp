#include "driver/winboard.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>

#include "board/fen.h"
#include "board/notation.h"
#include "book/book.h"
#include "core/output.h"
#include "driver/edit.h"
#include "driver/engine_settings.h"
#include "driver/loop.h"
#include "driver/numbers.h"
#include "driver/options.h"
#include "driver/play.h"
#include "driver/termination.h"
#include "driver/uci.h"
#include "eval/eval.h"
#include "search/diagram.h"
#include "search/hash.h"
#include "search/multipv.h"
#include "search/ordering.h"
#include "search/root.h"
#include "search/tablebase.h"
#include "search/tbprobe.h"
#include "search/threads.h"
#include "search/timing.h"

// "analyze" thinks with this much time on the clock (centiseconds).
constexpr uint32_t ANALYSIS_CLOCK = 300000000;
// Clock after "new" (centiseconds).
constexpr uint32_t NEW_GAME_CLOCK = 30000;
// A side rated this much higher than its opponent plays on rather than accept a draw.
constexpr int RATING_GAP_FOR_CONTEMPT = 150;
constexpr int CONTEMPT_DRAW_SCORE = -30;
// Ratings are held within this, so the comparison above cannot overflow.
constexpr int MAX_RATING = 1000000;

// The names of the options in the interface's engine settings dialog: those of the UCI options.
constexpr const char* LEVEL_OPTION = "Play level";
constexpr const char* BOOK_OPTION = "OwnBook";
constexpr const char* MULTIPV_OPTION = "MultiPV";
constexpr const char* TABLES_OPTION = "NalimovPath";
constexpr const char* CLEAR_HASH_OPTION = "Clear Hash";

static bool accept_move(Engine& engine, Move m);
static void report_invalid_move(Engine& engine, Move m);
static void print_illegal_move_reply(Move m, const char* text);
static void clear_killers(Engine& engine);
static uint32_t clock_value(const char* centiseconds);
static void on_interrupt(int);

// A move is taken when it was read, the mover's piece belongs to the side to move, and it is
// among the position's legal moves.
static bool accept_move(Engine& engine, Move m) {
    const Position& pos = engine.pos;
    if (m == 0)
        return false;
    const int piece = pos.board[move_from(m)];
    if (piece == 0 || piece_colour(piece) != pos.side_to_move)
        return false;
    return is_legal_move(engine, m);
}

// WinBoard's answer to a refused move: the squares of what was read, or the text itself when
// it did not read as a move at all.
static void print_illegal_move_reply(Move m, const char* text) {
    if (m == 0) {
        printf("Illegal move: %s\n", text);
    } else {
        printf("Illegal move: %s", square_name(move_from(m)));
        printf("%s\n", square_name(move_to(m)));
    }
    fflush(stdout);
}

// "Invalid move" with the diagram before it.
static void report_invalid_move(Engine& engine, Move m) {
    print_diagram_and_log(engine);
    print_and_log("Invalid move: %s\n", move_text(m, driver.protocol == PROTOCOL_UCI));
}

void move_command(Engine& engine, const CommandWords& words, const char*) {
    Position& pos = engine.pos;
    const char* text = words.word[0];
    driver.ponder_hit = 0;
    const Move m = read_move(pos, text);
    if (accept_move(engine, m) && play_game_move(engine, m)) {
        if (m == ponder_memory.ponder_move) {
            print_and_log("Predicted move!!\n");
            driver.ponder_hit = 1;
        }
        if (!driver.force_mode)
            driver.search_requested = 1;
        return;
    }
    print_diagram_and_log(engine);
    report_invalid_move(engine, m);
    if (driver.protocol == PROTOCOL_WINBOARD)
        print_illegal_move_reply(m, text);
    driver.search_requested = 0;
}

bool typed_move_command(Engine& engine, const CommandWords& words, const char* line) {
    const char* text = words.word[0];
    if (accept_move(engine, read_move(engine.pos, text))) {
        move_command(engine, words, line);
        return true;
    }
    if (!reads_as_algebraic_move(text))
        return false;
    driver.ponder_hit = 0;
    print_diagram_and_log(engine);
    print_and_log("Illegal move: %s\n", text);
    driver.search_requested = 0;
    return true;
}

void clear_search_memory(Engine& engine) {
    clear_hash();
    clear_move_ordering(engine);
    ponder_memory.previous_score = 0;
    ponder_memory.ponder_score = 0;
    ponder_memory.ponder_move = 0;
    ponder_memory.ponder_key = 0;
    driver.ponder_hit = 0;
}

static void clear_killers(Engine& engine) {
    for (int ply = 0; ply < STACK_SLOTS; ply++)
        engine.stack.killer1[ply] = engine.stack.killer2[ply] = 0;
}

// Clock values in centiseconds; an interface may send a negative clock once the flag has
// fallen, which counts as no time left.
static uint32_t clock_value(const char* centiseconds) {
    return uint32_t(number_in_range(centiseconds, 0, UINT32_MAX));
}

void undo_command(Engine& engine, const CommandWords&, const char*) {
    pop_game_move(engine.pos, *engine.history);
    if (driver.analyse_mode)
        driver.search_requested = 1;
}

// Retract Move: the interface's user takes back the engine's last move and their own, and stays
// on move with the same colour. A game that had ended goes on from there.
void remove_command(Engine& engine, const CommandWords& words, const char* line) {
    const int moves_before = engine.history->move_count;
    undo_command(engine, words, line);
    undo_command(engine, words, line);
    if (engine.history->move_count < moves_before)
        engine.game_active = 1;
}

// The reply the engine expects; nothing when it expects none here.
void hint_command(Engine& engine, const CommandWords&, const char*) {
    if (const char* reply = expected_reply_text(engine))
        print_always("Hint: %s\n", reply);
}

// The interrupt only makes the next search node look at the clock and the input.
static void on_interrupt(int) {
    request_interrupt();
}

void xboard_command(Engine&, const CommandWords&, const char*) {
    signal(SIGINT, on_interrupt);
    set_protocol(PROTOCOL_WINBOARD);
    driver.force_mode = 0;
    driver.search_requested = 0;
    options.print_diagram = 0;
    if (options.tb_enabled && options.tb_path[0]) {
        if (start_tablebases(options.tb_path) == 0)
            options.tb_enabled = 0;
        else
            tb_set_cache(size_t(options.tb_cache_size));
    }
    if (options.syzygy_enabled && options.syzygy_path[0])
        open_syzygy_tables();
}

void protover_command(Engine&, const CommandWords& words, const char*) {
    driver.protover_version = int_in_range(word_at(words, 1), INT_MIN, INT_MAX);
    printf("feature setboard=1\n");
    printf("feature analyze=1\n");
    printf("feature setboard=1\n");
    printf("feature myname=\"Quillon %s\"\n", QUILLON_VERSION);
    printf("feature ics=1\n");
    // The hash size comes from the interface's memory setting; the options show in its engine
    // settings dialog with their present values.
    printf("feature memory=1\n");
    printf("feature option=\"%s -spin %d 1 %d\"\n", LEVEL_OPTION, playing_level.level, LEVEL_COUNT);
    printf("feature option=\"%s -check %d\"\n", BOOK_OPTION, options.book_enabled ? 1 : 0);
    printf("feature option=\"%s -spin %d 1 %d\"\n", MULTIPV_OPTION, options.multipv, MAX_MULTIPV);
    printf("feature option=\"%s -path %s\"\n", TABLES_OPTION, options.tb_path);
    printf("feature option=\"%s -button\"\n", CLEAR_HASH_OPTION);
    printf("feature smp=1\n");
    // The kinds of endgame tables whose folders "egtpath" sets.
    printf("feature egt=\"syzygy,gaviota\"\n");
    printf("feature done=1\n");
    printf("feature ping=1\n");
    fflush(stdout);
}

// "memory N": the hash memory in megabytes, as -h and the UCI "Hash" set it. The interface sends
// it before every game; the same size again keeps the tables as they are.
void memory_command(Engine& engine, const CommandWords& words, const char*) {
    const int megabytes = int_in_range(word_at(words, 1), 0, MAX_HASH_MEGABYTES);
    if (long(megabytes) * 1048576 != options.hash_size)
        set_hash_megabytes(engine, megabytes);
}

// "cores N": the searchers the next searches run on, 1 to what the machine runs well (a count
// outside that is taken as its nearest end). A search never runs here: a line during one ends it.
void cores_command(Engine&, const CommandWords& words, const char*) {
    set_searcher_count(int_in_range(word_at(words, 1), 1, hardware_searchers()));
}

// An option line the engine cannot carry out, in the console's words and, for the interface, in
// the protocol's error form.
static void report_bad_option(const char* line, const char* reason) {
    print_and_log("%s, %s\n", reason, line);
    if (driver.protocol == PROTOCOL_WINBOARD) {
        printf("Error (%s): %s\n", reason, line);
        fflush(stdout);
    }
}

// Copies text without the blanks at its ends into out.
static void copy_trimmed(char* out, size_t size, const char* begin, const char* end) {
    while (begin < end && isspace((unsigned char)*begin))
        begin++;
    while (end > begin && isspace((unsigned char)end[-1]))
        end--;
    snprintf(out, size, "%.*s", int(end - begin), begin);
}

// "option NAME[=VALUE]": the interface's engine settings dialog changed an option. The name may
// hold blanks; the value is everything after the first "=".
void option_command(Engine& engine, const CommandWords&, const char* line) {
    const char* p = line;
    while (isspace((unsigned char)*p))
        p++;
    p += strlen("option");
    const char* equals = strchr(p, '=');
    const char* name_end = equals ? equals : p + strlen(p);
    char name[SHORT_TEXT_SIZE];
    char value[FILE_NAME_SIZE];
    copy_trimmed(name, sizeof name, p, name_end);
    copy_trimmed(value, sizeof value, equals ? equals + 1 : name_end, p + strlen(p));
    const bool has_value = equals != nullptr;
    if (!strcasecmp(name, LEVEL_OPTION) && has_value) {
        set_level(engine, int_in_range(value, INT_MIN, INT_MAX));
    } else if (!strcasecmp(name, BOOK_OPTION) && has_value) {
        if (!strcmp(value, "0") || !strcmp(value, "1"))
            options.book_enabled = value[0] == '1';
        else
            report_bad_option(line, "bad value");
    } else if (!strcasecmp(name, MULTIPV_OPTION) && has_value) {
        options.multipv = multipv_in_range(int_in_range(value, INT_MIN, INT_MAX));
    } else if (!strcasecmp(name, TABLES_OPTION) && has_value) {
        set_tables_folder(value);
        if (options.tb_enabled && tb_max_pieces > 0)
            tb_set_cache(size_t(options.tb_cache_size));
    } else if (!strcasecmp(name, CLEAR_HASH_OPTION) && !has_value) {
        clear_hash();
    } else {
        report_bad_option(line, "unknown option");
    }
}

// "egtpath KIND PATH": the folder of the endgame tables of a kind announced with the egt
// feature. The path is the rest of the line, blanks included.
void egtpath_command(Engine&, const CommandWords& words, const char* line) {
    const char* kind = word_at(words, 1);
    const char* path =
        line ? line + (words.word[1] - words.text) + strlen(kind) : word_at(words, 2);
    while (isspace((unsigned char)*path))
        path++;
    char folder[FILE_NAME_SIZE];
    copy_trimmed(folder, sizeof folder, path, path + strlen(path));
    if (!strcmp(kind, "syzygy")) {
        set_syzygy_folder(folder);
    } else if (!strcmp(kind, "gaviota")) {
        set_tables_folder(folder);
        if (options.tb_enabled && tb_max_pieces > 0)
            tb_set_cache(size_t(options.tb_cache_size));
    } else {
        report_bad_option(line, "unknown table kind");
    }
}

void ping_command(Engine&, const CommandWords& words, const char*) {
    printf("pong %s\n", word_at(words, 1));
    fflush(stdout);
}

void fritz_command(Engine&, const CommandWords&, const char*) {
    driver.fritz_mode = 1;
    options.post_thinking = 1;
}

// "level MOVES BASE INCREMENT": BASE in minutes or minutes:seconds, INCREMENT in seconds, with
// a fraction where it is below a second ("0.1"); it is kept in centiseconds, as the clock.
// Values the line lacks count as 0, and so do the values after a move count that is no number.
void level_command(Engine&, const CommandWords& words, const char*) {
    int moves = 0, increment = 0;
    char base[32] = "";
    if (starts_with_number(word_at(words, 1))) {
        moves = int_in_range(word_at(words, 1), INT_MIN, INT_MAX);
        snprintf(base, sizeof base, "%s", word_at(words, 2));
        increment = int(hundredths_in_range(word_at(words, 3), 0, MAX_INCREMENT));
    }
    const char* colon = strchr(base, ':');
    const long long minutes = number_in_range(base, INT_MIN / 60, INT_MAX / 60);
    const long long extra = colon ? number_in_range(colon + 1, INT_MIN, INT_MAX) : 0;
    options.control_moves = moves;
    options.control_seconds =
        int(std::clamp(minutes * 60 + extra, (long long)INT_MIN, (long long)INT_MAX));
    game_clock.increment[WHITE_SIDE] = game_clock.increment[BLACK_SIDE] = increment;
}

void force_command(Engine&, const CommandWords&, const char*) {
    driver.force_mode = 1;
    driver.search_requested = 0;
}

void go_command(Engine& engine, const CommandWords& words, const char* line) {
    if (driver.protocol == PROTOCOL_UCI) {
        uci_go(engine, words, line);
        return;
    }
    driver.force_mode = 0;
    driver.search_requested = 1;
}

void reset_command(Engine& engine, const CommandWords&, const char*) {
    clear_search_memory(engine);
}

void new_command(Engine& engine, const CommandWords&, const char*) {
    // In fritz mode the table and the history survive the new game.
    if (!driver.fritz_mode)
        clear_search_memory(engine);
    engine.history->draw_score = playing_level.draw_score;
    clear_killers(engine);
    new_game(engine);
    driver.search_requested = 0;
    driver.force_mode = 0;
    game_clock.engine_clock = NEW_GAME_CLOCK;
    driver.ponder_blocked = 1;
    touch_search_tables(engine);
}

void name_command(Engine&, const CommandWords& words, const char*) {
    print_and_log("Playing %s\n", word_at(words, 1));
}

void rating_command(Engine& engine, const CommandWords& words, const char*) {
    GameHistory& game = *engine.history;
    game.own_rating = int_in_range(word_at(words, 1), -MAX_RATING, MAX_RATING);
    game.opponent_rating = int_in_range(word_at(words, 2), -MAX_RATING, MAX_RATING);
    if (game.own_rating > game.opponent_rating + RATING_GAP_FOR_CONTEMPT)
        game.draw_score = CONTEMPT_DRAW_SCORE;
    print_and_log("Rating %s %s %d\n", word_at(words, 1), word_at(words, 2), game.draw_score);
}

// Changing the side to move changes the key's side term.
void white_command(Engine& engine, const CommandWords&, const char*) {
    Position& pos = engine.pos;
    pos.side_to_move = WHITE_SIDE;
    pos.key_stack[pos.key] = compute_key(pos);
}

void black_command(Engine& engine, const CommandWords&, const char*) {
    Position& pos = engine.pos;
    pos.side_to_move = BLACK_SIDE;
    pos.key_stack[pos.key] = compute_key(pos);
}

void display_command(Engine& engine, const CommandWords&, const char*) {
    options.print_diagram++;
    print_diagram_to(stdout, engine);
    options.print_diagram--;
}

void hard_command(Engine&, const CommandWords&, const char*) {
    options.ponder_enabled = 1;
}

void easy_command(Engine&, const CommandWords&, const char*) {
    options.ponder_enabled = 0;
}

// The book is not asked on a board that no search may start from; the refusal is the search's.
void book_command(Engine& engine, const CommandWords&, const char*) {
    if (!book_is_open()) {
        options.book_enabled = 0;
        printf("No book is open\n");
        fflush(stdout);
        return;
    }
    if (const char* problem = position_problem(engine.pos)) {
        print_always("Illegal position (%s)\n", problem);
        return;
    }
    const Move m = choose_book_move(engine);
    if (!book_is_open())
        options.book_enabled = 0;
    if (m == 0)
        printf("No book move\n");
    else
        printf("Suggested move: %s\n", move_to_san(engine.pos, m, output_dialect.uci));
    fflush(stdout);
}

// The interface shows the reply in a dialog: every line starts with a tab, an empty line ends it.
void bk_command(Engine& engine, const CommandWords&, const char*) {
    if (const char* problem = position_problem(engine.pos)) {
        printf("\tIllegal position (%s)\n\n", problem);
        fflush(stdout);
        return;
    }
    BookMoveInfo moves[MAX_MOVES];
    const int n = list_book_moves(engine, moves);
    if (!book_is_open())
        options.book_enabled = 0;
    if (n == 0) {
        printf("\tNo book move\n");
    } else {
        uint64_t total = 0;
        for (int k = 0; k < n; k++)
            total += moves[k].weight;
        printf("\tMove       Prop   Played\n");
        for (int k = 0; k < n; k++)
            printf("\t%-7s %6.2f%%  %7u\n",
                   move_to_san(engine.pos, moves[k].move, output_dialect.uci),
                   100.0 * double(moves[k].weight) / double(total), moves[k].played);
    }
    printf("\n");
    fflush(stdout);
}

void book_switch_command(Engine&, const CommandWords& words, const char*) {
    const char* state = words.word[1];
    if (!strcmp(state, "on"))
        options.book_enabled = 1;
    else if (!strcmp(state, "off"))
        options.book_enabled = 0;
    printf("Book %s\n", options.book_enabled ? "on" : "off");
    fflush(stdout);
}

void book_state_command(Engine&, const CommandWords&, const char*) {
    printf("Book %s\n", options.book_enabled ? "on" : "off");
    fflush(stdout);
}

void post_command(Engine&, const CommandWords&, const char*) {
    options.post_thinking = 1;
}

void nopost_command(Engine&, const CommandWords&, const char*) {
    options.post_thinking = 0;
}

void time_command(Engine&, const CommandWords& words, const char*) {
    game_clock.engine_clock = clock_value(words.word[1]);
}

void otim_command(Engine&, const CommandWords& words, const char*) {
    game_clock.opponent_clock = clock_value(words.word[1]);
}

// "sd 0" puts the 64-ply limit back.
void depth_command(Engine&, const CommandWords& words, const char*) {
    const int depth = depth_from_plies_text(words.word[1]);
    options.max_depth = depth == 0 ? DEFAULT_MAX_DEPTH : depth;
}

void st_command(Engine&, const CommandWords& words, const char*) {
    // A time past what the centisecond count holds is as good as no end.
    constexpr long long LONGEST_SECONDS = UINT32_MAX / 100;
    const long long seconds = number_in_range(words.word[1], 0, LONGEST_SECONDS + 1);
    game_clock.fixed_move_time = seconds > LONGEST_SECONDS ? UINT32_MAX : uint32_t(seconds * 100);
}

void edit_command(Engine& engine, const CommandWords&, const char*) {
    edit_mode(engine);
}

// The position is the text after the command word; the reader skips the blanks before it.
void setboard_command(Engine& engine, const CommandWords&, const char* line) {
    const char* text = strstr(line, "setboard");
    text = text ? text + strlen("setboard") : "";
    if (read_playable_fen(engine.pos, *engine.history, text))
        start_set_up_game(engine);
}

// The game's clock while analysis runs on its own practically endless one.
static uint32_t clock_before_analysis;

void analyze_command(Engine&, const CommandWords&, const char*) {
    if (!driver.analyse_mode)
        clock_before_analysis = game_clock.engine_clock;
    driver.analyse_mode = 1;
    game_clock.engine_clock = ANALYSIS_CLOCK;
    driver.search_requested = 1;
    options.post_thinking = 1;
    driver.force_mode = 0;
}

// "best N": the N best moves analysed at once; "best 1" is the ordinary search.
void best_command(Engine& engine, const CommandWords& words, const char*) {
    if (const char* problem = position_problem(engine.pos)) {
        print_always("Illegal position (%s)\n", problem);
        return;
    }
    // A count that is no number, or none, would start a search that shows nothing.
    if (!starts_with_number(words.word[1]) || int_in_range(words.word[1], 0, 1) < 1) {
        print_always("best needs a number of moves, 1 or more: %s\n", words.word[1]);
        return;
    }
    const int count = int_in_range(words.word[1], 1, MAX_ROOT_MOVES);
    // Outside analysis the clock check holds the analysis to a move's budget at the clocks.
    SearchLimits limits = game_limits(engine);
    if (!driver.analyse_mode)
        allot_move_time(engine, limits);
    if (count > 1) {
        search_for_game(engine, limits, count);
        return;
    }
    const int lines = options.multipv;
    options.multipv = 1;
    search_for_game(engine, limits, 1);
    options.multipv = lines;
}

// "ponder on|off", or a move to play (coordinates or standard algebraic notation).
void ponder_command(Engine& engine, const CommandWords& words, const char*) {
    const char* text = words.word[1];
    if (!strcmp(text, "on")) {
        options.ponder_enabled = 1;
        return;
    }
    if (!strcmp(text, "off")) {
        options.ponder_enabled = 0;
        return;
    }
    const Move m = read_move(engine.pos, text);
    if (m != 0 && accept_move(engine, m) && play_game_move(engine, m)) {
        if (!driver.force_mode)
            driver.search_requested = 1;
        return;
    }
    print_diagram_and_log(engine);
    print_and_log("Cannot accept %s\n", text);
    if (driver.protocol == PROTOCOL_WINBOARD)
        print_illegal_move_reply(m, text);
    else
        report_invalid_move(engine, m);
    driver.search_requested = 0;
}

void draw_command(Engine& engine, const CommandWords&, const char*) {
    if (engine.draw_count >= 3)
        print_always("offer draw\n");
}

void result_command(Engine& engine, const CommandWords& words, const char*) {
    engine.game_active = 0;
    driver.ponder_blocked = 1;
    const char* result = word_at(words, 1);
    if (!strcmp(result, "1-0"))
        engine.history->game_result = RESULT_WHITE_WINS;
    else if (!strcmp(result, "0-1"))
        engine.history->game_result = RESULT_BLACK_WINS;
    else if (!strcmp(result, "1/2-1/2"))
        engine.history->game_result = RESULT_DRAW;
    // The engine's side is the side it last searched for. An interface that ends the engine
    // sends a signal right after the result: it waits until every record is written.
    hold_terminating_signals();
    learn_from_game(engine, engine.eval.root_side);
    release_terminating_signals();
}

// Leaving analysis gives the game its clock back, so that searches after it move again; a clock
// set meanwhile ("time", "new") is the game's own and stays.
void exit_command(Engine&, const CommandWords&, const char*) {
    driver.search_requested = 0;
    if (driver.analyse_mode && game_clock.engine_clock == ANALYSIS_CLOCK)
        game_clock.engine_clock = clock_before_analysis;
    driver.analyse_mode = 0;
}

void ponderhit_command(Engine&, const CommandWords&, const char*) {
    driver.ponder_hit = 1;
}

void nothing_command(Engine&, const CommandWords&, const char*) {}
