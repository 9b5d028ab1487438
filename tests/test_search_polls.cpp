// The search looks at the clock and the input after a bounded number of nodes of either kind, so
// that no position, however crowded, keeps it from its time and its input for long.
#include "search/alphabeta.h"
#include "search/quiesce.h"
#include "test_search_support.h"

namespace {

using PollTest = SearchTest;

// Boards full of pieces whose capture sequences grow into huge quiescence trees below a few
// alpha-beta nodes.
const char* CROWDED[] = {
    "qqqqkqqq/qqqqqqqq/qqqqqqqq/8/8/QQQQQQQQ/QQQQQQQQ/QQQQKQQQ w - - 0 1",
    "rrrrkrrr/bbbbbbbb/8/8/8/8/BBBBBBBB/RRRRKRRR w - - 0 1",
    "nnnnknnn/nnnnnnnn/8/8/8/8/NNNNNNNN/NNNNKNNN w - - 0 1",
};

// With the budget already spent, the first look at the clock stops the search: it may search no
// more than one poll interval of nodes, quiescence nodes included.
TEST_F(PollTest, SpentBudgetStopsTheSearchWithinOnePollInterval) {
    for (const char* fen : CROWDED) {
        set_fen(fen);
        limits.depth = 20 * ONE_PLY;
        limits.time_allotted = 0;
        limits.time_max = 0;
        engine->searcher.poll_countdown = POLL_INTERVAL;
        think(*engine, limits);
        EXPECT_LE(engine->searcher.node_count, uint64_t(POLL_INTERVAL) + 2) << fen;
        EXPECT_NE(engine->best_move, 0u) << fen;
    }
}

// Each poll goes to the input poll that the program installed; a line it takes stops the search
// at once, and without one installed the search looks at the clock only.
TEST_F(PollTest, PollsGoToTheInstalledInputPoll) {
    static int calls;
    calls = 0;
    const SearchHost saved = search_host;
    search_host.poll_input = [](Engine&) {
        calls++;
        search.stop_search = 1;
        return 1;
    };
    set_fen("r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq - 2 3");
    limits.depth = 20 * ONE_PLY;
    engine->searcher.poll_countdown = POLL_INTERVAL;
    think(*engine, limits);
    search_host = saved;
    EXPECT_EQ(calls, 1);
    EXPECT_LT(engine->searcher.node_count, uint64_t(2 * POLL_INTERVAL))
        << "stopped at the first poll";
    EXPECT_NE(engine->best_move, 0u);

    search_host.poll_input = nullptr;
    reset_search_state();
    engine->searcher.poll_countdown = POLL_INTERVAL;
    limits.depth = 6 * ONE_PLY;
    think(*engine, limits);
    search_host = saved;
    EXPECT_EQ(calls, 1);
    EXPECT_GT(engine->searcher.node_count, uint64_t(POLL_INTERVAL))
        << "several polls, none stopped it";
}

// Called on its own, the quiescence search polls too and unwinds at once when stopped, leaving
// the position as it was.
TEST_F(PollTest, QuiescenceSearchPollsAndUnwinds) {
    set_fen(CROWDED[0]);
    prepare_node_search(ONE_PLY);
    search.limits.time_allotted = 0;
    search.limits.time_max = 0;
    engine->searcher.poll_countdown = 100;
    Position before = pos();
    quiesce(*engine, 1, -MATE_SCORE, MATE_SCORE);
    EXPECT_EQ(search.stop_search, 1);
    EXPECT_LE(engine->searcher.node_count, 101u);
    EXPECT_TRUE(same_position(before, pos()));
    EXPECT_EQ(stack().extension_flags[0], 0) << "the nesting count is back at the top";
}

} // namespace
