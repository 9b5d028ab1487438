// The board's geometric tables: fixed square maps for the rotated occupancies and the masks and
// attack sets built from them once at start-up.
#include "board/tables.h"

#include <cstdlib>
#include <cstring>
#include <initializer_list>

// clang-format off
// Square maps, rank 1 first, files a to h within a row.
const int rot90_map[64] = {
     0,  8, 16, 24, 32, 40, 48, 56,
     1,  9, 17, 25, 33, 41, 49, 57,
     2, 10, 18, 26, 34, 42, 50, 58,
     3, 11, 19, 27, 35, 43, 51, 59,
     4, 12, 20, 28, 36, 44, 52, 60,
     5, 13, 21, 29, 37, 45, 53, 61,
     6, 14, 22, 30, 38, 46, 54, 62,
     7, 15, 23, 31, 39, 47, 55, 63,
};
// Numbers the squares so that each a1-h8 diagonal fills consecutive bits, rising with rank: a1,
// b2, c3 up to h8 become 28, 29, 30 up to 35. The single squares a8 and h1 take 0 and 63.
const int a1h8_map[64] = {
    28, 36, 43, 49, 54, 58, 61, 63,
    21, 29, 37, 44, 50, 55, 59, 62,
    15, 22, 30, 38, 45, 51, 56, 60,
    10, 16, 23, 31, 39, 46, 52, 57,
     6, 11, 17, 24, 32, 40, 47, 53,
     3,  7, 12, 18, 25, 33, 41, 48,
     1,  4,  8, 13, 19, 26, 34, 42,
     0,  2,  5,  9, 14, 20, 27, 35,
};
// The same numbering for the other diagonal direction: h1, g2, f3 up to a8 become 28 to 35, again
// rising with rank.
const int h1a8_map[64] = {
    63, 61, 58, 54, 49, 43, 36, 28,
    62, 59, 55, 50, 44, 37, 29, 21,
    60, 56, 51, 45, 38, 30, 22, 15,
    57, 52, 46, 39, 31, 23, 16, 10,
    53, 47, 40, 32, 24, 17, 11,  6,
    48, 41, 33, 25, 18, 12,  7,  3,
    42, 34, 26, 19, 13,  8,  4,  1,
    35, 27, 20, 14,  9,  5,  2,  0,
};
// Bit number of the lowest-rank square on the diagonal through each square. Shifting the rotated
// occupancy right by it brings that square to bit 0, where the attack index starts. Each entry
// must equal a1h8_map at the diagonal's first square.
const int a1h8_shift[64] = {
    28, 36, 43, 49, 54, 58, 61, 63,
    21, 28, 36, 43, 49, 54, 58, 61,
    15, 21, 28, 36, 43, 49, 54, 58,
    10, 15, 21, 28, 36, 43, 49, 54,
     6, 10, 15, 21, 28, 36, 43, 49,
     3,  6, 10, 15, 21, 28, 36, 43,
     1,  3,  6, 10, 15, 21, 28, 36,
     0,  1,  3,  6, 10, 15, 21, 28,
};
// For d4 the diagonal starts at g1, which h1a8_map puts at bit 36. The entry is therefore 36, and
// d4 itself, at bit 39, becomes index bit 3.
const int h1a8_shift[64] = {
    63, 61, 58, 54, 49, 43, 36, 28,
    61, 58, 54, 49, 43, 36, 28, 21,
    58, 54, 49, 43, 36, 28, 21, 15,
    54, 49, 43, 36, 28, 21, 15, 10,
    49, 43, 36, 28, 21, 15, 10,  6,
    43, 36, 28, 21, 15, 10,  6,  3,
    36, 28, 21, 15, 10,  6,  3,  1,
    28, 21, 15, 10,  6,  3,  1,  0,
};
// Number of squares on the diagonal, 8 - |file - rank|. Index bits from this length upward belong
// to neighbouring diagonals and must not affect the attack set.
const int a1h8_length[64] = {
     8,  7,  6,  5,  4,  3,  2,  1,
     7,  8,  7,  6,  5,  4,  3,  2,
     6,  7,  8,  7,  6,  5,  4,  3,
     5,  6,  7,  8,  7,  6,  5,  4,
     4,  5,  6,  7,  8,  7,  6,  5,
     3,  4,  5,  6,  7,  8,  7,  6,
     2,  3,  4,  5,  6,  7,  8,  7,
     1,  2,  3,  4,  5,  6,  7,  8,
};
// Here the length is 8 - |7 - file - rank|, so b1 with file 1 and rank 0 gives 2.
const int h1a8_length[64] = {
     1,  2,  3,  4,  5,  6,  7,  8,
     2,  3,  4,  5,  6,  7,  8,  7,
     3,  4,  5,  6,  7,  8,  7,  6,
     4,  5,  6,  7,  8,  7,  6,  5,
     5,  6,  7,  8,  7,  6,  5,  4,
     6,  7,  8,  7,  6,  5,  4,  3,
     7,  8,  7,  6,  5,  4,  3,  2,
     8,  7,  6,  5,  4,  3,  2,  1,
};
// clang-format on

Bitboard square_bit[64];
// Single-square masks in the rotated numberings, indexed by the ordinary square.
Bitboard r90_bit[64];
Bitboard a1h8_bit[64];
Bitboard h1a8_bit[64];
Bitboard knight_attacks[64];
Bitboard king_attacks[64];
Bitboard white_pawn_attacks[64];
Bitboard black_pawn_attacks[64];

// The second index holds the occupancy of the first seven squares of the line. The eighth is left
// out because a slider stops there whether or not it is occupied.
Bitboard rank_attacks[64][128];
Bitboard file_attacks[64][128];
Bitboard a1h8_attacks[64][128];
Bitboard h1a8_attacks[64][128];
// Attack count times a weight, 2 on ranks and files and 3 on diagonals. The largest value is 7 * 3
// = 21, well within a byte.
uint8_t rank_mobility[64][128];
uint8_t file_mobility[64][128];
uint8_t a1h8_mobility[64][128];
uint8_t h1a8_mobility[64][128];

// The first index follows ray_step: 1, -1, 8, -8, 9, -9, 7, -7. The starting square is not part of
// its ray.
Bitboard ray[8][64];
Bitboard straight_lines[64];
Bitboard diagonal_lines[64];
// Step that leads from the first square toward the second, 0 when they are equal or share no line.
// From a1 to c3 it is 9.
int32_t direction[64][64];

Bitboard file_mask[64];
Bitboard rank_mask[64];
Bitboard adjacent_files[64];
Bitboard rank_neighbours[64];
Bitboard passed_mask_white[64];
Bitboard passed_mask_black[64];
Bitboard front_adjacent_white[64];
Bitboard front_adjacent_black[64];
Bitboard pawn_race_white[64];
Bitboard pawn_race_white_tempo[64];
Bitboard pawn_race_black[64];
Bitboard pawn_race_black_tempo[64];
// Indexed by the white file set, then the black one. The low four bits describe White's advantages
// and the high four the same ones for Black.
uint8_t pawn_wing_flags[256][256];
Bitboard trapped_rook_squares[64];

Bitboard dark_squares;
Bitboard light_squares;
Bitboard white_half;
Bitboard black_half;
Bitboard files_a_to_c;
Bitboard files_a_to_d;
Bitboard files_e_to_h;
Bitboard files_f_to_h;
Bitboard ranks_2_to_3;
Bitboard ranks_6_to_7;
Bitboard b2_to_g2;
Bitboard b7_to_g7;
Bitboard fianchetto_white_king;
Bitboard fianchetto_white_queen;
Bitboard fianchetto_black_king;
Bitboard fianchetto_black_queen;
Bitboard castle_empty_white_oo;
Bitboard castle_empty_white_ooo;
Bitboard castle_empty_black_oo;
Bitboard castle_empty_black_ooo;

// The eight steps in ray order, with the file change of one step.
static constexpr int ray_step[8] = {1, -1, 8, -8, 9, -9, 7, -7};
// Needed beside the square step because the step alone cannot show that a move has wrapped round
// the board edge.
static constexpr int ray_file_step[8] = {1, -1, 0, 0, 1, -1, -1, 1};

// Number of king moves between two squares on an empty board: the larger of the file and rank
// differences, so a1 to h3 is 7.
static int distance(int a, int b) {
    int df = std::abs(file_of(a) - file_of(b));
    int dr = std::abs(rank_of(a) - rank_of(b));
    return df > dr ? df : dr;
}

static bool on_board(int file, int rank) {
    return file >= 0 && file < 8 && rank >= 0 && rank < 8;
}

static Bitboard bit_at(int file, int rank) {
    return square_bit[make_square(file, rank)];
}

// Both ends are included. Squares 0 to 7 are a1 to h1, so a file number also serves as an index
// into file_mask.
static Bitboard files_from_to(int first, int last) {
    Bitboard b = 0;
    for (int f = first; f <= last; f++)
        b |= file_mask[f];
    return b;
}

// r * 8 is the a-file square of rank r, whose rank_mask entry covers the whole rank. Ranks count
// from 0.
static Bitboard ranks_from_to(int first, int last) {
    Bitboard b = 0;
    for (int r = first; r <= last; r++)
        b |= rank_mask[r * 8];
    return b;
}

static Bitboard squares_of(std::initializer_list<int> squares) {
    Bitboard b = 0;
    for (int s : squares)
        b |= square_bit[s];
    return b;
}

static void init_square_bits() {
    for (int s = 0; s < 64; s++)
        square_bit[s] = Bitboard(1) << s;
    // A second loop is required because the maps point ahead: a1 maps to bit 28 in a1h8_map, whose
    // square_bit must already exist.
    for (int s = 0; s < 64; s++) {
        r90_bit[s] = square_bit[rot90_map[s]];
        a1h8_bit[s] = square_bit[a1h8_map[s]];
        h1a8_bit[s] = square_bit[h1a8_map[s]];
    }
}

static void init_colours_and_halves() {
    dark_squares = 0;
    // a1 has sum 0 and is dark; h1 has sum 7 and is light.
    for (int s = 0; s < 64; s++)
        if ((rank_of(s) + file_of(s)) % 2 == 0)
            dark_squares |= square_bit[s];
    light_squares = ~dark_squares;
    white_half = 0x00000000ffffffffULL;
    black_half = 0xffffffff00000000ULL;
}

static void init_file_and_rank_masks() {
    for (int s = 0; s < 64; s++) {
        file_mask[s] = 0;
        rank_mask[s] = 0;
        for (int k = 0; k < 8; k++) {
            file_mask[s] |= bit_at(file_of(s), k);
            rank_mask[s] |= bit_at(k, rank_of(s));
        }
    }
}

static void init_leaper_attacks() {
    static constexpr int knight_steps[8] = {-17, -15, -6, -10, 10, 6, 17, 15};
    for (int s = 0; s < 64; s++) {
        knight_attacks[s] = 0;
        for (int step : knight_steps) {
            int t = s + step;
            // The distance test rejects steps that wrap round the edge. From h1 (7), step 10 lands
            // on b3 (17), which is 6 away, while step 15 lands on g3 and passes.
            if (t >= 0 && t < 64 && distance(s, t) == 2)
                knight_attacks[s] |= square_bit[t];
        }
        king_attacks[s] = 0;
        // Distance 1 excludes the king's own square, which has distance 0.
        for (int t = 0; t < 64; t++)
            if (distance(s, t) == 1)
                king_attacks[s] |= square_bit[t];
        int f = file_of(s), r = rank_of(s);
        white_pawn_attacks[s] = 0;
        black_pawn_attacks[s] = 0;
        // Without the file tests, a capture from a2 (8) by step 7 would land on h2 (15). Squares
        // on the first rank get a white set too, although no pawn stands there.
        if (r < 7) {
            if (f > 0)
                white_pawn_attacks[s] |= square_bit[s + 7];
            if (f < 7)
                white_pawn_attacks[s] |= square_bit[s + 9];
        }
        if (r > 0) {
            if (f > 0)
                black_pawn_attacks[s] |= square_bit[s - 9];
            if (f < 7)
                black_pawn_attacks[s] |= square_bit[s - 7];
        }
    }
}

// Attacks from position p of a line of the given squares (in line order) for each occupancy
// index; bit k of the index is square k of the line, bits at or past the line's end are ignored.
// Each direction ends at its first occupied square, or at the line's end: the nearest index bit
// on either side picks one of the prefixes of squares gathered outward from p.
static void fill_line_attacks(Bitboard attacks[128], uint8_t mobility[128], const int* line,
                              int length, int p, int mobility_weight) {
    // Entry p stays 0 in both arrays, so a piece at either end of the line gets nothing on that
    // side.
    Bitboard reach_up[8] = {}, reach_down[8] = {}; // squares p+1..k, and k..p-1
    for (int k = p + 1; k < length; k++)
        reach_up[k] = reach_up[k - 1] | square_bit[line[k]];
    for (int k = p - 1; k >= 0; k--)
        reach_down[k] = reach_down[k + 1] | square_bit[line[k]];
    // The line's last square (index bit 7, never present) ends the way up whatever it holds.
    const int above = ((1 << (length < 7 ? length : 7)) - 1) & ~((2 << p) - 1);
    // Masks off p itself and all squares above it, so the slider's own bit in the index never
    // counts as a blocker.
    const int below = (1 << p) - 1;
    for (int index = 0; index < 128; index++) {
        // With length 8, p = 3 and index 42 (bits 1, 3 and 5), the nearest blockers are 5 above
        // and 1 below. The set is squares 4, 5, 2 and 1: blockers are included, whatever their
        // colour. At weight 2 the mobility is 8. The zero tests are needed because the bit-scan
        // builtins are undefined for 0.
        int up_blockers = index & above, down_blockers = index & below;
        int up_end = up_blockers ? __builtin_ctz(up_blockers) : length - 1;
        int down_end = down_blockers ? 31 - __builtin_clz(down_blockers) : 0;
        Bitboard b = reach_up[up_end] | reach_down[down_end];
        attacks[index] = b;
        mobility[index] = uint8_t(mobility_weight * bit_count(b));
    }
}

// Each line is listed in the order its squares have in the matching occupancy board, since index
// bit k must mean line[k]. The position passed along is the slider's place in that list.
static void init_sliding_attacks() {
    for (int s = 0; s < 64; s++) {
        int f = file_of(s), r = rank_of(s);
        int line[8];

        for (int k = 0; k < 8; k++)
            line[k] = make_square(k, r);
        fill_line_attacks(rank_attacks[s], rank_mobility[s], line, 8, f, 2);

        // The 90-degree map puts a1, a2, a3 at bits 0, 1, 2, so a file is listed by rising rank
        // and the slider's position is its rank.
        for (int k = 0; k < 8; k++)
            line[k] = make_square(f, k);
        fill_line_attacks(file_attacks[s], file_mobility[s], line, 8, r, 2);

        // a1-h8 diagonal: from its lowest-rank square toward the north-east.
        int d = f - r;
        // A negative difference means the diagonal enters from the a-file. For b4, d = 1 - 3 = -2,
        // so it starts at a3 (16), has 6 squares and b4 is at position 1.
        int start = d >= 0 ? make_square(d, 0) : make_square(0, -d);
        int length = a1h8_length[s];
        for (int k = 0; k < length; k++)
            line[k] = start + 9 * k;
        fill_line_attacks(a1h8_attacks[s], a1h8_mobility[s], line, length,
                          rank_of(s) - rank_of(start), 3);

        // h1-a8 diagonal: from its lowest-rank square toward the north-west.
        int t = f + r;
        // A sum above 7 means the diagonal enters from the h-file. For g4, t = 6 + 3 = 9, so it
        // starts at h3 (23) and continues with 30, 37 and so on.
        start = t <= 7 ? make_square(t, 0) : make_square(7, t - 7);
        length = h1a8_length[s];
        for (int k = 0; k < length; k++)
            line[k] = start + 7 * k;
        fill_line_attacks(h1a8_attacks[s], h1a8_mobility[s], line, length,
                          rank_of(s) - rank_of(start), 3);
    }
}

static void init_rays_and_directions() {
    // The walk below writes only squares that share a line with s, so the rest rely on this
    // clearing.
    std::memset(direction, 0, sizeof direction);
    for (int s = 0; s < 64; s++) {
        for (int i = 0; i < 8; i++) {
            ray[i][s] = 0;
            int f = file_of(s), r = rank_of(s);
            // Taking the file part out of the step leaves a multiple of 8. Step 7 has file step
            // -1, so (7 + 1) / 8 = 1 rank up; step -7 gives (-7 - 1) / 8 = -1.
            int rank_step = (ray_step[i] - ray_file_step[i]) / 8;
            for (;;) {
                f += ray_file_step[i];
                r += rank_step;
                if (!on_board(f, r))
                    break;
                int t = make_square(f, r);
                ray[i][s] |= square_bit[t];
                direction[s][t] = ray_step[i];
            }
        }
        straight_lines[s] = ray[0][s] | ray[1][s] | ray[2][s] | ray[3][s];
        diagonal_lines[s] = ray[4][s] | ray[5][s] | ray[6][s] | ray[7][s];
    }
}

static void init_adjacent_files() {
    for (int s = 0; s < 64; s++) {
        int f = file_of(s);
        adjacent_files[s] = 0;
        // The edge files have one neighbour; file_mask[f - 1] on the a-file would read before the
        // array.
        if (f > 0)
            adjacent_files[s] |= file_mask[f - 1];
        if (f < 7)
            adjacent_files[s] |= file_mask[f + 1];
    }
}

static void init_front_adjacent() {
    for (int s = 0; s < 64; s++) {
        int r = rank_of(s);
        // Stops at the seventh rank, since no pawn stands on the eighth. For e4 White gets the d-
        // and f-files on ranks 5 to 7, and Black gets them on ranks 2 and 3.
        front_adjacent_white[s] = r + 1 <= 6 ? adjacent_files[s] & ranks_from_to(r + 1, 6) : 0;
        front_adjacent_black[s] = r - 1 >= 1 ? adjacent_files[s] & ranks_from_to(1, r - 1) : 0;
    }
}

static void init_passed_masks() {
    for (int s = 0; s < 64; s++) {
        int r = rank_of(s);
        Bitboard files = adjacent_files[s] | file_mask[s];
        // Covers the pawn's own file as well as the neighbours and runs to the last rank. For a
        // white pawn on e5 this is d, e and f on ranks 6 to 8. A square on the last rank has
        // nothing ahead and gets 0.
        passed_mask_white[s] = r < 7 ? files & ranks_from_to(r + 1, 7) : 0;
        passed_mask_black[s] = r > 0 ? files & ranks_from_to(0, r - 1) : 0;
    }
}

// A king on k is too far to catch the pawn on s when its distance to the promotion square
// exceeds the pawn's moves (the double step counts as one), or that plus one move of tempo.
static void init_pawn_races() {
    for (int s = 0; s < 64; s++) {
        int f = file_of(s), r = rank_of(s);
        // A pawn on e2 needs 7 - 1 - 1 = 5 moves. A king on a2 is 6 from e8 and falls only in the
        // plain mask; one on a1 is 7 away and falls in both. Blocking pieces are not considered.
        int white_moves = 7 - r - (r == 1 ? 1 : 0);
        int black_moves = r - (r == 6 ? 1 : 0);
        int white_goal = make_square(f, 7), black_goal = make_square(f, 0);
        pawn_race_white[s] = pawn_race_white_tempo[s] = 0;
        pawn_race_black[s] = pawn_race_black_tempo[s] = 0;
        for (int k = 0; k < 64; k++) {
            int dw = distance(k, white_goal), db = distance(k, black_goal);
            if (white_moves < dw)
                pawn_race_white[s] |= square_bit[k];
            if (white_moves < dw - 1)
                pawn_race_white_tempo[s] |= square_bit[k];
            if (black_moves < db)
                pawn_race_black[s] |= square_bit[k];
            if (black_moves < db - 1)
                pawn_race_black_tempo[s] |= square_bit[k];
        }
    }
}

static void init_rank_neighbours() {
    for (int s = 0; s < 64; s++) {
        int f = file_of(s);
        rank_neighbours[s] = 0;
        // Without the file test, s - 1 from the a-file would be the h-file square of the rank
        // below.
        if (f > 0)
            rank_neighbours[s] |= square_bit[s - 1];
        if (f < 7)
            rank_neighbours[s] |= square_bit[s + 1];
    }
}

// Flags of the pawn wings for every pair of file sets (bit f = file f holds a pawn). The tests
// are written without branches, on what each set's files give (lowest and highest file, files
// taken among a-c and among f-h), so that each row of 256 black sets is one straight loop.
static void init_pawn_wing_flags() {
    constexpr int queen_wing = 7, king_wing = 224; // files a-c, files f-h
    constexpr int c_and_d = 4 | 8, e_and_f = 16 | 32;
    int low[256], high[256], queen[256], king[256];
    for (int x = 0; x < 256; x++) {
        // The 0 for an empty set is only a filler that avoids scanning zero; both_sides cancels
        // the tests that would read it.
        low[x] = x ? __builtin_ctz(x) : 0;
        high[x] = x ? 31 - __builtin_clz(x) : 0;
        queen[x] = __builtin_popcount(x & queen_wing);
        king[x] = __builtin_popcount(x & king_wing);
    }
    for (int w = 0; w < 256; w++) {
        for (int b = 0; b < 256; b++) {
            const int both_sides = (w != 0) & (b != 0);
            // Set when White's lowest file lies at least two files left of Black's lowest. White
            // on a and Black on c give f1, and also f32 because Black reaches two files further
            // right, so the entry is 1 + 32 = 33.
            const int f1 = both_sides & (low[w] + 1 < low[b]);
            const int f16 = both_sides & (low[b] + 1 < low[w]);
            const int f2 = both_sides & (high[b] < high[w] - 1);
            const int f32 = both_sides & (high[w] < high[b] - 1);
            const int both = w | b;
            // A wing counts only while the two centre files next to it are not both occupied and
            // each side has a pawn on that wing.
            const int queen_open =
                ((both & c_and_d) != c_and_d) & (queen[w] != 0) & (queen[b] != 0);
            const int king_open = ((both & e_and_f) != e_and_f) & (king[w] != 0) & (king[b] != 0);
            // Logical not keeps the operand at 0 or 1, which the bitwise and needs. White on a and
            // b against Black on b gives 2 pawns to 1 with no outside file, so only this flag is
            // set and the entry is 4.
            const int f4 = queen_open & !f1 & (queen[b] < queen[w]);
            const int f64 = queen_open & !f16 & (queen[w] < queen[b]);
            const int f8 = king_open & !f2 & (king[b] < king[w]);
            const int f128 = king_open & !f32 & (king[w] < king[b]);
            pawn_wing_flags[w][b] = uint8_t(f1 | f2 << 1 | f4 << 2 | f8 << 3 | f16 << 4 | f32 << 5 |
                                            f64 << 6 | f128 << 7);
        }
    }
}

// The masks made from whole files and ranks read file_mask and rank_mask, so those must be filled
// first.
static void init_single_masks() {
    files_a_to_c = files_from_to(0, 2);
    files_a_to_d = files_from_to(0, 3);
    files_e_to_h = files_from_to(4, 7);
    files_f_to_h = files_from_to(5, 7);
    ranks_2_to_3 = ranks_from_to(1, 2);
    ranks_6_to_7 = ranks_from_to(5, 6);
    b2_to_g2 = rank_mask[A2] & ~file_mask[A1] & ~file_mask[H1];
    b7_to_g7 = rank_mask[A7] & ~file_mask[A1] & ~file_mask[H1];
    // The bishop's square g2 together with f3 and h3; the other three sets mirror it to the b-file
    // and to Black's side.
    fianchetto_white_king = squares_of({G2, make_square(5, 2), H3});
    fianchetto_white_queen = squares_of({B2, A3, make_square(2, 2)});
    fianchetto_black_king = squares_of({G7, make_square(5, 5), H6});
    fianchetto_black_queen = squares_of({B7, A6, make_square(2, 5)});
    castle_empty_white_oo = squares_of({F1, G1});
    // b1 is included although the king does not cross it, because the rook does.
    castle_empty_white_ooo = squares_of({B1, C1, D1});
    castle_empty_black_oo = squares_of({F8, G8});
    castle_empty_black_ooo = squares_of({B8, C8, D8});

    // Where a rook is shut in by its own king.
    for (int s = 0; s < 64; s++)
        trapped_rook_squares[s] = 0;
    // Indexed by the king's square, with the rook's squares as the value. With the king on c1 a
    // rook on a1, b1 or a2 matches; king squares not listed here keep an empty set.
    trapped_rook_squares[B1] = squares_of({A1, A2});
    trapped_rook_squares[C1] = squares_of({A1, B1, A2});
    trapped_rook_squares[F1] = squares_of({G1, H1, H2});
    trapped_rook_squares[G1] = squares_of({H1, H2});
    trapped_rook_squares[B8] = squares_of({A7, A8});
    trapped_rook_squares[C8] = squares_of({A7, A8, B8});
    trapped_rook_squares[F8] = squares_of({H7, G8, H8});
    trapped_rook_squares[G8] = squares_of({H7, H8});
}

// Every table is rebuilt from scratch, so calling this again leaves the same contents.
void init_board_tables() {
    // The order matters. Single bits come first because the later tables are built from them. File
    // and rank masks must precede the adjacent files, and those must precede the front and
    // passed-pawn masks.
    init_square_bits();
    init_colours_and_halves();
    init_file_and_rank_masks();
    init_leaper_attacks();
    init_sliding_attacks();
    init_rays_and_directions();
    init_adjacent_files();
    init_front_adjacent();
    init_passed_masks();
    init_pawn_races();
    init_rank_neighbours();
    init_pawn_wing_flags();
    init_single_masks();
}
