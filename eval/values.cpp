// Piece values and the square tables, built once by init_evaluation_tables.
#include "board/tables.h"
#include "eval/eval.h"

// Indexed by piece code, not by type. alpha_beta reads it for the gain of a capture in its
// futility margins and for comparing a recapture with the capture before it.
int32_t exchange_value[64];
// Indexed by colour, piece type, phase and square. Both colours hold positive values for good
// squares, so the caller must subtract Black's share to get White's view.
int32_t piece_square[2][7][4][64];
// Indexed by pawn variant first and colour second, the reverse of piece_square, which starts with
// the colour.
int32_t king_endgame_table[3][2][64];
// Higher means more danger. king_danger_of starts from this value and king_shelter narrows the
// total to int8_t, so larger entries must leave room. The worst total now is 76: 8 for a king on
// c2, 24 for files without pawns on opposite wings and 44 for a missing shield.
int32_t king_shelter_base[2][64];
// A weight of 0 makes knight_terms and bishop_terms skip the outpost test. With weight 3, a
// guarded knight earns 30 to 60 points and a guarded bishop 6.
int32_t outpost_weight[2][64];

// Every table below is White's view, rank 8 first and file a on the left, in centipawns (the
// shelter table in danger points, the outpost table in weight units). Entry i is therefore the
// square i XOR 56.

// clang-format off
static const int32_t pawn_early[64] = {
     0,  0,  0,  0,  0,  0,  0,  0,
     5,  5,  5,  6,  6,  5,  5,  5,
     5,  8, 10, 16, 16, 10,  8,  5,
     1,  5,  7, 16, 16,  7,  5,  1,
     0,  1,  6, 14, 14,  6,  1,  0,
     0,  1,  5,  8,  8,  5,  1,  0,
     0,  0,  0,  0,  0,  0,  0,  0,
     0,  0,  0,  0,  0,  0,  0,  0,
};

// Used in phase 3 only. The seventh rank pays 30 on every file, against 5 or 6 in the early table.
static const int32_t pawn_endgame[64] = {
     0,  0,  0,  0,  0,  0,  0,  0,
    30, 30, 30, 30, 30, 30, 30, 30,
     8, 15, 15, 15, 15, 15, 15,  8,
     5, 10, 10, 10, 10, 10, 10,  5,
     2,  4,  8, 10, 10,  8,  4,  2,
     1,  2,  3,  4,  4,  3,  2,  1,
     0,  0,  0,  0,  0,  0,  0,  0,
     0,  0,  0,  0,  0,  0,  0,  0,
};

// Shared by all four phases. Developing from b1 to c3 gains 18, from -15 to 3.
static const int32_t knight_table[64] = {
   -25,-16, -3, -3, -3, -3,-16,-25,
   -16, -5,  4,  4,  4,  4, -5,-16,
   -10,  4,  6,  8,  8,  6,  4,-10,
    -9,  3,  5,  6,  6,  5,  3, -9,
    -9,  2,  4,  4,  4,  4,  2, -9,
   -12,  2,  3,  2,  2,  3,  2,-12,
   -13,-10,  0,  2,  2,  0,-10,-13,
   -22,-15, -9, -9, -9, -9,-15,-22,
};

static const int32_t bishop_table[64] = {
   -15,-13,  0,  0,  0,  0,-13,-15,
   -13,  2,  4,  5,  5,  4,  2,-13,
    -3,  2,  7,  7,  7,  7,  2, -3,
     0,  2,  6,  7,  7,  6,  2,  0,
     0,  2,  4,  4,  4,  4,  2,  0,
    -1,  2,  2,  2,  2,  2,  2, -1,
   -15,  2,  0,  1,  1,  0,  2,-15,
   -20,-16, -6, -5, -5, -6,-16,-20,
};

// Serves phases 0 to 2. The values stay small because rook_terms adds the larger rewards for open
// files and the seventh rank.
static const int32_t rook_early[64] = {
     0,  1,  2,  3,  3,  2,  1,  0,
     0,  1,  2,  3,  3,  2,  1,  0,
     0,  1,  2,  3,  3,  2,  1,  0,
    -1,  1,  2,  3,  3,  2,  1, -1,
    -2,  1,  2,  3,  3,  2,  1, -2,
    -2,  1,  2,  3,  3,  2,  1, -2,
    -2,  1,  2,  3,  3,  2,  1, -2,
     0,  2,  3,  4,  4,  3,  2,  0,
};

static const int32_t rook_endgame[64] = {
     0,  0,  0,  0,  0,  0,  0,  0,
     0,  1,  1,  1,  1,  1,  1,  0,
     0,  1,  2,  2,  2,  2,  1,  0,
     0,  1,  2,  3,  3,  2,  1,  0,
     0,  1,  2,  3,  3,  2,  1,  0,
     0,  1,  2,  2,  2,  2,  1,  0,
     0,  1,  1,  1,  1,  1,  1,  0,
     0,  0,  0,  0,  0,  0,  0,  0,
};

// The first index is the phase. The tables differ in few squares: b3, for example, goes from -4 in
// phases 0 and 1 to -2 and then 0.
static const int32_t queen_by_phase[4][64] = {
    {
     0,  0,  0,  0,  0,  0,  0,  0,
     0,  0,  1,  2,  2,  1,  0,  0,
     0,  0,  1,  4,  4,  1,  0,  0,
     0,  0,  3,  4,  4,  3,  0,  0,
    -4,  0,  3,  4,  4,  3,  0, -4,
    -4, -4,  1,  2,  2,  1, -4, -4,
    -4,  0,  3,  3,  3,  3,  0, -4,
    -5, -3, -1,  2,  2, -1, -3, -5,
    },
    {
     0,  0,  0,  0,  0,  0,  0,  0,
     0,  0,  1,  2,  2,  1,  0,  0,
     0,  0,  1,  4,  4,  1,  0,  0,
     0,  0,  4,  4,  4,  4,  0,  0,
    -4,  0,  3,  4,  4,  3,  0, -4,
    -4, -4,  1,  2,  2,  1, -4, -4,
    -4,  0,  3,  3,  3,  3,  0, -4,
    -5, -3,  0,  0,  0,  0, -3, -5,
    },
    {
     0,  0,  0,  0,  0,  0,  0,  0,
     0,  0,  1,  2,  2,  1,  0,  0,
     0,  0,  1,  4,  4,  1,  0,  0,
     0,  0,  4,  4,  4,  4,  0,  0,
    -4,  0,  4,  4,  4,  4,  0, -4,
    -4, -2,  1,  4,  4,  1, -2, -4,
    -4,  0,  3,  3,  3,  3,  0, -4,
    -5, -3,  0,  0,  0,  0, -3, -5,
    },
    {
     0,  0,  0,  0,  0,  0,  0,  0,
     0,  0,  1,  2,  2,  1,  0,  0,
     0,  0,  1,  4,  4,  1,  0,  0,
     0,  0,  4,  4,  4,  4,  0,  0,
    -4,  0,  4,  4,  4,  4,  0, -4,
    -4,  0,  3,  4,  4,  3,  0, -4,
    -4,  0,  2,  3,  3,  2,  0, -4,
    -5, -3,  0,  0,  0,  0, -3, -5,
    },
};

// Serves phases 0 and 1, where g1 scores 0, e1 -6 and the centre of the sixth rank -65.
static const int32_t king_early[64] = {
   -20,-30,-40,-50,-50,-40,-30,-20,
   -30,-40,-50,-60,-60,-50,-40,-30,
   -35,-45,-55,-65,-65,-55,-45,-35,
   -30,-40,-50,-60,-60,-50,-40,-30,
   -15,-20,-30,-40,-40,-30,-20,-15,
    -6,-12,-20,-25,-25,-20,-12, -6,
    -3, -4, -8,-12,-12, -8, -4, -3,
    -2,  0, -3, -6, -6, -3,  0, -2,
};

// Serves phase 2 only and turns the early preference round: e1 now scores 15 and g1 3. From the
// fourth rank on every square is 0.
static const int32_t king_middle[64] = {
     0,  0,  0,  0,  0,  0,  0,  0,
     0,  0,  0,  0,  0,  0,  0,  0,
     0,  0,  0,  0,  0,  0,  0,  0,
     0,  0,  0,  0,  0,  0,  0,  0,
     0,  0,  0,  0,  0,  0,  0,  0,
     1,  8, 10, 13, 13, 10,  8,  1,
     1,  6, 12, 15, 15, 12,  6,  1,
    -5,  3, 10, 15, 15, 10,  3, -5,
};

// Indexed by KING_SIDE_PAWNS, QUEEN_SIDE_PAWNS, CENTRAL_PAWNS.
static const int32_t king_endgame[3][64] = {
    {
   -90,-70,-50,-30,-20,-20,-20,-30,
   -80,-50,-30,-10,  0,  0,  0,-10,
   -80,-50,-30,-10, 10, 20, 20,  5,
   -80,-50,-30,-10, 20, 30, 30,  5,
   -80,-50,-30,-10, 20, 30, 30,  5,
   -80,-50,-30,-10, 10, 20, 20,  5,
   -80,-50,-30,-10,  0,  0,  0,-10,
   -90,-70,-50,-30,-20,-20,-20,-30,
    },
    {
   -30,-20,-20,-20,-30,-50,-70,-90,
   -10,  0,  0,  0,-10,-30,-50,-80,
     5, 20, 20, 10,-10,-30,-50,-80,
     5, 30, 30, 20,-10,-30,-50,-80,
     5, 30, 30, 20,-10,-30,-50,-80,
     5, 20, 20, 10,-10,-30,-50,-80,
   -10,  0,  0,  0,-10,-30,-50,-80,
   -30,-20,-20,-20,-30,-50,-70,-90,
    },
    {
   -70,-50,-40,-40,-40,-40,-50,-70,
   -50,-30,-15,-10,-10,-15,-30,-50,
   -20,-10, 20, 30, 30, 20,-10,-20,
   -20,-10, 20, 30, 30, 20,-10,-20,
   -20,-10, 10, 20, 20, 10,-10,-20,
   -20,-10,  0, 10, 10,  0,-10,-20,
   -30,-20,-10,  0,  0,-10,-20,-30,
   -50,-30,-20,-20,-20,-20,-30,-50,
    },
};

// The scale is the reverse of the other tables: 0 is the best shelter, as on g1, and 24 the worst,
// from the fifth rank on.
static const int32_t shelter_table[64] = {
    24, 24, 24, 24, 24, 24, 24, 24,
    24, 24, 24, 24, 24, 24, 24, 24,
    24, 24, 24, 24, 24, 24, 24, 24,
    24, 24, 24, 24, 24, 24, 24, 24,
    20, 20, 20, 20, 20, 20, 20, 20,
    12, 12, 16, 16, 16, 16, 12, 12,
     6,  4,  8, 12, 12,  8,  4,  6,
     2,  0,  0,  8,  8,  0,  0,  2,
};

static const int32_t outpost_table[64] = {
     0,  0,  0,  0,  0,  0,  0,  0,
     0,  0,  2,  2,  2,  2,  0,  0,
     0,  0,  2,  3,  3,  2,  0,  0,
     0,  0,  1,  2,  2,  1,  0,  0,
     0,  0,  0,  1,  1,  0,  0,  0,
     0,  0,  0,  0,  0,  0,  0,  0,
     0,  0,  0,  0,  0,  0,  0,  0,
     0,  0,  0,  0,  0,  0,  0,  0,
};
// clang-format on

// Fills both colours of one square table from its printed form: White reads the printed entry of
// its own square, Black that of the vertically mirrored square.
static void fill_both_colours(int32_t white[64], int32_t black[64], const int32_t printed[64]) {
    // A White knight on e5 is square 36 and reads entry 28, which is 6. A Black knight on e4 is
    // square 28 and reads the same entry directly.
    for (int s = 0; s < 64; s++) {
        white[s] = printed[s ^ 56];
        black[s] = printed[s];
    }
}

// Must run before the first evaluation or search, because until then the global tables hold only
// zeros.
void init_evaluation_tables() {
    init_board_tables();

    // Indexed by piece type. alpha_beta treats captures within 210 of each other as a recapture,
    // so a rook for a minor piece (200 apart) counts and a queen for a rook (500 apart) does not.
    // Changing these values changes that extension.
    static const int32_t exchange_by_type[7] = {0, 100, 300, 300, 500, 1000, 10000};
    // Codes that stand for no piece get 0, and piece_type is asked only about codes that do.
    for (int code = 0; code < 64; code++)
        exchange_value[code] = is_piece_code(code) ? exchange_by_type[piece_type(code)] : 0;

    // Pawns in phase 2 are the early table with d6 and e6 raised to 18.
    int32_t pawn_middle[64];
    for (int i = 0; i < 64; i++)
        pawn_middle[i] = pawn_early[i];
    constexpr int D6 = 43;
    // 43 ^ 56 is 19, the entry that held 16. Since Black reads the printed form unmirrored, its d3
    // rises to 18 as well.
    pawn_middle[D6 ^ 56] = 18;
    pawn_middle[E6 ^ 56] = 18;
    // Fills the slots without a bonus, type 0 and the king in phase 3, so the loop below needs no
    // special case or null check.
    static const int32_t no_bonus[64] = {};

    // Rows must follow the piece type numbers, in the same order as exchange_by_type, and columns
    // are phases 0 to 3.
    const int32_t* by_type_phase[7][4] = {
        {no_bonus, no_bonus, no_bonus, no_bonus},
        {pawn_early, pawn_early, pawn_middle, pawn_endgame},
        {knight_table, knight_table, knight_table, knight_table},
        {bishop_table, bishop_table, bishop_table, bishop_table},
        {rook_early, rook_early, rook_early, rook_endgame},
        {queen_by_phase[0], queen_by_phase[1], queen_by_phase[2], queen_by_phase[3]},
        {king_early, king_early, king_middle, no_bonus},
    };
    // The values are copied, so phases that share a source get their own tables and the local
    // pawn_middle is not needed after this loop.
    for (int type = 0; type < 7; type++)
        for (int phase = 0; phase < 4; phase++)
            fill_both_colours(piece_square[0][type][phase], piece_square[1][type][phase],
                              by_type_phase[type][phase]);

    for (int variant = 0; variant < 3; variant++)
        fill_both_colours(king_endgame_table[variant][0], king_endgame_table[variant][1],
                          king_endgame[variant]);
    // Black's danger is stored as a positive number too; king_shelter takes the difference of the
    // two sides.
    fill_both_colours(king_shelter_base[0], king_shelter_base[1], shelter_table);
    fill_both_colours(outpost_weight[0], outpost_weight[1], outpost_table);
}
