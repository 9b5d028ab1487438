// Piece activity, king placement and king safety. Every term is worked out for one colour with
// positive meaning good for that colour; White's view is White's share minus Black's.
#include "eval/pieces.h"

#include "board/attacks.h"
#include "board/tables.h"
#include "eval/eval.h"

// Attack points by Chebyshev distance to the enemy king (the rook's by file distance).
// clang-format off
static constexpr int knight_proximity[8] = {0, 3, 3, 2, 1, 0, 0, 0};
static constexpr int bishop_proximity[8] = {0, 3, 3, 2, 1, 0, 0, 0};
static const int rook_file_proximity[8]  = {4, 3, 2, 0, 0, 0, 0, 0};
static constexpr int queen_proximity[8]  = {0, 8, 7, 4, 2, 1, 0, 0};
// Points the enemy gets by the queen's distance from its own king.
static constexpr int queen_remoteness[8] = {0, 0, 0, 0, 1, 3, 4, 0};

// Weight of the attack points, by their sum.
static const int king_attack_table[64] = {
     0,  1,  2,  3,  5,  8, 10, 12, 13, 14, 15, 16, 17, 18, 19, 20,
    21, 23, 24, 25, 26, 27, 28, 29, 30, 32, 33, 34, 34, 34, 34, 34,
    34, 34, 34, 34, 34, 34, 34, 34, 34, 34, 34, 34, 34, 34, 34, 34,
    34, 34, 34, 34, 34, 34, 34, 34, 34, 34, 34, 34, 34, 34, 34, 34,
};
// clang-format on

// The points above by [king square][piece square], worked out when the program is built: one
// look-up in place of a distance computation, and each king's row is one cache line.
struct ProximityTable {
    int8_t points[64][64];
};
static constexpr ProximityTable proximity_by_square(const int (&by_distance)[8]) {
    ProximityTable table{};
    for (int k = 0; k < 64; k++) {
        for (int s = 0; s < 64; s++) {
            int dr = (k >> 3) - (s >> 3), df = (k & 7) - (s & 7);
            dr = dr < 0 ? -dr : dr;
            df = df < 0 ? -df : df;
            table.points[k][s] = int8_t(by_distance[dr > df ? dr : df]);
        }
    }
    return table;
}
alignas(64) static constexpr ProximityTable knight_proximity_table =
    proximity_by_square(knight_proximity);
alignas(64) static constexpr ProximityTable bishop_proximity_table =
    proximity_by_square(bishop_proximity);
alignas(64) static constexpr ProximityTable queen_proximity_table =
    proximity_by_square(queen_proximity);
alignas(64) static constexpr ProximityTable queen_remoteness_table =
    proximity_by_square(queen_remoteness);

// Square from its name as White sees it, file letter and rank 1 to 8.
static constexpr int sq(char file, int rank) {
    return (rank - 1) * 8 + (file - 'a');
}

// Square number XOR this mirrors White's squares to Black's.
static int mirror_of(int c) {
    return c == WHITE_SIDE ? 0 : 56;
}

static int abs_diff(int a, int b) {
    return a > b ? a - b : b - a;
}

static bool has_pawn(const Position& pos, int c, int s) {
    return (pos.pawns[c] & square_bit[s]) != 0;
}

// Own pawns defending s, or 0 when an enemy pawn can still come to attack it.
static int outpost_defenders(const Position& pos, int c, int s) {
    Bitboard front = c == WHITE_SIDE ? front_adjacent_white[s] : front_adjacent_black[s];
    if (pos.pawns[1 - c] & front)
        return 0;
    return bit_count(pawn_attackers(pos, c, s));
}

// The enemy king sits on its first rank or an enemy pawn stands on our seventh.
static bool seventh_rank_matters(const Position& pos, int c, int s) {
    return relative_rank(c, pos.king_square[1 - c]) == 7 || (pos.pawns[1 - c] & rank_mask[s]);
}

template <int Us>
static int rook_terms(const Position& pos, const PawnHashEntry* entry, int phase,
                      KingSafetyScratch& scratch) {
    const int them = 1 - Us;
    const int enemy_king = pos.king_square[them];
    int score = 0;
    for (Bitboard b = pos.rooks[Us]; b;) {
        int q = pop_lowest(b);
        int rank_occupancy = (pos.occupied >> (8 * rank_of(q))) & 127;
        int file_occupancy = (pos.occupied_r90 >> (8 * file_of(q))) & 127;
        score += rank_mobility[q][rank_occupancy] + file_mobility[q][file_occupancy] +
                 piece_square[Us][ROOK][phase][q];
        Bitboard ahead = file_ahead(Us, q);
        if (entry && (entry->passed_pawns[Us] & ahead))
            score += 20;
        if ((pos.pawns[Us] & ahead) == 0)
            scratch.king_attack[Us] +=
                rook_file_proximity[abs_diff(file_of(q), file_of(enemy_king))];
        if ((pos.pawns[Us] & file_mask[q]) == 0) {
            if ((pos.pawns[them] & file_mask[q]) == 0) {
                score += 35;
                if (pos.rooks[Us] & ahead)
                    score += 5;
            } else {
                score += 5;
                if (entry && (entry->weak_files[them] >> file_of(q)) & 1)
                    score += 5;
            }
        }
        if (relative_rank(Us, q) == 6 && seventh_rank_matters(pos, Us, q)) {
            score += 32;
            if (rank_attacks[q][rank_occupancy] & (pos.rooks[Us] | pos.queens[Us]))
                score += 10;
            Bitboard inner = Us == WHITE_SIDE ? b7_to_g7 : b2_to_g2;
            if (phase == 3 && relative_rank(Us, enemy_king) == 7 &&
                (pos.occupied_by[them] & inner) == 0)
                score += 20;
        }
    }
    return score;
}

template <int Us>
static int knight_terms(const Position& pos, int phase, KingSafetyScratch& scratch) {
    const int them = 1 - Us;
    int score = 0;
    for (Bitboard b = pos.knights[Us]; b;) {
        int q = pop_lowest(b);
        score += piece_square[Us][KNIGHT][phase][q];
        scratch.king_attack[Us] += knight_proximity_table.points[pos.king_square[them]][q];
        int w = outpost_weight[Us][q];
        if (w <= 0)
            continue;
        int defenders = outpost_defenders(pos, Us, q);
        if (defenders == 0)
            continue;
        score += 5 * w;
        Bitboard same_colour = (dark_squares & square_bit[q]) ? dark_squares : light_squares;
        if (pos.knight_count[them] > 0)
            score += 5 * w;
        else if ((pos.bishops[them] & same_colour) == 0)
            score += 10 * w;
        else
            score += 5 * w;
        if (defenders == 2)
            score += 5 * w;
    }
    return score;
}

template <int Us>
static int bishop_terms(const Position& pos, int phase, KingSafetyScratch& scratch) {
    const int them = 1 - Us;
    const int m = mirror_of(Us);
    int score = 0;
    for (Bitboard b = pos.bishops[Us]; b;) {
        int q = pop_lowest(b);
        score += a1h8_mobility[q][(pos.occupied_a1h8 >> a1h8_shift[q]) & 127] +
                 h1a8_mobility[q][(pos.occupied_h1a8 >> h1a8_shift[q]) & 127] +
                 piece_square[Us][BISHOP][phase][q];
        scratch.king_attack[Us] += bishop_proximity_table.points[pos.king_square[them]][q];
        int w = outpost_weight[Us][q];
        if (w > 0 && outpost_defenders(pos, Us, q) > 0)
            score += 2 * w;
        // A bishop that took the rook pawn and is shut in by two enemy pawns.
        int home = q ^ m;
        if (((home == sq('a', 7) || home == sq('b', 8)) && has_pawn(pos, them, sq('b', 6) ^ m) &&
             has_pawn(pos, them, sq('c', 7) ^ m)) ||
            ((home == sq('h', 7) || home == sq('g', 8)) && has_pawn(pos, them, sq('g', 6) ^ m) &&
             has_pawn(pos, them, sq('f', 7) ^ m)))
            score -= 110;
    }
    return score;
}

template <int Us>
static int queen_terms(const Position& pos, int phase, KingSafetyScratch& scratch) {
    const int them = 1 - Us;
    int score = 0;
    for (Bitboard b = pos.queens[Us]; b;) {
        int q = pop_lowest(b);
        score += piece_square[Us][QUEEN][phase][q];
        scratch.king_attack[Us] += queen_proximity_table.points[pos.king_square[them]][q];
        scratch.king_attack[them] += queen_remoteness_table.points[pos.king_square[Us]][q];
        if (relative_rank(Us, q) == 6 && seventh_rank_matters(pos, Us, q) &&
            (rank_attack(pos, q) & (pos.rooks[Us] | pos.queens[Us])))
            score += 20;
    }
    return score;
}

int piece_terms(const Position& pos, const PawnHashEntry* entry, int phase,
                KingSafetyScratch& scratch) {
    int score = rook_terms<WHITE_SIDE>(pos, entry, phase, scratch);
    score -= rook_terms<BLACK_SIDE>(pos, entry, phase, scratch);
    score += knight_terms<WHITE_SIDE>(pos, phase, scratch);
    score -= knight_terms<BLACK_SIDE>(pos, phase, scratch);
    score += bishop_terms<WHITE_SIDE>(pos, phase, scratch);
    score -= bishop_terms<BLACK_SIDE>(pos, phase, scratch);
    score += queen_terms<WHITE_SIDE>(pos, phase, scratch);
    score -= queen_terms<BLACK_SIDE>(pos, phase, scratch);
    return score;
}

// Trapped rook, fianchetto and weakened castle of colour Us's king.
template <int Us> static int king_pattern_terms(const Position& pos) {
    const int them = 1 - Us;
    const int m = mirror_of(Us);
    const int king = pos.king_square[Us];
    const int file = file_of(king);
    int score = 0;
    if (pos.rooks[Us] & trapped_rook_squares[king])
        score -= 50;
    if (pos.bishops[Us]) {
        Bitboard king_side = Us == WHITE_SIDE ? fianchetto_white_king : fianchetto_black_king;
        Bitboard queen_side = Us == WHITE_SIDE ? fianchetto_white_queen : fianchetto_black_queen;
        if ((file >= 5 && !has_pawn(pos, Us, sq('g', 2) ^ m) && (pos.bishops[Us] & king_side)) ||
            (file <= 2 && !has_pawn(pos, Us, sq('b', 2) ^ m) && (pos.bishops[Us] & queen_side)))
            score += 3;
    }
    if (relative_rank(Us, king) == 0 && pos.queens[them]) {
        Bitboard intruders = pos.pawns[them] | pos.bishops[them];
        if (file >= 5 && !has_pawn(pos, Us, sq('g', 2) ^ m) &&
            (intruders & square_bit[sq('f', 3) ^ m]))
            score -= 20;
        if (file <= 2 && !has_pawn(pos, Us, sq('b', 2) ^ m) &&
            (intruders & square_bit[sq('c', 3) ^ m]))
            score -= 20;
    }
    return score;
}

int king_terms(const Position& pos, int phase) {
    int score = piece_square[WHITE_SIDE][KING][phase][pos.king_square[WHITE_SIDE]] -
                piece_square[BLACK_SIDE][KING][phase][pos.king_square[BLACK_SIDE]];
    return score + king_pattern_terms<WHITE_SIDE>(pos) - king_pattern_terms<BLACK_SIDE>(pos);
}

// The set of files (bit f = file f) holding a piece of b.
static int files_of(Bitboard b) {
    b |= b >> 32;
    b |= b >> 16;
    b |= b >> 8;
    return int(b & 0xff);
}

// Colour c's pawns on its own rank r (0 = its first rank) as a set of files.
static int pawns_on_relative_rank(const Position& pos, int c, int r) {
    const int rank = c == WHITE_SIDE ? r : 7 - r;
    return int((pos.pawns[c] >> (8 * rank)) & 0xff);
}

// Danger points of colour Us's king: its square, an open centre, pawn storms on opposite wings
// and the holes in its pawn shield. The terms are counted over sets of files: the d- and
// e-files, and the three files of the king's wing.
template <int Us> static int king_danger_of(const Position& pos) {
    const int them = 1 - Us;
    const int king = pos.king_square[Us];
    const int own_file = file_of(king), enemy_file = file_of(pos.king_square[them]);
    int danger = king_shelter_base[Us][king];
    const int enemy_files = files_of(pos.pawns[them]);

    if ((own_file == 3 || own_file == 4) && (enemy_file <= 2 || enemy_file >= 5)) {
        constexpr int centre = 8 | 16; // d and e
        const int unmoved = pawns_on_relative_rank(pos, Us, 1);
        const int once_moved = pawns_on_relative_rank(pos, Us, 2);
        const int left_second = centre & ~unmoved;
        danger += 4 * bit_count(left_second) + 4 * bit_count(left_second & ~once_moved) +
                  8 * bit_count(centre & ~enemy_files);
    }

    // The three files of the wing the king stands on; none in the centre.
    const int wing = own_file <= 2 ? 7 : own_file >= 5 ? 224 : 0;
    if (!wing)
        return danger;
    const int own_files = files_of(pos.pawns[Us]);
    if (wing == 7 ? enemy_file >= 5 : enemy_file <= 2)
        danger += 4 * bit_count(wing & ~enemy_files) + 4 * bit_count(wing & ~own_files);

    if (relative_rank(Us, king) <= 1) {
        constexpr int middle = 2 | 64; // b and g count double
        const int open_second = wing & ~pawns_on_relative_rank(pos, Us, 1);
        const int open_third = open_second & ~pawns_on_relative_rank(pos, Us, 2);
        const int open_file = open_third & ~own_files;
        danger += 4 * bit_count(open_second) + 4 * bit_count(open_third) +
                  4 * bit_count(open_third & middle) + 4 * bit_count(open_file) +
                  4 * bit_count(open_file & middle);
    }
    return danger;
}

int16_t king_shelter(const Position& pos, KingSafetyScratch& scratch) {
    int white = king_danger_of<WHITE_SIDE>(pos);
    int black = king_danger_of<BLACK_SIDE>(pos);
    scratch.king_danger[WHITE_SIDE] = int8_t(white);
    scratch.king_danger[BLACK_SIDE] = int8_t(black);
    return int16_t((black - white) * eval_settings.king_safety_weight);
}

static int attack_weight(int points) {
    return king_attack_table[points > 63 ? 63 : points];
}

int king_safety(const Position& pos, KingSafetyScratch& scratch) {
    int shelter = king_shelter(pos, scratch);
    int units = pos.piece_units[WHITE_SIDE] + pos.piece_units[BLACK_SIDE];
    int black_exposure = scratch.king_danger[BLACK_SIDE] * (pos.queens[WHITE_SIDE] ? 2 : 1);
    int white_exposure = scratch.king_danger[WHITE_SIDE] * (pos.queens[BLACK_SIDE] ? 2 : 1);
    return (units * shelter) / 256 +
           (attack_weight(scratch.king_attack[WHITE_SIDE]) * units * black_exposure) / 256 -
           (attack_weight(scratch.king_attack[BLACK_SIDE]) * units * white_exposure) / 256;
}
