/*
 * These tests pin sample entries of the evaluation tables to fixed numbers and check the game
 * phase worked out from material. The tables are globals filled once by the fixture's suite
 * set-up, so the tests only read them and can run in any order. Hand-picked entries fix the values
 * themselves, while a sweep over the 64 squares ties Black's half of each table to White's. A
 * changed table value therefore shows in the sample rows, and a wrong mirroring shows in the
 * sweep. The phase test instead loads a position for each row and asks for its phase.
 */
#include "tests/test_eval_setup.h"

namespace {

// Turns a name such as "e4" into make_square(4, 3), counting file and rank from zero. The text is
// not checked, so it must start with a small letter a to h followed by a digit 1 to 8.
int sq(const char* name) {
    return make_square(name[0] - 'a', name[1] - '1');
}

// The suite gets its own set-up call through this name, but the ready flag in EvalTest is shared,
// so the tables are still built only once in a run.
class EvalTables : public EvalTest {};

// Rows with the same type and phase in both colours name squares mirrored over the middle of the
// board: a white pawn on e4 and a black one on e5 both give 14. Phase 0 is the full board and
// phase 3 the bare endgame, as the phase test below shows.
TEST_F(EvalTables, PieceSquareValuesOfBothColours) {
    struct Case {
        int colour, type, phase;
        const char* square;
        int value;
    } cases[] = {
        {WHITE_SIDE, PAWN, 0, "e4", 14},    {BLACK_SIDE, PAWN, 0, "e5", 14},
        {WHITE_SIDE, PAWN, 3, "a7", 30},    {BLACK_SIDE, PAWN, 3, "a2", 30},
        {WHITE_SIDE, PAWN, 1, "d6", 16},    {WHITE_SIDE, PAWN, 2, "d6", 18},
        {WHITE_SIDE, PAWN, 2, "e6", 18},    {BLACK_SIDE, PAWN, 2, "d3", 18},
        {WHITE_SIDE, PAWN, 2, "c6", 10},    {WHITE_SIDE, KNIGHT, 0, "a1", -22},
        {BLACK_SIDE, KNIGHT, 0, "a8", -22}, {WHITE_SIDE, KNIGHT, 3, "a8", -25},
        {BLACK_SIDE, KNIGHT, 3, "a1", -25}, {WHITE_SIDE, BISHOP, 2, "a2", -15},
        {WHITE_SIDE, ROOK, 0, "a4", -2},    {WHITE_SIDE, ROOK, 3, "a4", 0},
        {WHITE_SIDE, ROOK, 3, "d5", 3},     {WHITE_SIDE, QUEEN, 0, "d1", 2},
        {WHITE_SIDE, QUEEN, 1, "d1", 0},    {WHITE_SIDE, QUEEN, 2, "b3", -2},
        {WHITE_SIDE, QUEEN, 3, "c3", 3},    {BLACK_SIDE, QUEEN, 0, "c8", -1},
        {WHITE_SIDE, KING, 0, "d6", -65},   {WHITE_SIDE, KING, 2, "d1", 15},
        {BLACK_SIDE, KING, 2, "h8", -5},    {WHITE_SIDE, KING, 3, "g1", 0},
        {BLACK_SIDE, KING, 3, "e5", 0},
    };
    // EXPECT keeps going after a mismatch, so one run reports every row that a table change has
    // touched.
    for (const Case& c : cases)
        EXPECT_EQ(piece_square[c.colour][c.type][c.phase][sq(c.square)], c.value)
            << "colour " << c.colour << " type " << c.type << " phase " << c.phase << " "
            << c.square;
}

// The variant is the first index here and the colour the second. Mirroring may change the rank but
// not the file: with pawns on the king side, White's king earns 30 on g4 and Black's on g5, not on
// b5. The two a1 rows of the central table differ, -50 against -70, because a1 is Black's far
// rank.
TEST_F(EvalTables, KingEndgameTablesKeepTheirWingForBothColours) {
    struct Case {
        int variant, colour;
        const char* square;
        int value;
    } cases[] = {
        {KING_SIDE_PAWNS, WHITE_SIDE, "g4", 30},   {KING_SIDE_PAWNS, BLACK_SIDE, "g5", 30},
        {KING_SIDE_PAWNS, WHITE_SIDE, "a1", -90},  {KING_SIDE_PAWNS, BLACK_SIDE, "a8", -90},
        {KING_SIDE_PAWNS, WHITE_SIDE, "h6", 5},    {KING_SIDE_PAWNS, BLACK_SIDE, "h3", 5},
        {QUEEN_SIDE_PAWNS, WHITE_SIDE, "b4", 30},  {QUEEN_SIDE_PAWNS, BLACK_SIDE, "b5", 30},
        {QUEEN_SIDE_PAWNS, WHITE_SIDE, "h1", -90}, {QUEEN_SIDE_PAWNS, BLACK_SIDE, "c3", 20},
        {CENTRAL_PAWNS, WHITE_SIDE, "d6", 30},     {CENTRAL_PAWNS, BLACK_SIDE, "d3", 30},
        {CENTRAL_PAWNS, WHITE_SIDE, "a1", -50},    {CENTRAL_PAWNS, BLACK_SIDE, "a1", -70},
    };
    for (const Case& c : cases)
        EXPECT_EQ(king_endgame_table[c.variant][c.colour][sq(c.square)], c.value)
            << "variant " << c.variant << " colour " << c.colour << " " << c.square;
}

TEST_F(EvalTables, ShelterAndOutpostTables) {
    struct Case {
        // Points at the first colour's row of 64 squares, which lets one loop check two different
        // tables indexed by colour and square.
        const int32_t (*table)[64];
        int colour;
        const char* square;
        int value;
    } cases[] = {
        {king_shelter_base, WHITE_SIDE, "g1", 0},  {king_shelter_base, BLACK_SIDE, "g8", 0},
        {king_shelter_base, WHITE_SIDE, "e1", 8},  {king_shelter_base, BLACK_SIDE, "e8", 8},
        {king_shelter_base, WHITE_SIDE, "a2", 6},  {king_shelter_base, BLACK_SIDE, "c6", 16},
        {king_shelter_base, WHITE_SIDE, "c6", 24}, {outpost_weight, WHITE_SIDE, "e6", 3},
        {outpost_weight, BLACK_SIDE, "e3", 3},     {outpost_weight, WHITE_SIDE, "e3", 0},
        {outpost_weight, WHITE_SIDE, "d4", 1},     {outpost_weight, BLACK_SIDE, "c4", 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.table[c.colour][sq(c.square)], c.value) << c.colour << " " << c.square;
}

// Every Black entry is the White entry of the vertically mirrored square, never the
// left-right mirror.
TEST_F(EvalTables, BlackTablesAreTheVerticalMirrorOfWhite) {
    // s ^ 56 flips the three rank bits and leaves the three file bits alone: 12 becomes 52, and
    // both lie on file 4. ASSERT ends the test at the first mismatch, since one mirroring mistake
    // would otherwise repeat over many squares.
    for (int s = 0; s < 64; s++) {
        // This relies on the piece types being consecutive numbers from PAWN to KING.
        for (int type = PAWN; type <= KING; type++)
            for (int phase = 0; phase < 4; phase++)
                ASSERT_EQ(piece_square[BLACK_SIDE][type][phase][s],
                          piece_square[WHITE_SIDE][type][phase][s ^ 56])
                    << "type " << type << " phase " << phase << " square " << s;
        for (int variant = 0; variant < 3; variant++)
            ASSERT_EQ(king_endgame_table[variant][BLACK_SIDE][s],
                      king_endgame_table[variant][WHITE_SIDE][s ^ 56]);
        ASSERT_EQ(king_shelter_base[BLACK_SIDE][s], king_shelter_base[WHITE_SIDE][s ^ 56]);
        ASSERT_EQ(outpost_weight[BLACK_SIDE][s], outpost_weight[WHITE_SIDE][s ^ 56]);
    }
}

// The totals in the rows fit 100 for a pawn, 300 for a minor piece and 500 for a rook: without
// queen and knight Black has 800 + 1000 + 900 = 2700. That row sits exactly on the limit and
// already counts as phase 1, so phase 0 needs strictly more. White keeps a full set in these early
// rows, so the poorer side sets the phase.
TEST_F(EvalTables, GamePhaseFromMaterial) {
    struct Case {
        const char* fen;
        int phase;
    } cases[] = {
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -", 0},
        // Black without the queen: 3000 is still above 2700.
        {"rnb1kbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -", 0},
        // Black without queen and a knight: 2700.
        {"r1b1kbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -", 1},
        // Black without queen and rooks: 2000.
        {"1nb1kbn1/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w - -", 2},
        // Piece units 16 + 6 = 22 decide before the material of either side.
        {"1n2k1n1/pppppppp/8/8/8/8/PPPPPPPP/1N1QK1N1 w - -", 3},
        // One more black knight: units 25, Black's 1700 decides.
        {"1n2knn1/pppppppp/8/8/8/8/PPPPPPPP/1N1QK1N1 w - -", 2},
        {"4k2r/8/8/8/8/8/8/3QK2R w - -", 3},
        {"4k3/8/8/8/8/8/8/4K3 w - -", 3},
    };
    for (const Case& c : cases)
        EXPECT_EQ(game_phase(load(c.fen)), c.phase) << c.fen;
}

} // namespace
