#include "driver/play.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "board/attacks.h"
#include "board/fen.h"
#include "board/movegen.h"
#include "board/notation.h"
#include "book/book.h"
#include "core/output.h"
#include "driver/options.h"
#include "driver/uci.h"
#include "search/hash.h"
#include "search/multipv.h"
#include "search/ordering.h"
#include "search/root.h"
#include "search/timing.h"

// Draw offers need less than this many piece units (knight and bishop 3, rook 5, queen 10) on
// the board, both sides together.
constexpr int DRAW_OFFER_UNITS = 21;
// Consecutive bad or even searches before the engine resigns or offers a draw.
constexpr int RESIGN_SEARCHES = 3;
constexpr int DRAW_SEARCHES = 3;
// The engine resigns only while the opponent has more than this on the clock (centiseconds).
constexpr uint32_t RESIGN_MIN_OPPONENT_CLOCK = 200;
// After this many positions without a book move in a game the book is not asked again.
constexpr int BOOK_MISS_LIMIT = 3;

static int total_piece_units(const Position& pos);
static bool refuse_unplayable_position(Engine& engine);
static bool announce_mate_or_stalemate(Engine& engine);
static bool last_iteration_failed_low(const Engine& engine);
static void count_resign_and_draw(Engine& engine);
static Move first_legal_move(Position& pos);
static void print_winboard_move(Move m);
static void expect_reply(Engine& engine, Move m);
static Move table_move(Engine& engine);

GameClock game_clock;
PonderMemory ponder_memory;

SearchLimits game_limits(const Engine& engine) {
    const GameClock& clock = game_clock;
    SearchLimits limits;
    memset(&limits, 0, sizeof limits);
    // The engine's clock is the side to move's: the engine searches for the side on move.
    const int side = engine.pos.side_to_move;
    limits.time[side] = clock.engine_clock;
    limits.time[side ^ 1] = clock.opponent_clock;
    limits.inc[WHITE_SIDE] = clock.increment[WHITE_SIDE];
    limits.inc[BLACK_SIDE] = clock.increment[BLACK_SIDE];
    limits.moves_to_go = clock.moves_to_go;
    limits.move_time = clock.fixed_move_time;
    limits.time_allotted = limits.time_max = UNLIMITED_TIME;
    limits.depth = options.max_depth;
    limits.nodes = clock.node_limit;
    limits.infinite = driver.analyse_mode != 0;
    limits.ponder = driver.pondering != 0;
    limits.previous_score = ponder_memory.previous_score;
    memcpy(limits.searchmoves, clock.searchmoves, sizeof limits.searchmoves);
    return limits;
}

void allot_move_time(const Engine& engine, SearchLimits& limits) {
    allot_time(engine, limits);
    print_and_log("Time allocated: %s\n", time_text(0, limits.time_allotted));
}

SearchResult search_for_game(Engine& engine, const SearchLimits& limits, int lines) {
    // This search replaces whatever move an earlier ponder search left for its position.
    ponder_memory.ponder_key = 0;
    const SearchResult result =
        lines > 1 ? analyse_multipv(engine, limits, lines) : think(engine, limits);
    ponder_memory.ponder_move = result.ponder_move;
    if (result.tablebase_win)
        driver.ponder_blocked = 1;
    return result;
}

// The opponent's move the engine expects, kept as text with the key of the position it is
// expected in: during a ponder search the board stands deep in the search tree, where neither
// the notation nor the position can be looked at.
static struct {
    char san[SHORT_TEXT_SIZE];
    uint64_t key;
    int known;          // san and key hold an expected reply
    int being_pondered; // the running ponder search is the one on that reply
} expected_reply;

static int total_piece_units(const Position& pos) {
    return pos.piece_units[WHITE_SIDE] + pos.piece_units[BLACK_SIDE];
}

bool draw_is_acceptable(const Engine& engine) {
    return engine.draw_count >= DRAW_SEARCHES && total_piece_units(engine.pos) < DRAW_OFFER_UNITS;
}

bool play_game_move(Engine& engine, Move m) {
    return push_game_move(engine.pos, *engine.history, m);
}

// Writes the mate or stalemate result when the side to move has no legal move; true then.
static bool announce_mate_or_stalemate(Engine& engine) {
    Position& pos = engine.pos;
    if (count_legal_moves(pos) != 0)
        return false;
    if (in_check(pos, pos.side_to_move))
        print_always(pos.side_to_move == WHITE_SIDE ? "0-1 {Black mates}\n"
                                                    : "1-0 {White mates}\n");
    else
        print_always("1/2-1/2 {Stalemate}\n");
    engine.game_active = 0;
    driver.ponder_blocked = 1;
    return true;
}

// Edit mode and the "white" and "black" commands can leave a board no search may start from (a
// side without its one king, the side not to move in check): it is reported and not searched.
static bool refuse_unplayable_position(Engine& engine) {
    const char* problem = position_problem(engine.pos);
    if (!problem)
        return false;
    if (driver.protocol == PROTOCOL_UCI)
        printf("info string Illegal position (%s)\n", problem);
    else
        print_always("Illegal position (%s)\n", problem);
    engine.game_active = 0;
    driver.ponder_blocked = 1;
    return true;
}

static Move first_legal_move(Position& pos) {
    Move list[MAX_MOVES];
    int n = filter_legal(pos, list, gen_all(pos, list));
    return n > 0 ? list[0] : 0;
}

// The root search marks its first move when an iteration fails low.
static bool last_iteration_failed_low(const Engine& engine) {
    return engine.root_move_count > 0 && (engine.root_moves[0].flags & ROOT_FAILED_LOW);
}

// The ponder search on the predicted move may stand for this move's search when the opponent
// played the prediction late enough and the search was not in trouble. The mark of a hit outlives
// the move it was for (force, undo, setboard), so the result must also answer this very position.
bool ponder_result_is_usable(const Engine& engine, const SearchLimits& limits) {
    const PonderMemory& memory = ponder_memory;
    return driver.ponder_hit && memory.ponder_key == current_key(engine.pos) &&
           options.ponder_enabled && game_clock.fixed_move_time == 0 &&
           limits.time_allotted / 2 <= memory.ponder_elapsed &&
           memory.ponder_score + 5 > memory.previous_score && !last_iteration_failed_low(engine);
}

static void count_resign_and_draw(Engine& engine) {
    const int score = engine.root_score;
    if (abs(score) <= MATE_THRESHOLD && score < -options.resign_threshold) {
        engine.resign_count++;
        // Only "otim" sets the opponent's clock, so without it the engine plays on.
        if (engine.resign_count >= RESIGN_SEARCHES &&
            game_clock.opponent_clock > RESIGN_MIN_OPPONENT_CLOCK) {
            print_always(engine.pos.side_to_move == WHITE_SIDE ? "0-1 {White resigns}\n"
                                                               : "1-0 {Black resigns}\n");
            driver.ponder_blocked = 1;
            engine.game_active = 0;
        }
    } else {
        engine.resign_count = 0;
    }
    if (score == 0 || score == engine.history->draw_score)
        engine.draw_count++;
    else
        engine.draw_count = 0;
    ponder_memory.previous_score = score;
}

void play_move(Engine& engine) {
    Position& pos = engine.pos;
    driver.draw_offer_received = 0;
    if (compute_key(pos) != current_key(pos))
        fatal_error("Lost hash key");

    if (refuse_unplayable_position(engine))
        return;
    if (announce_mate_or_stalemate(engine))
        return;
    // A UCI interface adjudicates repetitions itself; the engine plays on there.
    if (driver.protocol != PROTOCOL_UCI && is_game_repetition(pos)) {
        print_always("1/2-1/2 {Drawn by repetition}\n");
        engine.game_active = 0;
        driver.ponder_blocked = 1;
        return;
    }

    // The book is asked unless analysing or pondering, until it has missed three times in this
    // game. A book found damaged is closed and stays off for the rest of the run.
    if (options.book_enabled && engine.book_misses < BOOK_MISS_LIMIT && !driver.analyse_mode &&
        !driver.pondering) {
        const Move m = choose_book_move(engine);
        if (!book_is_open())
            options.book_enabled = 0;
        if (m != 0) {
            engine.best_move = m;
            engine.stack.pv_table[0][0] = m;
            engine.stack.pv_length[0] = 1;
            engine.root_score = 0;
            ponder_memory.ponder_move = 0;
            driver.ponder_blocked = 1;
            return;
        }
        engine.book_misses++;
    }
    SearchLimits limits = game_limits(engine);
    if (game_clock.untimed && !driver.analyse_mode) {
        // A depth, node or mate limit without a clock: only that limit (or "stop") ends it.
        print_and_log("Time allocated: none\n");
    } else if (!driver.analyse_mode) {
        allot_move_time(engine, limits);
    }

    PonderMemory& memory = ponder_memory;
    if (ponder_result_is_usable(engine, limits)) {
        char score[SHORT_TEXT_SIZE];
        print_and_log("Using ponder move: %s score %s\n",
                      move_to_san(pos, engine.best_move, output_dialect.uci),
                      score_text(score, memory.ponder_score));
        memory.ponder_move = memory.next_ponder_move;
        memory.previous_score = memory.ponder_score;
        return;
    }

    advance_hash_age();
    search_for_game(engine, limits, 1);
    // A search stopped before its first root move was done leaves no move; the first legal
    // move stands in, so the engine never plays or reports an empty move.
    if (engine.best_move == 0)
        engine.best_move = first_legal_move(pos);
    count_resign_and_draw(engine);
}

// The move the transposition table holds for the position on the board, or 0.
static Move table_move(Engine& engine) {
    int alpha = -MATE_SCORE;
    probe_hash(engine, DEFAULT_MAX_DEPTH, 0, alpha, MATE_SCORE);
    return engine.stack.hash_move[0];
}

// Notes m as the reply expected in the position on the board, or forgets the last one when m is
// no legal move here.
static void expect_reply(Engine& engine, Move m) {
    expected_reply.known = is_legal_move(engine, m);
    if (!expected_reply.known)
        return;
    snprintf(expected_reply.san, sizeof expected_reply.san, "%s",
             move_to_san(engine.pos, m, output_dialect.uci));
    expected_reply.key = current_key(engine.pos);
}

const char* expected_reply_text(const Engine& engine) {
    if (driver.pondering)
        return expected_reply.being_pondered ? expected_reply.san : nullptr;
    if (expected_reply.known && expected_reply.key == current_key(engine.pos))
        return expected_reply.san;
    return nullptr;
}

// "move e7e8=q": square names and the promotion suffix.
static void print_winboard_move(Move m) {
    static const char* const promotion_suffix[5] = {"", "=n", "=b", "=r", "=q"};
    const int promotion = move_promotion(m);
    printf("move %s", square_name(move_from(m)));
    printf("%s%s\n", square_name(move_to(m)), promotion <= 4 ? promotion_suffix[promotion] : "");
    fflush(stdout);
}

void report_move(Engine& engine) {
    Position& pos = engine.pos;
    if (!engine.game_active) {
        // The game ended in play_move; a UCI interface still waits for its best-move line.
        if (driver.protocol == PROTOCOL_UCI) {
            uci_send_best_move(engine);
            driver.pondering = 0;
            driver.ponder_blocked = 1;
        }
        driver.search_requested = 0;
        fflush(stdout);
        return;
    }
    const Move m = engine.best_move;
    if (driver.draw_offer_received && draw_is_acceptable(engine))
        print_always("offer draw\n");
    if (driver.protocol == PROTOCOL_WINBOARD)
        print_winboard_move(m);
    if (driver.protocol == PROTOCOL_UCI) {
        uci_send_best_move(engine);
        driver.pondering = 0;
    }
    char score[SHORT_TEXT_SIZE];
    print_and_log("Best move: %s score %s\n\n", move_to_san(pos, m, output_dialect.uci),
                  score_text(score, engine.root_score));
    if (driver.protocol != PROTOCOL_UCI) {
        play_game_move(engine, m);
        // A line cut short by the table leaves no reply; the table itself may know one.
        const Move reply = ponder_memory.ponder_move;
        expect_reply(engine, reply ? reply : table_move(engine));
        // A mate given with the hundredth reversible half-move wins: the mate comes first.
        if (current_fifty(pos) >= 100 &&
            (!in_check(pos, pos.side_to_move) || !announce_mate_or_stalemate(engine))) {
            print_always("1/2-1/2 {Drawn by 50-move rule}\n");
            engine.game_active = 0;
            driver.ponder_blocked = 1;
        }
        if (engine.draw_count % DRAW_SEARCHES == 0 && draw_is_acceptable(engine))
            print_always("offer draw\n");
    } else {
        driver.ponder_blocked = 1;
    }
    driver.search_requested = 0;
    fflush(stdout);
}

void ponder(Engine& engine) {
    Position& pos = engine.pos;
    // Edit mode or white/black may have changed the board since the engine's move; a board no
    // search may start from is not pondered on (the next move request reports it).
    if (position_problem(pos)) {
        driver.ponder_blocked = 1;
        return;
    }
    if (announce_mate_or_stalemate(engine)) {
        fflush(stdout);
        return;
    }
    advance_hash_age();
    clear_stop_request();
    driver.pondering = 1;
    PonderMemory& memory = ponder_memory;
    memory.next_ponder_move = 0;
    memory.ponder_key = 0;

    if (memory.ponder_move == 0) {
        memory.ponder_move = table_move(engine);
        if (memory.ponder_move != 0)
            print_and_log("Got ponder move from hash table\n");
    }
    const Move predicted = memory.ponder_move;
    // The predicted move goes on the board's stacks above the game, with the search behind it.
    make_room_for_game_move(pos, *engine.history);
    if (predicted == 0 || !is_legal_move(engine, predicted)) {
        print_and_log("Pondering...\n");
        search_for_game(engine, game_limits(engine), 1);
    } else {
        expect_reply(engine, predicted);
        if (options.post_thinking)
            print_always("Hint: %s\n", expected_reply.san);
        print_and_log("Pondering: %s\n", expected_reply.san);
        make_move(pos, predicted);
        if (count_legal_moves(pos) != 0) {
            expected_reply.being_pondered = 1;
            search_for_game(engine, game_limits(engine), 1);
            expected_reply.being_pondered = 0;
            // The key names the position whose answer best_move now holds; the next search of
            // any kind forgets it.
            memory.ponder_key = current_key(pos);
        }
        unmake_move(pos, predicted);
        memory.next_ponder_move = memory.ponder_move;
        memory.ponder_move = predicted;
    }
    memory.ponder_score = engine.root_score;
    memory.ponder_elapsed = elapsed();
    driver.pondering = 0;
    driver.ponder_blocked = 1;
}
