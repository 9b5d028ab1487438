/*
 * Checks the precomputed board tables against answers found another way: masks written by hand,
 * sliding attacks walked square by square, and totals counted from the geometry of the board. The
 * tables are globals that the fixture builds once before its first test; the tests then only read
 * them, save the last, which builds them again and expects the same contents. Small helpers turn
 * square names into bitboards and fill a Position's occupancy fields, so that look-ups can be
 * compared with the walk.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>

#include "board/tables.h"

namespace {

Bitboard squares(std::initializer_list<int> list) {
    Bitboard b = 0;
    for (int s : list)
        b |= Bitboard(1) << s;
    return b;
}

int sq(const char* name) {
    return make_square(name[0] - 'a', name[1] - '1');
}

// The squares a slider on s reaches with the given steps over the occupancy, walked square by
// square on the plain board.
Bitboard walk_slider(int s, Bitboard occupied, std::initializer_list<std::pair<int, int>> steps) {
    Bitboard b = 0;
    for (auto [df, dr] : steps) {
        int f = file_of(s) + df, r = rank_of(s) + dr;
        // File and rank are tested apart, so a step past the h-file ends the walk instead of
        // wrapping onto the next rank as a bare square number would.
        while (f >= 0 && f < 8 && r >= 0 && r < 8) {
            int t = make_square(f, r);
            b |= Bitboard(1) << t;
            // The square is added before this test, so the first occupied square counts as
            // reached, whatever stands on it. The slider's own square is never looked at.
            if (occupied & (Bitboard(1) << t))
                break;
            f += df;
            r += dr;
        }
    }
    return b;
}

// Occupancy fields of a record as make_move keeps them, built from the plain occupancy.
void set_occupancy(Position& pos, Bitboard occupied) {
    pos.occupied = occupied;
    // The loop below only adds bits, so these fields must start empty; the sliding test reuses one
    // Position for all its trials.
    pos.occupied_r90 = pos.occupied_a1h8 = pos.occupied_h1a8 = 0;
    for (int s = 0; s < 64; s++) {
        if (!(occupied & (Bitboard(1) << s)))
            continue;
        pos.occupied_r90 |= Bitboard(1) << rot90_map[s];
        pos.occupied_a1h8 |= Bitboard(1) << a1h8_map[s];
        pos.occupied_h1a8 |= Bitboard(1) << h1a8_map[s];
    }
}

class BoardTables : public ::testing::Test {
  protected:
    static void SetUpTestSuite() { init_board_tables(); }
};

TEST_F(BoardTables, RotatedMapsArePermutationsWithTheKnownCorners) {
    // Sixty-four shifts can fill all 64 bits only if no two squares share one, so a full set
    // proves a permutation.
    for (const int* map : {rot90_map, a1h8_map, h1a8_map}) {
        Bitboard seen = 0;
        for (int s = 0; s < 64; s++)
            seen |= Bitboard(1) << map[s];
        EXPECT_EQ(seen, ~Bitboard(0));
    }
    // In a1h8_map, a1 and h8 land on bits 28 and 35, which leaves room for exactly the eight
    // squares of the long diagonal, with 28 squares on either side. In rot90_map b1 is bit 8 and
    // a2 is bit 1, so files and ranks change places.
    struct Case {
        const int* map;
        const char* square;
        int bit;
    } cases[] = {{a1h8_map, "a1", 28}, {a1h8_map, "h1", 63}, {a1h8_map, "a8", 0},
                 {a1h8_map, "h8", 35}, {h1a8_map, "h8", 0},  {h1a8_map, "a1", 63},
                 {h1a8_map, "h1", 28}, {h1a8_map, "a8", 35}, {rot90_map, "b1", 8},
                 {rot90_map, "a2", 1}};
    for (const Case& c : cases)
        EXPECT_EQ(c.map[sq(c.square)], c.bit) << c.square;
    EXPECT_EQ(a1h8_length[sq("a1")], 8);
    EXPECT_EQ(a1h8_length[sq("h1")], 1);
    EXPECT_EQ(h1a8_length[sq("a1")], 1);
    EXPECT_EQ(h1a8_length[sq("d5")], 8);
}

// Look-ups through the rotated occupancies agree with walking the board, for every square and
// a spread of occupancies from empty to nearly full.
TEST_F(BoardTables, SlidingLookupsMatchAWalkOnTheBoard) {
    static Position pos;
    // The fixed seed gives the same boards in every run, so a failing trial can be repeated. It
    // must not be zero, which shifts and xors would leave at zero.
    uint64_t state = 0x9e3779b97f4a7c15ULL;
    auto next = [&state] {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        return state;
    };
    for (int trial = 0; trial < 400; trial++) {
        // Depending on the trial, about 32 random bits stay set, about 16 after one AND, 8 after
        // two, or 48 after an OR, which varies how soon a slider is blocked.
        Bitboard occupied = next();
        if (trial % 4 == 1)
            occupied &= next();
        if (trial % 4 == 2)
            occupied &= next() & next();
        if (trial % 4 == 3)
            occupied |= next();
        if (trial == 0)
            occupied = 0;
        set_occupancy(pos, occupied);
        for (int s = 0; s < 64; s++) {
            Bitboard rook = walk_slider(s, occupied, {{1, 0}, {-1, 0}, {0, 1}, {0, -1}});
            Bitboard bishop = walk_slider(s, occupied, {{1, 1}, {-1, -1}, {-1, 1}, {1, -1}});
            ASSERT_EQ(rook_attack(pos, s), rook) << "square " << s << " trial " << trial;
            ASSERT_EQ(bishop_attack(pos, s), bishop) << "square " << s << " trial " << trial;
            ASSERT_EQ(queen_attack(pos, s), rook | bishop);
        }
    }
}

TEST_F(BoardTables, SlidingEntriesAtTheEdges) {
    int a1 = sq("a1"), b2 = sq("b2"), h1 = sq("h1");
    // The second index is the occupancy of the line, with bit 0 for the a-file. Index 4 sets bit
    // 2, so from a1 the rook gets b1 and the blocker c1.
    EXPECT_EQ(rank_attacks[a1][0], squares({B1, C1, D1, E1, F1, G1, H1}));
    EXPECT_EQ(rank_attacks[a1][4], squares({B1, C1}));
    EXPECT_EQ(a1h8_attacks[b2][0], squares({A1, sq("c3"), sq("d4"), sq("e5"), sq("f6"), G7, H8}));
    // Diagonal bits count from the lower end, a1 being bit 0 and d4 bit 3, so index 8 blocks on d4
    // and cuts off e5 to h8.
    EXPECT_EQ(a1h8_attacks[b2][8], squares({A1, sq("c3"), sq("d4")}));
    EXPECT_EQ(h1a8_attacks[h1][0], squares({G2, sq("f3"), sq("e4"), sq("d5"), sq("c6"), B7, A8}));
    // Seven bits are enough for a line of eight, because the far end is reached or not whatever
    // stands on it. The diagonals asked for on a1 and h1 hold only that square, so they stay
    // empty. i ^ 8 flips bit 3, which is d1 on its rank and e4 on its file.
    for (int i = 0; i < 128; i++) {
        ASSERT_EQ(h1a8_attacks[a1][i], 0u) << i;
        ASSERT_EQ(a1h8_attacks[h1][i], 0u) << i;
        // The square's own bit and the eighth square's bit never change the entry.
        ASSERT_EQ(rank_attacks[sq("d1")][i], rank_attacks[sq("d1")][i ^ 8]) << i;
        ASSERT_EQ(file_attacks[sq("e4")][i], file_attacks[sq("e4")][i ^ 8]) << i;
    }
    // These entries count 2 for each reached square on ranks and files and 3 on diagonals: seven
    // squares from a1 give 14, three from b2 give 9.
    EXPECT_EQ(rank_mobility[a1][0], 14);
    EXPECT_EQ(rank_mobility[a1][4], 4);
    EXPECT_EQ(file_mobility[a1][0], 14);
    EXPECT_EQ(a1h8_mobility[b2][0], 21);
    EXPECT_EQ(a1h8_mobility[b2][8], 9);
    EXPECT_EQ(h1a8_mobility[a1][0], 0);
}

TEST_F(BoardTables, LeaperAttacks) {
    // The totals cover squares not checked by hand. For the king, 4 corners with 3 moves, 24 edge
    // squares with 5 and 36 inner squares with 8 make 420.
    int knight_total = 0, king_total = 0;
    for (int s = 0; s < 64; s++) {
        knight_total += bit_count(knight_attacks[s]);
        king_total += bit_count(king_attacks[s]);
        EXPECT_EQ(square_bit[s], Bitboard(1) << s);
    }
    EXPECT_EQ(knight_total, 336);
    EXPECT_EQ(king_total, 420);
    EXPECT_EQ(knight_attacks[A1], squares({sq("b3"), sq("c2")}));
    EXPECT_EQ(knight_attacks[H8], squares({sq("g6"), sq("f7")}));
    EXPECT_EQ(knight_attacks[G2], squares({E1, sq("e3"), sq("f4"), sq("h4")}));
    EXPECT_EQ(king_attacks[H1], squares({G1, G2, H2}));
    // A pawn on the a-file has one capture only; a bare shift would wrap the other onto the
    // h-file.
    EXPECT_EQ(white_pawn_attacks[A2], squares({sq("b3")}));
    EXPECT_EQ(white_pawn_attacks[E2], squares({sq("d3"), sq("f3")}));
    EXPECT_EQ(black_pawn_attacks[H7], squares({G7 - 8}));
    EXPECT_EQ(black_pawn_attacks[sq("e5")], squares({sq("d4"), sq("f4")}));
    for (int f = 0; f < 8; f++) {
        EXPECT_EQ(white_pawn_attacks[make_square(f, 7)], 0u);
        EXPECT_EQ(black_pawn_attacks[make_square(f, 0)], 0u);
    }
}

TEST_F(BoardTables, DirectionsRaysAndBetween) {
    // The step is signed from a towards b, and 0 when no line joins them. h2 to a3 differs by 1
    // and a2 to h1 by -1, yet both must give 0, since those neighbouring numbers lie on different
    // ranks.
    struct Case {
        const char* a;
        const char* b;
        int step;
    } cases[] = {{"a1", "h8", 9}, {"h8", "a1", -9}, {"h1", "a8", 7}, {"a8", "h1", -7},
                 {"a1", "b3", 0}, {"e4", "e4", 0},  {"e4", "e8", 8}, {"e4", "a4", -1},
                 {"h2", "a3", 0}, {"a2", "h1", 0},  {"d1", "d8", 8}, {"g3", "b8", 7}};
    for (const Case& c : cases)
        EXPECT_EQ(direction[sq(c.a)][sq(c.b)], c.step) << c.a << "-" << c.b;

    // Both ends are left out, so adjacent squares give an empty set, as do squares that share no
    // line.
    EXPECT_EQ(between(A1, H8), squares({B2, sq("c3"), sq("d4"), sq("e5"), sq("f6"), G7}));
    EXPECT_EQ(between(H8, A1), between(A1, H8));
    EXPECT_EQ(between(E1, E2), 0u);
    EXPECT_EQ(between(A1, sq("b3")), 0u);
    EXPECT_EQ(between(E1, H1), squares({F1, G1}));
    EXPECT_EQ(between(sq("c6"), sq("f3")), squares({sq("d5"), sq("e4")}));

    EXPECT_EQ(ray[ray_index(8)][sq("e4")], squares({sq("e5"), E6, sq("e7"), E8}));
    EXPECT_EQ(ray[ray_index(-1)][sq("c3")], squares({sq("b3"), A3}));
    EXPECT_EQ(ray[ray_index(1)][H1], 0u);
    EXPECT_EQ(ray[ray_index(-7)][A8],
              squares({B7, sq("c6"), sq("d5"), sq("e4"), sq("f3"), G2, H1}));
}

TEST_F(BoardTables, PawnMasks) {
    int e2 = E2, e7 = sq("e7");
    // Each byte is a rank, lowest first, and bit 0 of a byte is the a-file, so the c-file is 04 in
    // every byte.
    EXPECT_EQ(file_mask[sq("c5")], 0x0404040404040404ULL);
    EXPECT_EQ(rank_mask[sq("c5")], 0x000000ff00000000ULL);
    EXPECT_EQ(adjacent_files[A3], 0x0202020202020202ULL);
    EXPECT_EQ(adjacent_files[sq("e5")], 0x2828282828282828ULL);
    EXPECT_EQ(rank_neighbours[A3], squares({A3 + 1}));
    EXPECT_EQ(rank_neighbours[sq("d4")], squares({sq("c4"), sq("e4")}));
    EXPECT_EQ(rank_neighbours[H8], squares({G8}));

    // The mask takes the pawn's own file and both neighbours, 08 + 10 + 20 = 38, on the ranks
    // ahead: 3 to 8 for White's e2, 6 down to 1 for Black's e7.
    EXPECT_EQ(passed_mask_white[e2], 0x3838383838380000ULL);
    EXPECT_EQ(passed_mask_black[e7], 0x0000383838383838ULL);
    EXPECT_EQ(passed_mask_white[sq("e8")], 0u);
    EXPECT_EQ(passed_mask_black[A1], 0u);
    // The eighth rank (first rank for Black) is not part of the front-adjacent masks.
    EXPECT_EQ(front_adjacent_white[e2], 0x0028282828280000ULL);
    EXPECT_EQ(front_adjacent_black[e7], 0x0000282828282800ULL);
    EXPECT_EQ(front_adjacent_white[sq("e7")], 0u);
    EXPECT_EQ(front_adjacent_black[E2], 0u);
}

// The colour helpers every layer uses: Black's answer on a square is White's on the mirrored
// square, mirrored back, and White's is worked out on the plain board.
TEST_F(BoardTables, ColourHelpersMirrorBetweenTheColours) {
    // Swapping the bytes turns the ranks over and keeps the files, as s ^ 56 does for one square:
    // e2 is 12, and 12 ^ 56 = 52 is e7.
    auto mirrored = [](Bitboard b) { return Bitboard(__builtin_bswap64(b)); };
    for (int s = 0; s < 64; s++) {
        const int f = file_of(s), r = rank_of(s);
        Bitboard attacks = 0, ahead = 0;
        for (int df : {-1, 1})
            if (r < 7 && f + df >= 0 && f + df < 8)
                attacks |= square_bit[make_square(f + df, r + 1)];
        for (int up = r + 1; up < 8; up++)
            ahead |= square_bit[make_square(f, up)];
        ASSERT_EQ(relative_rank(WHITE_SIDE, s), r) << s;
        ASSERT_EQ(relative_rank(BLACK_SIDE, s), rank_of(s ^ 56)) << s;
        ASSERT_EQ(pawn_attacks(WHITE_SIDE, s), attacks) << s;
        ASSERT_EQ(pawn_attacks(BLACK_SIDE, s ^ 56), mirrored(attacks)) << s;
        ASSERT_EQ(file_ahead(WHITE_SIDE, s), ahead) << s;
        ASSERT_EQ(file_ahead(BLACK_SIDE, s ^ 56), mirrored(ahead)) << s;
        for (int c : {WHITE_SIDE, BLACK_SIDE}) {
            // On relative rank 7 a further pawn step would leave the board.
            if (relative_rank(c, s) < 7) {
                ASSERT_EQ(relative_rank(c, s + pawn_step(c)), relative_rank(c, s) + 1) << s;
            }
        }
    }
    for (int type = PAWN; type <= KING; type++) {
        EXPECT_EQ(colour_flipped(WHITE | type), BLACK | type);
        EXPECT_EQ(colour_flipped(BLACK | type), WHITE | type);
        EXPECT_EQ(colour_flipped(colour_flag(BLACK_SIDE) | type), colour_flag(WHITE_SIDE) | type);
    }
    EXPECT_EQ(colour_flipped(0), 0);
}

TEST_F(BoardTables, PawnRaces) {
    // e2 needs five moves; a1 is seven king steps from e8, a3 only five.
    EXPECT_TRUE(pawn_race_white[E2] & square_bit[A1]);
    // A king is too far when its distance to the promotion square exceeds the pawn's moves; the
    // tempo tables ask for one step more. a2 is six steps from e8, enough against five moves but
    // not in the tempo table, while a1 with seven is enough in both.
    EXPECT_FALSE(pawn_race_white[E2] & square_bit[A3]);
    EXPECT_TRUE(pawn_race_white[E2] & square_bit[sq("a2")]);
    EXPECT_TRUE(pawn_race_white_tempo[E2] & square_bit[A1]);
    EXPECT_FALSE(pawn_race_white_tempo[E2] & square_bit[sq("a2")]);
    // e5 needs three moves: the king must be four or more steps from e8.
    EXPECT_EQ(pawn_race_white[sq("e5")],
              0x00000000ffffffffULL | squares({sq("a5"), sq("a6"), sq("a7"), A8}));
    // The black twins: e7 needs five moves to e1.
    EXPECT_TRUE(pawn_race_black[sq("e7")] & square_bit[A8]);
    EXPECT_FALSE(pawn_race_black[sq("e7")] & square_bit[A6]);
    EXPECT_TRUE(pawn_race_black_tempo[sq("e7")] & square_bit[A8]);
    EXPECT_FALSE(pawn_race_black_tempo[sq("e7")] & square_bit[sq("a7")]);
    // A pawn on its promotion rank is never caught in the table sense: every king is too far
    // except on the square itself.
    EXPECT_EQ(pawn_race_white[E8], ~square_bit[E8]);
    EXPECT_EQ(pawn_race_black[E1], ~square_bit[E1]);
}

TEST_F(BoardTables, PawnWingFlags) {
    // Makes the table's index with one bit for each file: "abc" gives 7 and "" gives 0.
    auto files = [](const char* list) {
        int set = 0;
        for (const char* p = list; *p; p++)
            set |= 1 << (*p - 'a');
        return set;
    };
    // Swapping the sides moves each flag by four bits: 1 and 32 become 16 and 2. A lead of one
    // file sets no reach flag, so ab against a gives 4 alone, whereas agh against af leads by two
    // on the right and gives 2.
    struct Case {
        const char* white;
        const char* black;
        int flags;
    } cases[] = {
        {"abc", "h", 1 | 32}, // White's wing far to the left of Black's
        {"h", "abc", 16 | 2}, // and its mirror
        {"ab", "a", 4},       // more white pawns on the queen side
        {"a", "ab", 64},      //
        {"abcd", "ad", 0},    // c- and d-pawns both present: no queen-side majority
        {"fgh", "g", 8},      // king-side majority
        {"g", "fgh", 128},    //
        {"efgh", "eh", 0},    // e- and f-pawns both present
        {"agh", "af", 2},     // White reaches further right; the majority flag stays off
        {"", "abcdefgh", 0},  // one side without pawns
        {"abcdefgh", "", 0},  //
        {"abc", "abc", 0},    // balanced
        {"a", "h", 1 | 32},   //
    };
    for (const Case& c : cases)
        EXPECT_EQ(pawn_wing_flags[files(c.white)][files(c.black)], c.flags)
            << c.white << " v " << c.black;
}

TEST_F(BoardTables, SingleMasksAndPatterns) {
    EXPECT_TRUE(dark_squares & square_bit[A1]);
    EXPECT_TRUE(dark_squares & square_bit[H8]);
    EXPECT_FALSE(dark_squares & square_bit[H1]);
    EXPECT_EQ(bit_count(dark_squares), 32);
    EXPECT_EQ(light_squares, ~dark_squares);
    EXPECT_EQ(white_half, 0x00000000ffffffffULL);
    EXPECT_EQ(black_half, ~white_half);
    EXPECT_EQ(files_a_to_c, 0x0707070707070707ULL);
    EXPECT_EQ(files_a_to_d, 0x0f0f0f0f0f0f0f0fULL);
    EXPECT_EQ(files_e_to_h, 0xf0f0f0f0f0f0f0f0ULL);
    EXPECT_EQ(files_f_to_h, 0xe0e0e0e0e0e0e0e0ULL);
    EXPECT_EQ(ranks_2_to_3, 0x0000000000ffff00ULL);
    EXPECT_EQ(ranks_6_to_7, 0x00ffff0000000000ULL);
    EXPECT_EQ(b2_to_g2, 0x0000000000007e00ULL);
    EXPECT_EQ(b7_to_g7, 0x007e000000000000ULL);
    EXPECT_EQ(fianchetto_white_king, squares({G2, sq("f3"), H3}));
    EXPECT_EQ(fianchetto_white_queen, squares({B2, A3, sq("c3")}));
    EXPECT_EQ(fianchetto_black_king, squares({G7, sq("f6"), H6}));
    EXPECT_EQ(fianchetto_black_queen, squares({B7, A6, sq("c6")}));
    // On the queen side the b-file square must be empty too: the king does not cross it in
    // castling, but the rook does.
    EXPECT_EQ(castle_empty_white_oo, squares({F1, G1}));
    EXPECT_EQ(castle_empty_white_ooo, squares({B1, C1, D1}));
    EXPECT_EQ(castle_empty_black_oo, squares({F8, G8}));
    EXPECT_EQ(castle_empty_black_ooo, squares({B8, C8, D8}));

    struct Case {
        int king;
        Bitboard rooks;
    } cases[] = {{B1, squares({A1, A2})},
                 {C1, squares({A1, B1, A2})},
                 {F1, squares({G1, H1, H2})},
                 {G1, squares({H1, H2})},
                 {B8, squares({A7, A8})},
                 {C8, squares({A7, A8, B8})},
                 {F8, squares({H7, G8, H8})},
                 {G8, squares({H7, H8})},
                 {E1, 0},
                 {H1, 0},
                 {D8, 0}};
    for (const Case& c : cases)
        EXPECT_EQ(trapped_rook_squares[c.king], c.rooks) << c.king;
}

TEST_F(BoardTables, BuildingAgainGivesTheSameTables) {
    static Bitboard rank_copy[64][128], race_copy[64];
    static uint8_t wing_copy[256][256];
    std::memcpy(rank_copy, a1h8_attacks, sizeof rank_copy);
    std::memcpy(race_copy, pawn_race_black_tempo, sizeof race_copy);
    std::memcpy(wing_copy, pawn_wing_flags, sizeof wing_copy);
    Bitboard dark = dark_squares;
    // The tables are already full here, so a builder that added to old contents instead of
    // starting afresh would show up.
    init_board_tables();
    EXPECT_EQ(std::memcmp(rank_copy, a1h8_attacks, sizeof rank_copy), 0);
    EXPECT_EQ(std::memcmp(race_copy, pawn_race_black_tempo, sizeof race_copy), 0);
    EXPECT_EQ(std::memcmp(wing_copy, pawn_wing_flags, sizeof wing_copy), 0);
    EXPECT_EQ(dark, dark_squares);
    // A rook on an empty board reaches 14 squares from anywhere, which makes 64 * 14 = 896 pairs,
    // and the diagonals add 560.
    int total = 0;
    for (int s = 0; s < 64; s++)
        for (int t = 0; t < 64; t++)
            total += direction[s][t] != 0;
    EXPECT_EQ(total, 1456); // ordered pairs of squares that share a line
}

} // namespace
