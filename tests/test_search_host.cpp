// The search writes no text of its own: it hands its reports as records to the callbacks the
// program installs, and the program writes them in its protocol's dialect.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "search/multipv.h"
#include "tests/test_search_support.h"

namespace {

// What a recording host saw of one search.
struct Seen {
    std::vector<LineReport> best;
    std::vector<Move> current;
    std::vector<Move> best_lines_first_move;
    int starts = 0;
    int iteration_ends = 0;
    int summaries = 0;
    uint64_t summary_nodes = 0;
    int last_depth = 0;
};
// The callbacks capture nothing, so they all write to this one object. It holds the results of
// whatever ran since record_host last cleared it.
Seen seen;

void record_host() {
    seen = Seen{};
    // Emptying the host first drops any callback installed earlier, so only the ones set below can
    // report.
    search_host = SearchHost{};
    search_host.on_search_start = [](Engine&, bool) { seen.starts++; };
    search_host.on_current_move = [](Engine&, const SearchProgress& p, Move m) {
        seen.current.push_back(m);
        EXPECT_GE(p.move_index, 0);
        EXPECT_LT(p.move_index, p.move_count);
    };
    search_host.on_new_best = [](Engine&, const LineReport& line) {
        seen.best.push_back(line);
        seen.best_lines_first_move.push_back(line.pv[0]);
        EXPECT_GE(line.pv_length, 1);
    };
    search_host.on_iteration_end = [](Engine&, const LineReport& line) {
        seen.iteration_ends++;
        // Equal depths pass as well; only a step back to a shallower depth fails.
        EXPECT_GE(line.progress.depth, seen.last_depth) << "iterations come deeper";
        seen.last_depth = line.progress.depth;
    };
    search_host.on_summary = [](const SearchSummary& s) {
        seen.summaries++;
        seen.summary_nodes = s.nodes;
    };
}

using SearchHostTest = SearchTest;

TEST_F(SearchHostTest, WithoutReportsTheSearchWritesNothing) {
    // Output is switched on here, so the silence expected below has to come from the empty host
    // and not from this option.
    options.output_enabled = 1;
    search_host = SearchHost{};
    set_fen("r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq - 2 3");
    limits.depth = 4 * ONE_PLY;
    for (int protocol : {PROTOCOL_CONSOLE, PROTOCOL_WINBOARD, PROTOCOL_UCI}) {
        set_protocol(protocol);
        options.post_thinking = 1;
        testing::internal::CaptureStdout();
        const SearchResult result = think(*engine, limits);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "") << "protocol " << protocol;
        // A move must still come back, or a search that never ran would pass as a silent one.
        EXPECT_NE(result.best_move, 0u);
    }
    set_protocol(PROTOCOL_CONSOLE);
}

TEST_F(SearchHostTest, ReportsReachTheInstalledCallbacksAsRecords) {
    options.output_enabled = 1;
    set_fen("r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq - 2 3");
    limits.depth = 4 * ONE_PLY;
    record_host();
    testing::internal::CaptureStdout();
    const SearchResult result = think(*engine, limits);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(seen.starts, 1);
    EXPECT_EQ(seen.summaries, 1);
    EXPECT_EQ(seen.summary_nodes, result.nodes);
    // The limit of 4 plies gives iterations 1, 2, 3 and 4, each reported as ended once.
    EXPECT_EQ(seen.iteration_ends, 4);
    ASSERT_FALSE(seen.best.empty());
    EXPECT_EQ(seen.best_lines_first_move.back(), result.best_move)
        << "the last new best line starts with the move played";
    EXPECT_EQ(seen.best.back().score, result.score);
    // The number of root moves is only a lower bound, because later iterations can announce the
    // same move again.
    EXPECT_GE(seen.current.size(), size_t(engine->root_move_count));

    // The multi-line analysis reports its tables, the last of each iteration marked as its end.
    static int tables, ends;
    // Both counters are static so that the lambda can use them without a capture. Assigning them
    // here, unlike an initialiser, clears them each time the test runs.
    tables = ends = 0;
    search_host.on_multipv_table = [](Engine&, const MultiPvReport& t) {
        tables++;
        ends += t.iteration_end;
        EXPECT_LE(t.k, 3);
        // Neighbours are compared from the second line on, so a table of one line or none passes,
        // and so do equal scores.
        for (int i = 1; i < t.count; i++)
            EXPECT_GE(t.lines[i - 1].score, t.lines[i].score) << "sorted best first";
    };
    // Without this the analysis would start from the hash entries the search above left behind.
    clear_hash();
    testing::internal::CaptureStdout();
    analyse_multipv(*engine, limits, 3);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    // The strict comparison demands at least one table sent before its iteration was complete.
    EXPECT_GT(tables, ends);
    EXPECT_EQ(ends, 3) << "a closing table for each iteration from the second";
    // The host is global, so the program's own reports go back in before another test runs.
    install_search_reports();
}

} // namespace
