// The board's geometric tables, built once by init_board_tables and only read afterwards.
#pragma once

#include <cstdint>

#include "board/position.h"

// Bit of each square in the rotated occupancies, and where each square's diagonal starts.
extern const int rot90_map[64];
extern const int a1h8_map[64];
extern const int h1a8_map[64];
extern const int a1h8_shift[64];
extern const int h1a8_shift[64];
extern const int a1h8_length[64];
extern const int h1a8_length[64];

extern Bitboard square_bit[64];
// square_bit of each square's place in the three rotated occupancies.
extern Bitboard r90_bit[64];
extern Bitboard a1h8_bit[64];
extern Bitboard h1a8_bit[64];
extern Bitboard knight_attacks[64];
extern Bitboard king_attacks[64];
extern Bitboard white_pawn_attacks[64]; // squares a white pawn on s attacks
extern Bitboard black_pawn_attacks[64]; // squares a black pawn on s attacks

// Sliding attacks by square and the 7-bit occupancy of the line.
extern Bitboard rank_attacks[64][128];
extern Bitboard file_attacks[64][128];
extern Bitboard a1h8_attacks[64][128];
extern Bitboard h1a8_attacks[64][128];
extern uint8_t rank_mobility[64][128]; // 2 per attacked square
extern uint8_t file_mobility[64][128];
extern uint8_t a1h8_mobility[64][128]; // 3 per attacked square
extern uint8_t h1a8_mobility[64][128];

// ray[ray_index(d)][s]: squares from s (exclusive) to the edge in direction d.
extern Bitboard ray[8][64];
// Step from a toward b along a shared line (+-1, +-8, +-9, +-7), 0 otherwise.
extern int32_t direction[64][64];
// Squares a rook, and a bishop, on s would attack on an empty board.
extern Bitboard straight_lines[64];
extern Bitboard diagonal_lines[64];

// Index 0..7 of a direction in ray: +1, -1, +8, -8, +9, -9, +7, -7.
inline int ray_index(int d) {
    switch (d) {
    case 1: return 0;
    case -1: return 1;
    case 8: return 2;
    case -8: return 3;
    case 9: return 4;
    case -9: return 5;
    case 7: return 6;
    default: return 7; // -7
    }
}

extern Bitboard file_mask[64];
extern Bitboard rank_mask[64];
extern Bitboard adjacent_files[64];
extern Bitboard rank_neighbours[64];
extern Bitboard passed_mask_white[64];
extern Bitboard passed_mask_black[64];
extern Bitboard front_adjacent_white[64];
extern Bitboard front_adjacent_black[64];
extern Bitboard pawn_race_white[64];
extern Bitboard pawn_race_white_tempo[64];
extern Bitboard pawn_race_black[64];
extern Bitboard pawn_race_black_tempo[64];
extern uint8_t pawn_wing_flags[256][256];
extern Bitboard trapped_rook_squares[64];

// Single masks.
extern Bitboard dark_squares;
extern Bitboard light_squares;
extern Bitboard white_half;
extern Bitboard black_half;
extern Bitboard files_a_to_c;
extern Bitboard files_a_to_d;
extern Bitboard files_e_to_h;
extern Bitboard files_f_to_h;
extern Bitboard ranks_2_to_3;
extern Bitboard ranks_6_to_7;
extern Bitboard b2_to_g2;
extern Bitboard b7_to_g7;
extern Bitboard fianchetto_white_king;  // g2 f3 h3
extern Bitboard fianchetto_white_queen; // b2 a3 c3
extern Bitboard fianchetto_black_king;  // g7 f6 h6
extern Bitboard fianchetto_black_queen; // b7 a6 c6
extern Bitboard castle_empty_white_oo;  // f1 g1
extern Bitboard castle_empty_white_ooo; // b1 c1 d1
extern Bitboard castle_empty_black_oo;  // f8 g8
extern Bitboard castle_empty_black_ooo; // b8 c8 d8

void init_board_tables();

// Squares a pawn of colour c on s attacks.
inline Bitboard pawn_attacks(int c, int s) {
    return c == WHITE_SIDE ? white_pawn_attacks[s] : black_pawn_attacks[s];
}
// Squares on s's file ahead of s, the way colour c's pawns go.
inline Bitboard file_ahead(int c, int s) {
    return file_mask[s] & (c == WHITE_SIDE ? passed_mask_white[s] : passed_mask_black[s]);
}

// Squares strictly between a and b on their common line; 0 when none.
inline Bitboard between(int a, int b) {
    int d = direction[b][a];
    if (d == 0)
        return 0;
    return ray[ray_index(d)][b] & ray[ray_index(-d)][a];
}

// Bitboard iteration: lowest and highest set square, and popping them.
inline int lowest_square(Bitboard b) { return __builtin_ctzll(b); }
inline int highest_square(Bitboard b) { return 63 - __builtin_clzll(b); }
inline int pop_lowest(Bitboard& b) {
    int s = __builtin_ctzll(b);
    b &= b - 1;
    return s;
}
inline int pop_highest(Bitboard& b) {
    int s = 63 - __builtin_clzll(b);
    b ^= Bitboard(1) << s;
    return s;
}
inline int bit_count(Bitboard b) { return __builtin_popcountll(b); }

// Sliding attacks from s with the position's occupancies.
inline Bitboard rank_attack(const Position& pos, int s) {
    return rank_attacks[s][(pos.occupied >> (8 * rank_of(s))) & 127];
}
inline Bitboard file_attack(const Position& pos, int s) {
    return file_attacks[s][(pos.occupied_r90 >> (8 * file_of(s))) & 127];
}
inline Bitboard a1h8_attack(const Position& pos, int s) {
    return a1h8_attacks[s][(pos.occupied_a1h8 >> a1h8_shift[s]) & 127];
}
inline Bitboard h1a8_attack(const Position& pos, int s) {
    return h1a8_attacks[s][(pos.occupied_h1a8 >> h1a8_shift[s]) & 127];
}
inline Bitboard bishop_attack(const Position& pos, int s) {
    return a1h8_attack(pos, s) | h1a8_attack(pos, s);
}
inline Bitboard rook_attack(const Position& pos, int s) {
    return rank_attack(pos, s) | file_attack(pos, s);
}
inline Bitboard queen_attack(const Position& pos, int s) {
    return bishop_attack(pos, s) | rook_attack(pos, s);
}
