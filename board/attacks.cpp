// Attack tests: every answer is computed from the bitboards and the rotated occupancies on demand.
#include "board/attacks.h"

// Every kind is tested and the answers joined, with one branch at the end: most tests answer no,
// and a chain of branches, one per kind, costs more than the look-ups it would skip. The king
// counts on s itself as well as next to it.
template <int By> bool attacked_by(const Position& pos, int s) {
    const Bitboard straight = pos.rooks[By] | pos.queens[By];
    const Bitboard diagonal = pos.bishops[By] | pos.queens[By];
    Bitboard hits = ((king_attacks[s] | square_bit[s]) & square_bit[pos.king_square[By]]) |
                    (knight_attacks[s] & pos.knights[By]) | pawn_attackers(pos, By, s);
    hits |= (rank_attack(pos, s) | file_attack(pos, s)) & straight;
    hits |= (a1h8_attack(pos, s) | h1a8_attack(pos, s)) & diagonal;
    return hits != 0;
}
template bool attacked_by<0>(const Position& pos, int s);
template bool attacked_by<1>(const Position& pos, int s);

bool in_check(const Position& pos, int c) {
    return c == 0 ? attacked_by<1>(pos, pos.king_square[0])
                  : attacked_by<0>(pos, pos.king_square[1]);
}

Bitboard attackers_of(const Position& pos, int s, int c) {
    Bitboard found = bishop_attack(pos, s) & (pos.bishops[c] | pos.queens[c]);
    found |= rook_attack(pos, s) & (pos.rooks[c] | pos.queens[c]);
    found |= square_bit[pos.king_square[c]] & king_attacks[s];
    found |= knight_attacks[s] & pos.knights[c];
    found |= pawn_attackers(pos, c, s);
    return found;
}

// The look-up along the line of step d through p, with the current occupancy.
static inline Bitboard line_attack(const Position& pos, int p, int d) {
    switch (d < 0 ? -d : d) {
    case 1:
        return rank_attack(pos, p);
    case 8:
        return file_attack(pos, p);
    case 9:
        return a1h8_attack(pos, p);
    default:
        return h1a8_attack(pos, p);
    }
}

// The piece on p is pinned when the line look-up from p meets both the king and an enemy slider
// that moves along that line: the look-up stops at the first piece each way.
template <int Us> bool pinned_on_king(const Position& pos, int p, int k) {
    constexpr int Them = Us ^ 1;
    int d = direction[p][k];
    if (d == 0)
        return false;
    Bitboard seen = line_attack(pos, p, d);
    if (!(seen & square_bit[k]))
        return false;
    int step = d < 0 ? -d : d;
    Bitboard sliders = (step == 1 || step == 8) ? pos.rooks[Them] | pos.queens[Them]
                                                : pos.bishops[Them] | pos.queens[Them];
    return (seen & sliders) != 0;
}
template bool pinned_on_king<0>(const Position& pos, int p, int k);
template bool pinned_on_king<1>(const Position& pos, int p, int k);
