// Move generation in the fixed documented orders, and the legality helpers.
#pragma once

#include "board/move.h"
#include "board/position.h"

// Room for the moves of one generator call in any position a FEN text can set up, however many
// pieces it holds: a square is reached along each of the eight lines only by the first piece on
// it and by at most eight knights, and a pawn's move onto the last rank counts four times, so
// 56 x (8 + 8) + 8 x (5 + 3 x 4 + 8) = 1096. Positions of real games stay below 220.
constexpr int MAX_MOVES = 1096;

// Each generator writes from list[0] and returns how many moves it wrote.
// Pseudo-legal non-captures: pawn pushes that are not promotions, piece moves, castling.
int gen_quiet(const Position& pos, Move* list);
// Pseudo-legal captures and all promotions, en passant included.
int gen_captures(const Position& pos, Move* list);
// Legal replies to a check; only for a side in check.
int gen_evasions(const Position& pos, Move* list);
int gen_white_quiet(const Position& pos, Move* list);
int gen_black_quiet(const Position& pos, Move* list);
int gen_white_captures(const Position& pos, Move* list);
int gen_black_captures(const Position& pos, Move* list);
int gen_white_evasions(const Position& pos, Move* list);
int gen_black_evasions(const Position& pos, Move* list);
// gen_captures then gen_quiet.
int gen_all(const Position& pos, Move* list);
// Keeps, in order, the moves that do not leave the mover's king attacked; returns their count.
int filter_legal(Position& pos, Move* list, int n);
// The legal moves: the evasions when the side to move is in check, otherwise gen_all's moves
// through filter_legal, in their order; returns their count.
int gen_legal(Position& pos, Move* list);
// Number of legal moves; 0 is mate or stalemate.
int count_legal_moves(Position& pos);
// Cheap plausibility test for a remembered move (hash, killer, book, protocol).
bool move_is_valid(const Position& pos, Move m);
