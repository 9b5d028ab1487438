/*
 * Pins down two separate sets of piece values: those for exchanges, looked up by coloured piece
 * code, and those for material, looked up by piece type. They differ for the queen (1000 and 970)
 * and the king (10000 and 0).
 */
#include <gtest/gtest.h>

#include "eval/eval.h"

// Codes that belong to no piece, such as 16 or 63, must be worth 0.
TEST(ValueTables, ExchangeValuesByPieceCode) {
    init_evaluation_tables();
    struct Case {
        int code;
        int value;
    } cases[] = {{0, 0},          {WHITE_PAWN, 100},  {WHITE_KNIGHT, 300}, {WHITE_BISHOP, 300},
                 {WHITE_ROOK, 500}, {WHITE_QUEEN, 1000}, {WHITE_KING, 10000}, {BLACK_PAWN, 100},
                 {BLACK_KNIGHT, 300}, {BLACK_BISHOP, 300}, {BLACK_ROOK, 500}, {BLACK_QUEEN, 1000},
                 {BLACK_KING, 10000}, {16, 0},           {23, 0},            {32, 0},
                 {39, 0},           {63, 0}};
    for (const Case& c : cases)
        EXPECT_EQ(exchange_value[c.code], c.value) << "code " << c.code;
}

TEST(ValueTables, MaterialValuesAtFullStrength) {
    EXPECT_EQ(material_value[PAWN], 100);
    EXPECT_EQ(material_value[KNIGHT], 300);
    EXPECT_EQ(material_value[BISHOP], 300);
    EXPECT_EQ(material_value[ROOK], 500);
    EXPECT_EQ(material_value[QUEEN], 970);
    EXPECT_EQ(material_value[KING], 0);
}
