#include "search/alphabeta.h"
#include "search/ordering.h"
#include "test_search_support.h"

using AlphaBetaTest = SearchTest;

TEST_F(AlphaBetaTest, RepetitionScoresTheDrawScoreOfTheSideToMove) {
    set_fen("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1");
    for (const char* text : {"g1f3", "g8f6", "f3g1", "f6g8"})
        ASSERT_TRUE(push_game_move(pos(), *engine->history, move(text)));
    engine->history->draw_score = 25;
    prepare_node_search(2 * ONE_PLY);
    // The start position stands on the board for the second time.
    EXPECT_EQ(alpha_beta(*engine, 2 * ONE_PLY, 1, -100, 100, 1), 25);
    Move knight = move("g1f3");
    make_move(pos(), knight);
    EXPECT_EQ(alpha_beta(*engine, 2 * ONE_PLY, 2, -100, 100, 1), -25);
    unmake_move(pos(), knight);
}

TEST_F(AlphaBetaTest, StalemateScoresZeroWhateverTheDrawScore) {
    set_fen("k7/8/1Q6/8/8/8/8/7K b - - 0 1");
    engine->history->draw_score = 40;
    prepare_node_search(2 * ONE_PLY);
    EXPECT_EQ(alpha_beta(*engine, 2 * ONE_PLY, 1, -100, 100, 1), 0);
}

TEST_F(AlphaBetaTest, FiftyMovesDrawBeforeTheTableIsAsked) {
    struct Case {
        int fifty;
        int expected;
    } cases[] = {
        {99, 500}, // the stored exact score ends the node
        {100, 10}, // a hundred reversible half-moves: draw
    };
    for (const Case& c : cases) {
        set_fen("4k3/8/8/8/8/8/4P3/4K3 w - - 0 1");
        pos().fifty_stack[pos().fifty] = c.fifty;
        engine->history->draw_score = 10;
        prepare_node_search(2 * ONE_PLY);
        clear_hash();
        stack().mate_threat[2] = 0;
        store_hash(*engine, move("e2e4"), 600, 1, 500, BOUND_EXACT);
        EXPECT_EQ(alpha_beta(*engine, 2 * ONE_PLY, 1, -1000, 1000, 1), c.expected)
            << "fifty " << c.fifty;
    }
}

TEST_F(AlphaBetaTest, MateDistancePruning) {
    set_fen("4k3/8/8/8/8/8/4P3/4K3 w - - 0 1");
    prepare_node_search(2 * ONE_PLY);
    // At ply 5 no line can score more than a mate at ply 6.
    EXPECT_EQ(alpha_beta(*engine, 2 * ONE_PLY, 5, MATE_SCORE - 6, MATE_SCORE, 1), MATE_SCORE - 6);
    EXPECT_EQ(engine->searcher.node_count, 1u);
    engine->searcher.node_count = 0;
    alpha_beta(*engine, 2 * ONE_PLY, 5, MATE_SCORE - 7, MATE_SCORE, 1);
    EXPECT_GT(engine->searcher.node_count, 1u)
        << "one ply more is still possible: the node is searched";
}

TEST_F(AlphaBetaTest, NullMoveNeedsPiecesAndEnoughOfThem) {
    // White is far ahead; a search against a low beta fails high either by the null move, which
    // stores no move, or by a real move, which it stores.
    struct Case {
        const char* fen;
        int depth;
        bool null_move;
    } cases[] = {
        {"4k3/8/8/8/8/8/PPPP4/4K3 w - - 0 1", 3 * ONE_PLY, false}, // pawns only
        {"4k3/8/8/8/8/8/PPPP4/1N2K3 w - - 0 1", 3 * ONE_PLY, true},
        {"4k3/8/8/8/8/8/PPPP4/1N2K3 w - - 0 1", 6 * ONE_PLY, true}, // a knight: up to six plies
        {"4k3/8/8/8/8/8/PPPP4/1N2K3 w - - 0 1", 7 * ONE_PLY, false},
        {"4k3/8/8/8/8/8/PPPP4/1R2K3 w - - 0 1", 7 * ONE_PLY, true}, // a rook: up to ten plies
    };
    for (const Case& c : cases) {
        set_fen(c.fen);
        prepare_node_search(2 * ONE_PLY);
        clear_hash();
        stack().later_child[1] = 0;
        int v = alpha_beta(*engine, c.depth, 1, -501, -500, 1);
        EXPECT_GE(v, -500) << c.fen;
        int alpha = 0;
        probe_hash(*engine, 0, 1, alpha, 0);
        EXPECT_EQ(stack().hash_move[1] == 0, c.null_move) << c.fen << " depth " << c.depth;
    }
}

TEST_F(AlphaBetaTest, NoNullMoveInCheck) {
    // The rook on e8 checks; a null move would leave the king in check.
    set_fen("4r2k/8/8/8/8/8/PPPP4/1N2K3 w - - 0 1");
    prepare_node_search(2 * ONE_PLY);
    stack().ply_in_check[1] = 1;
    stack().later_child[1] = 0;
    alpha_beta(*engine, 3 * ONE_PLY, 1, -30000, -29999, 1);
    int alpha = 0;
    probe_hash(*engine, 0, 1, alpha, 0);
    EXPECT_NE(stack().hash_move[1], 0u);
}

TEST_F(AlphaBetaTest, UpdatePvCopiesTheChildLine) {
    SearchStack& st = stack();
    st.pv_table[3][3] = 11;
    st.pv_table[3][4] = 12;
    st.pv_table[3][5] = 13;
    st.pv_length[3] = 6;
    update_pv(*engine, 2, 10);
    EXPECT_EQ(st.pv_length[2], 6);
    for (int j = 2; j < 6; j++)
        EXPECT_EQ(st.pv_table[2][j], Move(10 + j - 2));
    st.pv_length[3] = 3; // the child ended its own line
    update_pv(*engine, 2, 20);
    EXPECT_EQ(st.pv_length[2], 3);
    EXPECT_EQ(st.pv_table[2][2], 20u);
}

TEST_F(AlphaBetaTest, SearchLeavesThePositionAsItWas) {
    set_fen("r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1");
    prepare_node_search(4 * ONE_PLY);
    Position before = pos();
    alpha_beta(*engine, 4 * ONE_PLY, 1, -MATE_SCORE, MATE_SCORE, 1);
    EXPECT_TRUE(same_position(before, pos()));
    EXPECT_TRUE(position_is_ok(pos()));
}
