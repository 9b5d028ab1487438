// Moves as coordinate and standard algebraic text.
#pragma once

#include "board/move.h"
#include "board/position.h"

// The move of the text for the position (not checked for legality), 0 if unreadable.
Move read_move(Position& pos, const char* text);
// Coordinate text: e2e4 / e7e8q in UCI, e2-e4 / e7-e8=q otherwise, "Nomove" for 0.
const char* move_text(Move m, bool uci);
// Standard algebraic text with check and mate marks; static buffer.
const char* move_to_san(Position& pos, Move m);
// Square name "a1".."h8".
const char* square_name(int s);
