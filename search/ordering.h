// Move ordering: the staged move picker, killers, history and the selection sort.
#pragma once

#include <cstdint>

#include "board/move.h"
#include "search/search.h"

// Starts the picker of ply and returns its first move (0 when there is none). Evasions come all
// at once when ply_in_check[ply] is set; otherwise the hash move, good captures, two killers,
// quiet moves by history and last the losing captures and under-promotions.
Move first_move(Engine& engine, int ply);
// next_move once the sorted segment in hand is used up: the first move of the next stage that has
// one, 0 at the end. engine.single_reply must be clear on the call.
Move next_stage_move(Engine& engine, int ply);
// The next pseudo-legal move of ply, 0 at the end; clears engine.single_reply, then sets it when
// the move handed out is the only evasion of a node in check. Legality is the caller's test.
// Inline for the common case, a move from the sorted segment in hand; the rest is out of line.
inline Move next_move(Engine& engine, int ply) {
    MovePicker& picker = engine.stack.picker[ply];
    engine.single_reply = 0;
    if (picker.remaining > 0) {
        picker.remaining--;
        return engine.move_stack.moves[picker.cursor++];
    }
    return next_stage_move(engine, ply);
}

// A quiet move that refuted or improved the node at ply becomes its first killer and earns
// depth * depth history points; nothing happens in check or for captures and promotions.
void remember_good_move(Engine& engine, Move move, int ply, int depth);

// Sorts n moves by their keys, highest first, in place; the first-found lowest key goes last.
void sort_by_keys(Move* moves, int32_t* keys, int n);

// Before a search of the main loop: no killers, and history weighed down to 1/256.
void age_move_ordering(Engine& engine);
// New game and each test position: killers and history all zero.
void clear_move_ordering(Engine& engine);

// Whether m is one of the position's moves and legal; uses the picker of ply 0.
bool is_legal_move(Engine& engine, Move m);
