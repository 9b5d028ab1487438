/*
 * Checks the position record: its hash keys and their random source, the fields derived from the
 * board, and the validator that compares them. Positions are filled by read_fen,
 * setup_start_position or setup_position, then compared with fixed numbers or passed to
 * position_is_ok and compute_key. Keys, castling rights, en-passant square and fifty-move count
 * lie in stacks with a cursor each, so that pos.key is an index into key_stack and not the key
 * itself. The key tables and material values are shared by the tests, so a test that changes a
 * material value puts it back.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "eval/eval.h"
#include "tests/board_record_test.h"

namespace {

class PositionRecord : public BoardRecordTest {
  protected:
    // A failed ASSERT leaves only this function: the calling test is marked as failed but runs on
    // with whatever pos then holds.
    void set(const char* fen) { ASSERT_TRUE(read_fen(pos, game, fen)) << fen; }
};

TEST(RandomGenerator, FirstDrawsFollowTheSeedTable) {
    reset_random();
    // y[54] + y[23], then y[53] + y[22], sums modulo 2^32.
    EXPECT_EQ(random32(), 0x039b11bfu);
    EXPECT_EQ(random32(), 0x4890d6a4u);
    reset_random();
    // A reset has to rewind the generator completely, because the key tables are drawn from it and
    // the expected keys in these tests are fixed numbers.
    EXPECT_EQ(random32(), 0x039b11bfu);
    // The first 64-bit draw of a fresh generator is the first piece key.
    reset_random();
    // This equals the key of a white pawn on a1 below, so an extra draw ahead of the tables would
    // shift the keys.
    EXPECT_EQ(random64(), 0x91af3d2d038dddd4ULL);
}

TEST_F(PositionRecord, ZobristTablesHaveTheirFixedValues) {
    EXPECT_EQ(piece_key_of(WHITE_PAWN, A1), 0x91af3d2d038dddd4ULL);
    EXPECT_EQ(piece_key_of(WHITE_KNIGHT, A1), 0x7f1987662e64f571ULL);
    EXPECT_EQ(ep_key[E3], 0x407ec3910c31f7f8ULL);
    EXPECT_EQ(side_key, 0x2387ec79d104e7d0ULL);
    // Drawing them again from a reset generator gives the same tables.
    uint64_t black_king_h8 = piece_key_of(BLACK_KING, H8);
    // Without this reset the generator would go on from where it stood, and the tables would come
    // out different for this test and those after it.
    reset_random();
    init_hash_keys();
    EXPECT_EQ(piece_key_of(BLACK_KING, H8), black_king_h8);
    EXPECT_EQ(side_key, 0x2387ec79d104e7d0ULL);
}

TEST_F(PositionRecord, StartPositionKeysAndDerivedFields) {
    setup_start_position(pos);
    EXPECT_EQ(current_key(pos), 0xabc98f6d28d98b82ULL);
    EXPECT_EQ(current_pawn_key(pos), 0x8a5491ba118d5635ULL);
    // compute_key works the key out from the position, while current_key reads the stored one; the
    // two have to agree.
    EXPECT_EQ(compute_key(pos), current_key(pos));
    EXPECT_TRUE(position_is_ok(pos));
    // All four castling bits are set.
    EXPECT_EQ(current_castling(pos), 15);
    EXPECT_EQ(current_ep(pos), 0);
    EXPECT_EQ(current_fifty(pos), 0);
    for (int c = 0; c < 2; c++) {
        // 800 + 1200 + 1000 + 970 = 3970 for each side; the king adds nothing.
        EXPECT_EQ(pos.material[c], 8 * 100 + 4 * 300 + 2 * 500 + 970);
        // 3 for a minor piece, 5 for a rook and 10 for the queen make 32; pawns are not counted.
        EXPECT_EQ(pos.piece_units[c], 4 * 3 + 2 * 5 + 10);
        // Two rooks and a queen give 4, so this is not a plain count of pieces.
        EXPECT_EQ(pos.major_units[c], 4);
        EXPECT_EQ(pos.pawn_count[c], 8);
        EXPECT_EQ(pos.knight_count[c], 2);
        EXPECT_EQ(pos.bishop_count[c], 2);
        EXPECT_EQ(bit_count(pos.occupied_by[c]), 16);
    }
    EXPECT_EQ(pos.king_square[0], E1);
    EXPECT_EQ(pos.king_square[1], E8);
    EXPECT_EQ(pos.occupied, 0xffff00000000ffffULL);
    EXPECT_EQ(pos.rooks[1], square_bit[A8] | square_bit[H8]);
    // The files a, b, g and h are full, so are their bytes in the file-major board.
    EXPECT_EQ(pos.occupied_r90, 0xc3c3c3c3c3c3c3c3ULL);
    EXPECT_EQ(pos.castling, 0);
    EXPECT_EQ(pos.key, 0);
    EXPECT_EQ(pos.ep_square, 0);

    set(START_FEN);
    EXPECT_EQ(current_key(pos), 0xabc98f6d28d98b82ULL);
    set("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR b KQkq -");
    EXPECT_EQ(current_key(pos), 0x884e6314f9dd6c52ULL);
    EXPECT_EQ(current_pawn_key(pos), 0x8a5491ba118d5635ULL);
}

// The key is an exclusive-or of terms, so combining the keys of two positions cancels what they
// share and leaves just the terms in which they differ.
TEST_F(PositionRecord, WhatEntersTheKey) {
    struct Case {
        const char* a;
        const char* b;
        uint64_t difference;
    } cases[] = {
        // Side to move: exactly the side term.
        {"4k3/8/8/8/8/8/8/4K2R w K -", "4k3/8/8/8/8/8/8/4K2R b K -", side_key},
        // Castling rights are not part of the key.
        {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq -", "r3k2r/8/8/8/8/8/8/R3K2R w - -", 0},
        {"r3k2r/8/8/8/8/8/8/R3K2R b Kq -", "r3k2r/8/8/8/8/8/8/R3K2R b kQ -", 0},
        // A given en-passant square keeps its term even when no pawn can capture.
        {"4k3/8/8/8/4P3/8/8/4K3 b - e3", "4k3/8/8/8/4P3/8/8/4K3 b - -", ep_key[E3]},
    };
    for (const Case& c : cases) {
        set(c.a);
        // Copied out because the next set overwrites the same record.
        uint64_t a = current_key(pos);
        set(c.b);
        EXPECT_EQ(a ^ current_key(pos), c.difference) << c.a << " / " << c.b;
    }
    // The pawn key knows only the pawns.
    set("4k3/pp6/8/8/8/8/8/4K3 w - -");
    uint64_t pawns_only = current_pawn_key(pos);
    set("r2qk3/pp6/8/8/8/5N2/8/3QK3 b - -");
    // The second position adds pieces and has the other side to move, but its pawns stand on the
    // same squares.
    EXPECT_EQ(current_pawn_key(pos), pawns_only);
    EXPECT_EQ(pawns_only, piece_key_of(BLACK_PAWN, A7) ^ piece_key_of(BLACK_PAWN, B7));
}

TEST_F(PositionRecord, MaterialFollowsTheMaterialValues) {
    set("4k3/1q6/8/8/8/8/3PP3/R3KB1N w - -");
    EXPECT_EQ(pos.material[0], 2 * 100 + 500 + 300 + 300);
    EXPECT_EQ(pos.material[1], 970);
    // material_value is global, while pos.material holds sums already worked out, so a new value
    // shows only after recompute_material. Both are restored at the end, or later tests would
    // count a queen as 900.
    int32_t saved = material_value[QUEEN];
    material_value[QUEEN] = 900; // as a playing level would
    recompute_material(pos);
    EXPECT_EQ(pos.material[1], 900);
    material_value[QUEEN] = saved;
    recompute_material(pos);
    EXPECT_EQ(pos.material[1], 970);
}

TEST_F(PositionRecord, CheckMaterialEndsTheProcessOnAMismatch) {
    set(START_FEN);
    check_material(pos); // agrees: returns
    EXPECT_EQ(pos.material[0], 3970);
    pos.material[1] += 100;
    // The statement runs in a child process, so its exit with code 1 does not end the test run.
    // The wrong sum was made in this process and has to be taken back here.
    EXPECT_EXIT(check_material(pos), ::testing::ExitedWithCode(1), "");
    pos.material[1] -= 100;
}

// Each corruption of a derived field must be noticed by the validator.
TEST_F(PositionRecord, ValidatorNoticesEveryKindOfCorruption) {
    struct Case {
        const char* what;
        // The lambdas capture nothing, so they convert to plain function pointers. Most touch one
        // field and leave the rest intact: the kind board case moves the white knight's bit from
        // c3 to b1, which keeps the number of bits right. The out-of-range case sets three cursors
        // to -1 together, so that they still agree with each other.
        void (*corrupt)(Position&);
    } cases[] = {
        {"board square", [](Position& p) { p.board[sq("e4")] = WHITE_QUEEN; }},
        {"invalid code", [](Position& p) { p.board[sq("e4")] = 23; }},
        {"colour board", [](Position& p) { p.occupied_by[1] ^= square_bit[sq("e4")]; }},
        {"kind board", [](Position& p) { p.knights[0] ^= square_bit[B1] | square_bit[sq("c3")]; }},
        {"occupied", [](Position& p) { p.occupied ^= square_bit[sq("d4")]; }},
        {"file-major board",
         [](Position& p) { p.occupied_r90 ^= square_bit[rot90_map[sq("d4")]]; }},
        {"a1-h8 board", [](Position& p) { p.occupied_a1h8 ^= square_bit[a1h8_map[sq("d4")]]; }},
        {"h1-a8 board", [](Position& p) { p.occupied_h1a8 ^= square_bit[h1a8_map[sq("d4")]]; }},
        {"king square", [](Position& p) { p.king_square[0] = sq("d1"); }},
        {"pawn count", [](Position& p) { p.pawn_count[1]--; }},
        {"piece units", [](Position& p) { p.piece_units[0]++; }},
        {"major units", [](Position& p) { p.major_units[1]++; }},
        {"bishop count", [](Position& p) { p.bishop_count[0]++; }},
        {"knight count", [](Position& p) { p.knight_count[1]++; }},
        {"material", [](Position& p) { p.material[0] += 1; }},
        {"key", [](Position& p) { p.key_stack[p.key] ^= 1; }},
        {"pawn key", [](Position& p) { p.pawn_key_stack[p.pawn_key] ^= 1; }},
        {"side", [](Position& p) { p.side_to_move ^= 1; }},
        {"en-passant square", [](Position& p) { p.ep_stack[p.ep_square] = E6; }},
        {"cursor apart", [](Position& p) { p.fifty++; }},
        {"cursor out of range", [](Position& p) { p.castling = p.pawn_key = p.fifty = -1; }},
    };
    for (const Case& c : cases) {
        set("r3k2r/pppq1ppp/2n5/8/8/2N5/PPPQ1PPP/R3K2R w KQkq -");
        // Every case starts from a fresh position that passes, so a later refusal comes from the
        // corruption alone.
        ASSERT_TRUE(position_is_ok(pos));
        c.corrupt(pos);
        EXPECT_FALSE(position_is_ok(pos)) << c.what;
    }
    // A null move in progress moves only the key and en-passant cursors.
    set(START_FEN);
    // Builds by hand what a null move leaves: a second key with the side term flipped, no
    // en-passant square, and the other side to move. The castling, pawn key and fifty cursors stay
    // at 0, and the validator has to accept this difference.
    pos.key_stack[1] = pos.key_stack[0] ^ side_key;
    pos.ep_stack[1] = 0;
    pos.key = pos.ep_square = 1;
    pos.side_to_move = BLACK_SIDE;
    EXPECT_TRUE(position_is_ok(pos));
}

TEST_F(PositionRecord, SetupFillsEveryField) {
    // Zero marks an empty square.
    int board[64] = {};
    board[E1] = WHITE_KING;
    board[E8] = BLACK_KING;
    board[sq("d5")] = BLACK_PAWN;
    board[sq("e5")] = WHITE_PAWN;
    board[A1] = WHITE_ROOK;
    setup_position(pos, board, WHITE_SIDE, WHITE_OOO, sq("d6"), 7);
    EXPECT_TRUE(position_is_ok(pos));
    EXPECT_EQ(current_fifty(pos), 7);
    EXPECT_EQ(current_ep(pos), sq("d6"));
    EXPECT_EQ(current_castling(pos), WHITE_OOO);
    // A rook and a pawn: 500 + 100.
    EXPECT_EQ(pos.material[0], 600);
    EXPECT_EQ(current_key(pos), compute_key(pos));
    // The side term goes in when White is to move. The castling right given above adds no term.
    EXPECT_EQ(current_key(pos), piece_key_of(WHITE_KING, E1) ^ piece_key_of(BLACK_KING, E8) ^
                                    piece_key_of(BLACK_PAWN, sq("d5")) ^
                                    piece_key_of(WHITE_PAWN, sq("e5")) ^
                                    piece_key_of(WHITE_ROOK, A1) ^ ep_key[sq("d6")] ^ side_key);
}

TEST(PositionCheck, ReportsWhereItFailed) {
    // The call has to end its process, which happens in a child, and the pattern is searched for
    // in what it wrote to standard error.
    EXPECT_DEATH(position_check_failed("board/move.cpp", 123), "board/move.cpp:123");
}

} // namespace
