// Attack tests on the current position; nothing is cached between calls.
#pragma once

#include "board/position.h"
#include "board/tables.h"

// True when a piece of colour By (0 White, 1 Black) attacks s; tried cheapest test first.
template <int By> bool attacked_by(const Position& pos, int s);
extern template bool attacked_by<0>(const Position& pos, int s);
extern template bool attacked_by<1>(const Position& pos, int s);
inline bool attacked_by_white(const Position& pos, int s) {
    return attacked_by<0>(pos, s);
}
inline bool attacked_by_black(const Position& pos, int s) {
    return attacked_by<1>(pos, s);
}
// Colour c's pawns that attack s: they stand where a pawn of the other colour on s would attack.
inline Bitboard pawn_attackers(const Position& pos, int c, int s) {
    return pos.pawns[c] & pawn_attacks(c ^ 1, s);
}
// True when the king of colour c (0 White, 1 Black) is attacked.
bool in_check(const Position& pos, int c);
// Squares of the pieces of colour c that attack s.
Bitboard attackers_of(const Position& pos, int s, int c);
// True when the piece on p is the only piece between the king of colour Us on k and an enemy slider
// on that line.
template <int Us> bool pinned_on_king(const Position& pos, int p, int k);
extern template bool pinned_on_king<0>(const Position& pos, int p, int k);
extern template bool pinned_on_king<1>(const Position& pos, int p, int k);
inline bool pinned_on_white_king(const Position& pos, int p, int k) {
    return pinned_on_king<0>(pos, p, k);
}
inline bool pinned_on_black_king(const Position& pos, int p, int k) {
    return pinned_on_king<1>(pos, p, k);
}
