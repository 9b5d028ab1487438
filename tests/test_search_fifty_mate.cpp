// A mate given with the hundredth reversible half-move ends the game before the fifty-move rule
// can: the search scores it as a mate, not as a draw.
#include "search/alphabeta.h"
#include "test_search_support.h"

namespace {

// The FEN reader leaves the counter at 0; the tests set it on the position.
struct FiftyMoveMateTest : SearchTest {
    void set_fen_at(const char* fen, int fifty) {
        set_fen(fen);
        pos().fifty_stack[pos().fifty] = fifty;
    }
};

// Reached in a game: White to move with 98 reversible half-moves; after Nb3-a5 Black mates with
// Qd2, the hundredth.
const char* BEFORE_NA5 = "8/5p2/6p1/4B1P1/2b2P2/1NP1k3/1q6/2NK4 w - - 98 102";
const char* BEFORE_QD2 = "8/5p2/6p1/N3B1P1/2b2P2/2P1k3/1q6/2NK4 b - - 99 102";
const char* AFTER_QD2 = "8/5p2/6p1/N3B1P1/2b2P2/2P1k3/3q4/2NK4 w - - 100 103";
const char* QUIET_AT_LIMIT = "8/5p2/6p1/N3B1P1/2b2P2/2P1k3/1q6/2NK4 w - - 100 103";

TEST_F(FiftyMoveMateTest, NodeAtTheLimitIsMateOnlyWhenThereIsNoReply) {
    struct Case {
        const char* fen;
        int fifty;
        int expected; // at ply 1, side_draw_score 17 for the side to move
    } cases[] = {
        {AFTER_QD2, 100, -(MATE_SCORE - 1)},
        {AFTER_QD2, 120, -(MATE_SCORE - 1)},
        {AFTER_QD2, 99, -(MATE_SCORE - 1)},
        {QUIET_AT_LIMIT, 100, 17},                       // not in check: drawn
        {"8/8/8/8/8/2k5/8/r2K4 w - - 100 103", 100, 17}, // in check with Kd1-e2: drawn
        {"4k3/8/8/8/8/8/8/4K2r w - - 100 103", 100, 17}, // in check with several replies
    };
    for (const Case& c : cases) {
        set_fen_at(c.fen, c.fifty);
        prepare_node_search(2 * ONE_PLY);
        engine->searcher.side_draw_score[pos().side_to_move] = 17;
        engine->searcher.side_draw_score[pos().side_to_move ^ 1] = -17;
        stack().ply_in_check[1] = in_check(pos(), pos().side_to_move);
        EXPECT_EQ(alpha_beta(*engine, 2 * ONE_PLY, 1, -1000, 1000, 1), c.expected) << c.fen;
    }
}

TEST_F(FiftyMoveMateTest, SearchFindsAndFearsTheMate) {
    set_fen_at(BEFORE_QD2, 99);
    limits.depth = 2 * ONE_PLY;
    think(*engine, limits);
    EXPECT_EQ(engine->best_move, move("b2d2"));
    EXPECT_EQ(engine->root_score, MATE_SCORE - 1);

    set_fen_at(BEFORE_NA5, 98);
    limits.searchmoves[0] = move("b3a5");
    limits.searchmoves[1] = 0;
    limits.depth = 3 * ONE_PLY;
    think(*engine, limits);
    EXPECT_EQ(engine->best_move, move("b3a5"));
    EXPECT_EQ(engine->root_score, -(MATE_SCORE - 2)) << "Na5 is mated at once, not drawn";
}

} // namespace
