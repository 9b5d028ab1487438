// The alpha-beta search of interior nodes and the principal-variation store.
#pragma once

#include "board/move.h"
#include "search/search.h"

// Fail-soft score of the node at ply (0..63) searched to depth (depth units, at least ONE_PLY)
// for the side to move. null_allowed is 0 below a null move and in the internal searches. After
// a stop the value returned is meaningless and the position is as it was on entry.
int alpha_beta(Engine& engine, int depth, int ply, int alpha, int beta, int null_allowed);

// Looks at the clock and the input now (check_time, then poll_input) and starts the countdown to
// the next look again.
void poll_clock_and_input(Engine& engine);

// Counts one node, alpha-beta or quiescence, toward the next look at the clock and the input, and
// looks when it is due; true when the search is to stop after that look. Counting the
// quiescence nodes too keeps the looks frequent where capture sequences grow huge. An interrupt
// makes the look due at once.
inline bool poll_due_and_stopped(Engine& engine) {
    int countdown = engine.searcher.poll_countdown;
    engine.searcher.poll_countdown = countdown - 1;
    if (countdown > 0 && !search.interrupt_requested)
        return false;
    poll_clock_and_input(engine);
    return search.stop_search != 0;
}

// True for a pawn move to its own seventh rank, which the search extends.
inline bool pawn_reaches_seventh(Move m) {
    const int piece = move_piece(m);
    const int rank = rank_of(move_to(m));
    return (piece == WHITE_PAWN && rank == 6) || (piece == BLACK_PAWN && rank == 1);
}

// Row ply of the PV becomes move followed by the row of ply + 1.
void update_pv(Engine& engine, int ply, Move move);
