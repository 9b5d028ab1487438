#include "driver/loop.h"

#include <cstdio>
#include <cstring>

#include "board/fen.h"
#include "board/movegen.h"
#include "core/output.h"
#include "driver/line_input.h"
#include "driver/options.h"
#include "driver/play.h"
#include "driver/poll.h"
#include "driver/protocol.h"
#include "driver/termination.h"
#include "driver/uci.h"
#include "search/diagram.h"
#include "search/multipv.h"
#include "search/ordering.h"
#include "search/search.h"
#include "search/timing.h"

static void take_search_turn(Engine& engine);

void new_game(Engine& engine) {
    Position& pos = engine.pos;
    pos.castling = pos.key = pos.pawn_key = pos.fifty = pos.ep_square = 0;
    // The start position always reads; the reader sets side, castling rights, the empty
    // en-passant square, the fifty-move counter, the derived data and both keys.
    read_fen(pos, *engine.history, START_FEN);
    GameHistory& game = *engine.history;
    game.move_count = 0;
    // The draw score comes from the playing level once one is chosen; 0 before.
    game.draw_score = playing_level.draw_score;
    game.own_rating = game.opponent_rating = 0;
    game.game_result = NO_RESULT;
    engine.book_misses = 0;
    engine.game_active = 1;
    engine.resign_count = engine.draw_count = 0;
    ASSERT_POSITION_OK(pos);
}

void start_set_up_game(Engine& engine) {
    engine.game_active = 1;
    engine.history->game_result = NO_RESULT;
    engine.book_misses = 0;
    engine.resign_count = engine.draw_count = 0;
}

bool read_input_line() {
    // A line too long to be read is reported and left empty, and an empty line does nothing.
    if (read_protocol_line(driver.pending_line) == LINE_END)
        return false;
    trim_line_end(driver.pending_line.text);
    driver.has_pending_line = 1;
    return true;
}

// The loop's own look at the input: a line already waiting becomes the pending line, whole. The
// answers the poll gives while a search runs are not for an idle engine: an idle "draw" must be
// answered at once, not noted for after a move, and "." has no search to report on. At the
// console the line stays in the input for the prompt and the blocking read. Returns 1 when a line
// was left pending.
static int take_waiting_line() {
    if (driver.protocol == PROTOCOL_CONSOLE || driver.has_pending_line || !input_is_waiting())
        return 0;
    if (!read_input_line())
        return 0;
    if (!driver.pending_line.text[0]) {
        driver.has_pending_line = 0;
        return 0;
    }
    return 1;
}

// A move is due, an analysis was asked for, or the engine may ponder.
static void take_search_turn(Engine& engine) {
    if (driver.protocol != PROTOCOL_WINBOARD)
        print_diagram_and_log(engine);
    age_move_ordering(engine);
    if (driver.analyse_mode) {
        // With multipv above 1 the multi-line analysis runs here instead; a board that has no
        // move to analyse takes the ordinary way, which reports it.
        if (options.multipv > 1 && !position_problem(engine.pos) &&
            count_legal_moves(engine.pos) > 0)
            search_for_game(engine, game_limits(engine), options.multipv);
        else
            play_move(engine);
        driver.pondering = 0;
        driver.search_requested = 0;
        if (driver.protocol == PROTOCOL_UCI) {
            uci_send_best_move(engine);
            driver.ponder_blocked = 1;
        }
    } else if (!driver.search_requested && driver.protocol != PROTOCOL_UCI) {
        if (options.ponder_enabled && !driver.ponder_blocked && engine.game_active)
            ponder(engine);
        else
            driver.ponder_blocked = 1;
    } else {
        driver.ponder_blocked = 0;
        play_move(engine);
        report_move(engine);
        driver.search_requested = 0;
    }
    fflush(stdout);
}

void main_loop(Engine& engine) {
    while (!feof(stdin)) {
        // 1. A requested move (or a UCI ponder search) is searched even when a line is already
        // waiting: the search's first poll stops it for that line, just as if the line had come a
        // moment later, so no move request is ever dropped (a WinBoard "?" or "ping" right after
        // the opponent's move must still get the engine's move, and every UCI "go" its line).
        if (driver.search_requested || uci_search_is_due()) {
            take_search_turn(engine);
            continue;
        }
        // 2. Idle: carry out a pending line, ponder, or wait for input. An engine told to end
        // does not ponder.
        if (!driver.force_mode && take_waiting_line() == 0 && !driver.has_pending_line &&
            !(driver.protocol == PROTOCOL_CONSOLE && input_is_waiting()) &&
            options.ponder_enabled && !driver.ponder_blocked && !termination_requested) {
            take_search_turn(engine);
            continue;
        }
        // 3. Wait for a line; after the termination signal, only a line already sent is read.
        if (!driver.has_pending_line) {
            if (driver.protocol == PROTOCOL_CONSOLE && !termination_requested)
                print_and_log("quillon: ");
            if (!read_input_line())
                return;
            if (!driver.pending_line.text[0]) {
                driver.has_pending_line = 0;
                continue;
            }
        }
        // 4. Carry it out. The line no longer waits: a command that searches ("best") is stopped
        // by the next line only, and leaves that line pending for the next turn.
        driver.has_pending_line = 0;
        command_interpreter(engine);
        fflush(stdout);
        if (!driver.has_pending_line)
            driver.pending_line.text[0] = '\0';
    }
}
