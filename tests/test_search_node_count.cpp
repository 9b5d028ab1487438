// Node counts past four billion: a long analysis reaches them, and every line that shows the
// count or the speed must show them whole.
#include <string>

#include "driver/poll.h"
#include "driver/report.h"
#include "search/alphabeta.h"
#include "search/quiesce.h"
#include "search/report.h"
#include "test_search_support.h"

namespace {

// Cut to 32 bits this would read 6000000123 - 4294967296 = 1705032827, so a truncated count shows
// up as a different number.
constexpr uint64_t BEYOND_32_BITS = 6000000123ull;

struct NodeCountTest : SearchTest {
    void SetUp() override {
        SearchTest::SetUp();
        set_fen("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1");
        options.output_enabled = 1;
        engine->searcher.selective_depth = 5;
        Move m = move("e2e4");
        // A line of one move gives the reports a variation to print, though no search has run.
        stack().pv_table[0][0] = m;
        stack().pv_length[0] = 1;
        engine->searcher.node_count = BEYOND_32_BITS;
        // 100 seconds: the speed is 60 million nodes a second, well inside the nps field.
        search.search_start = wall_clock() - 10000;
    }
    template <class F> std::string captured(F f) {
        testing::internal::CaptureStdout();
        f();
        return testing::internal::GetCapturedStdout();
    }
};

TEST_F(NodeCountTest, CountingGoesOnPastThirtyTwoBits) {
    prepare_node_search(ONE_PLY);
    // This is the largest 32-bit value, set after the preparation so that quiesce starts from it.
    // The start position offers no capture to follow, so one node is counted and the total becomes
    // 4294967296, where a 32-bit counter would wrap to 0.
    engine->searcher.node_count = 0xffffffffull;
    quiesce(*engine, 1, -MATE_SCORE, MATE_SCORE);
    EXPECT_EQ(engine->searcher.node_count, 0x100000000ull);
}

TEST_F(NodeCountTest, EveryLineShowsTheWholeCountAndTheRightSpeed) {
    const std::string nodes = std::to_string(BEYOND_32_BITS);
    struct Case {
        int protocol;
        int which; // 0 new best, 1 fail high, 2 summary, 3 status line
    } cases[] = {{PROTOCOL_UCI, 0},      {PROTOCOL_UCI, 1},      {PROTOCOL_UCI, 2},
                 {PROTOCOL_WINBOARD, 0}, {PROTOCOL_WINBOARD, 1}, {PROTOCOL_CONSOLE, 2},
                 {PROTOCOL_WINBOARD, 3}};
    for (const Case& c : cases) {
        set_protocol(c.protocol);
        options.post_thinking = 1;
        std::string out = captured([&] {
            if (c.which == 0)
                report_new_best(*engine, 5 * ONE_PLY, 20);
            else if (c.which == 1)
                report_fail_high(*engine, 5 * ONE_PLY, 20);
            else if (c.which == 2)
                report_summary(*engine);
            else {
                // The array gives the call text it may write to, which a string literal is not.
                char dot[] = ".";
                handle_line_while_busy(*engine, dot);
            }
        });
        // The leading space keeps the count from matching the tail of a longer number.
        EXPECT_NE(out.find(" " + nodes), std::string::npos)
            << "protocol " << c.protocol << " line " << c.which << ": " << out;
        // A line without a speed field skips the speed check and is judged by its count alone.
        size_t at = out.find("nps ");
        if (at != std::string::npos) {
            long nps = std::stol(out.substr(at + 4));
            EXPECT_GT(nps, 50000000) << out;
            // 6000000123 nodes in 100 seconds make 60000001 a second. The lower bound leaves room
            // for a slow run of up to 120 seconds, yet a truncated count would give only about 17
            // million and fail.
            EXPECT_LE(nps, 60000002) << out;
        }
    }
    // Asking the function directly checks the speed even if no line above printed it.
    EXPECT_GT(nodes_per_second(*engine), 50000000);
}

} // namespace
