// Moves as coordinate and standard algebraic text.
#pragma once

#include "board/move.h"
#include "board/position.h"

// The move of the text for the position (not checked for legality), 0 if unreadable.
Move read_move(Position& pos, const char* text);
// True for a word written as a move in standard algebraic notation, legal here or not: castling,
// a piece move or a pawn move, with any check and comment marks after it.
bool reads_as_algebraic_move(const char* word);
// Coordinate text: e2e4 / e7e8q in UCI, e2-e4 / e7-e8=q otherwise, "Nomove" for 0.
const char* move_text(Move m, bool uci);
// Standard algebraic text with check and mate marks; static buffer. A move that is not legal here
// comes back as "Illegal move: " and its coordinate text, in UCI's form when uci is set.
const char* move_to_san(Position& pos, Move m, bool uci);
// Square name "a1".."h8".
const char* square_name(int s);
