// Attack tests on the current position; nothing is cached between calls.
#pragma once

#include "board/position.h"
#include "board/tables.h"

bool attacked_by_white(const Position& pos, int s);
bool attacked_by_black(const Position& pos, int s);
// True when the king of colour c (0 White, 1 Black) is attacked.
bool in_check(const Position& pos, int c);
// Squares of the pieces of colour c that attack s.
Bitboard attackers_of(const Position& pos, int s, int c);
// True when the piece on p is the only piece between the king on k and an enemy slider on that line.
bool pinned_on_white_king(const Position& pos, int p, int k);
bool pinned_on_black_king(const Position& pos, int p, int k);
