#include "search/quiesce.h"
#include "test_search_support.h"

using QuiesceTest = SearchTest;

TEST_F(QuiesceTest, KingCaptureScoresMateWithoutSearching) {
    // The rook on a1 can take the king on a8.
    set_fen("k7/8/8/8/8/8/8/R3K3 w - - 0 1");
    prepare_node_search(ONE_PLY);
    EXPECT_EQ(quiesce(*engine, 1, -MATE_SCORE, MATE_SCORE), MATE_SCORE);
    EXPECT_EQ(engine->searcher.node_count, 1u);
}

TEST_F(QuiesceTest, DepthAndNestingLimitsReturnBeta) {
    // White is a queen down but the pawn on e4 can take it.
    set_fen("4k3/8/8/3q4/4P3/8/8/4K3 w - - 0 1");
    prepare_node_search(ONE_PLY);
    EXPECT_EQ(quiesce(*engine, MAX_PLY, -5, 7), 7);
    EXPECT_EQ(quiesce(*engine, MAX_PLY + 1, -5, 7), 7);
    EXPECT_EQ(engine->searcher.node_count, 0u);

    stack().extension_flags[0] = engine->searcher.quiesce_limit + 1;
    EXPECT_EQ(quiesce(*engine, 10, -5, 7), 7);
    EXPECT_EQ(engine->searcher.node_count, 1u);

    // At the limit itself the node is searched; its capture's reply is one level too deep and
    // answers beta, which the node sees as no better than alpha.
    engine->searcher.node_count = 0;
    stack().extension_flags[0] = engine->searcher.quiesce_limit;
    EXPECT_EQ(quiesce(*engine, 10, -5, 7), -5);
    EXPECT_EQ(engine->searcher.node_count, 2u);
    EXPECT_EQ(stack().extension_flags[0], engine->searcher.quiesce_limit);
}

TEST_F(QuiesceTest, HopelessNodeReturnsAlphaAfterStandPat) {
    // Even material; the queen on d1 can take the queen on d5. An alpha of more than a queen and
    // a pawn above the balance ends the node before any capture is tried.
    set_fen("4k3/8/8/3q4/8/8/8/3QK3 w - - 0 1");
    prepare_node_search(ONE_PLY);
    int alpha = material_value[QUEEN] + 101;
    EXPECT_EQ(quiesce(*engine, 1, alpha, alpha + 50), alpha);
    EXPECT_EQ(engine->searcher.node_count, 1u);
    engine->searcher.node_count = 0;
    int lower = material_value[QUEEN] + 99;
    quiesce(*engine, 1, lower, lower + 50);
    EXPECT_GT(engine->searcher.node_count, 1u) << "just inside the margin the capture is searched";
}

TEST_F(QuiesceTest, OnlyTheQueenPromotionIsSearched) {
    // A pawn on b7 with b8 free and nothing else to capture; the knights keep it from being a
    // pawn ending.
    set_fen("7k/1P6/8/7n/8/8/8/K6N w - - 0 1");
    prepare_node_search(ONE_PLY);
    int v = quiesce(*engine, 0, -MATE_SCORE, MATE_SCORE);
    EXPECT_EQ(engine->searcher.node_count, 2u)
        << "the node and the queen promotion, no under-promotion";
    EXPECT_EQ(stack().pv_length[0], 1);
    EXPECT_EQ(stack().pv_table[0][0], move("b7b8q"));
    EXPECT_GT(v, 500);
}

TEST_F(QuiesceTest, LosingCapturesAreNotSearched) {
    // The queen could take the pawn on e5, which the pawn on f6 guards.
    set_fen("4k3/8/5p2/4p3/3Q4/8/8/4K3 w - - 0 1");
    prepare_node_search(ONE_PLY);
    quiesce(*engine, 0, -MATE_SCORE, MATE_SCORE);
    EXPECT_EQ(engine->searcher.node_count, 1u);
    EXPECT_EQ(stack().pv_length[0], 0);
}

TEST_F(QuiesceTest, WinningCaptureLineIsThePv) {
    // The pawn takes the knight; the pawn on f6 takes back.
    set_fen("4k3/8/5p2/4n3/3P4/8/8/4K3 w - - 0 1");
    prepare_node_search(ONE_PLY);
    Position before = pos();
    quiesce(*engine, 0, -MATE_SCORE, MATE_SCORE);
    EXPECT_TRUE(same_position(before, pos()));
    ASSERT_EQ(stack().pv_length[0], 2);
    EXPECT_EQ(stack().pv_table[0][0], move("d4e5"));
    EXPECT_EQ(engine->searcher.selective_depth, 2);
}

TEST_F(QuiesceTest, FullMoveStackSearchesWhatFits) {
    set_fen("r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1");
    prepare_node_search(ONE_PLY);
    for (int room : {0, 1, 2}) {
        stack().move_stack_start[0] = MOVE_STACK_SIZE - room;
        quiesce(*engine, 0, -MATE_SCORE, MATE_SCORE);
        EXPECT_LE(stack().move_stack_start[1], MOVE_STACK_SIZE);
    }
}
