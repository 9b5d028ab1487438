#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "tests/e2e.h"
#include "testsuite/bench_positions.h"

// The last non-empty line of a program's output.
static std::string last_line(const std::string& out) {
    size_t end = out.find_last_not_of('\n');
    if (end == std::string::npos)
        return "";
    size_t start = out.rfind('\n', end);
    return out.substr(start == std::string::npos ? 0 : start + 1,
                      end - (start == std::string::npos ? 0 : start + 1) + 1);
}

static ProgramResult run_qtool(const std::vector<std::string>& args, int timeout_ms = 60000) {
    return run_program(QTOOL_BINARY, args, ".", "", timeout_ms);
}

TEST(SearchTool, EndsWithTheBestMoveLine) {
    struct Case {
        std::vector<std::string> args;
        std::string expected; // the last line up to the node count
    } cases[] = {
        {{"search", "6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1", "4"}, "bestmove a1a8 score 32766 nodes "},
        // the FEN may also come as separate words
        {{"search", "1k6/8/2K5/8/8/8/8/7R", "w", "-", "-", "6"},
         "bestmove h1a1 score 32764 nodes "},
        {{"search", "k7/8/8/8/8/8/5nPP/7K w - - 0 1", "3"}, "bestmove h1g1 score "},
    };
    for (const Case& c : cases) {
        ProgramResult r = run_qtool(c.args);
        ASSERT_EQ(r.status, 0) << r.err;
        std::string line = last_line(r.out);
        EXPECT_EQ(line.rfind(c.expected, 0), 0u) << line;
        unsigned long long nodes = 0;
        size_t at = line.rfind(" nodes ");
        ASSERT_NE(at, std::string::npos) << line;
        EXPECT_EQ(sscanf(line.c_str() + at, " nodes %llu", &nodes), 1) << line;
        EXPECT_GT(nodes, 0u) << line;
    }
}

TEST(SearchTool, PositionsWithoutMovesAndBadArguments) {
    struct Case {
        std::vector<std::string> args;
        int status;
        std::string last; // expected last line of standard output when the status is 0
    } cases[] = {
        {{"search", "R5k1/5ppp/8/8/8/8/8/6K1 b - - 0 1", "3"},
         0,
         "bestmove 0000 score -32767 nodes 0"},
        {{"search", "k7/8/1Q6/8/8/8/8/7K b - - 0 1", "3"}, 0, "bestmove 0000 score 0 nodes 0"},
        {{"search", "6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1", "0"}, 2, ""},
        {{"search", "6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1", "65"}, 2, ""},
        {{"search", "6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1", "three"}, 2, ""},
        {{"search", "4"}, 2, ""},
        {{"search", "8/8/8/8/8/8/8/8 w - - 0 1", "4"}, 1, ""},
        {{"bench", "0"}, 2, ""},
        {{"bench", "2", "3"}, 2, ""},
    };
    for (const Case& c : cases) {
        ProgramResult r = run_qtool(c.args);
        EXPECT_EQ(r.status, c.status) << c.args[1] << "\n" << r.out << r.err;
        if (c.status == 0) {
            EXPECT_EQ(last_line(r.out), c.last);
        }
    }
}

// The total of a bench run by qtool or, with engine set, by the quillon binary.
static uint64_t bench_nodes(const std::vector<std::string>& args, bool engine = false) {
    ProgramResult r = run_program(engine ? QUILLON_BINARY : QTOOL_BINARY, args, ".", "", 600000);
    EXPECT_EQ(r.status, 0) << r.err;
    std::string line = last_line(r.out);
    unsigned long long nodes = 0, ms = 0, nps = 0;
    char rest = 0;
    EXPECT_EQ(sscanf(line.c_str(), "nodes %llu time_ms %llu nps %llu%c", &nodes, &ms, &nps, &rest),
              3)
        << line;
    EXPECT_EQ(count_of(r.out, "\nposition "), 46) << "one line per bench position";
    return nodes;
}

TEST(SearchTool, BenchIsDeterministic) {
    uint64_t first = bench_nodes({"bench", "3"});
    EXPECT_GT(first, 0u);
    EXPECT_EQ(bench_nodes({"bench", "3"}), first);
}

// qtool carries the bench positions in itself; they are the lines of the bench data file, in its
// order, so that the bench and the tests that read the file look at the same positions.
TEST(SearchTool, BuiltInBenchPositionsAreTheBenchFile) {
    std::ifstream in(QUILLON_TEST_DATA_DIR "/bench.epd");
    ASSERT_TRUE(in.good());
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    ASSERT_EQ(lines.size(), size_t(BENCH_POSITION_COUNT));
    for (int i = 0; i < BENCH_POSITION_COUNT; i++)
        EXPECT_EQ(lines[i], BENCH_POSITIONS[i]) << "bench position " << i + 1;
}

TEST(SearchToolSlow, DefaultBenchIsDeterministic) {
    uint64_t first = bench_nodes({"bench"});
    EXPECT_EQ(bench_nodes({"bench"}), first);
}

// Engine testers run "quillon bench": the same positions, the same count, the same last line.
TEST(EngineBench, CountsWhatQtoolCounts) {
    EXPECT_EQ(bench_nodes({"bench", "3"}, true), bench_nodes({"bench", "3"}));
    EXPECT_EQ(bench_nodes({"bench", "1"}, true), bench_nodes({"bench", "1"}));
}

// The built-in settings only: a configuration file in the working directory changes nothing.
TEST(EngineBench, IgnoresTheConfigurationFile) {
    std::string dir = make_temp_dir();
    write_file(dir + "/quillon.cfg", "HASH 64K\n");
    ProgramResult in_dir = run_program(QUILLON_BINARY, {"bench", "4"}, dir, "", 600000);
    remove_temp_dir(dir);
    EXPECT_EQ(in_dir.status, 0) << in_dir.err;
    EXPECT_NE(in_dir.out.find("Total hash size 32M"), std::string::npos) << in_dir.out;
    std::string line = last_line(in_dir.out);
    EXPECT_EQ(line.substr(0, line.find(" time_ms")),
              "nodes " + std::to_string(bench_nodes({"bench", "4"})));
}

TEST(EngineBench, RefusesBadDepths) {
    for (const std::vector<std::string>& args :
         std::vector<std::vector<std::string>>{{"bench", "0"},
                                               {"bench", "65"},
                                               {"bench", "3x"},
                                               {"bench", ""},
                                               {"bench", "2", "3"}}) {
        ProgramResult r = run_program(QUILLON_BINARY, args, ".", "", 10000);
        EXPECT_EQ(r.status, 1) << args[1];
        EXPECT_NE(r.err.find("usage: quillon bench [DEPTH]"), std::string::npos) << r.err;
        EXPECT_EQ(r.out.find("nodes "), std::string::npos) << r.out;
    }
}

TEST(EngineBenchSlow, DefaultDepthCountsWhatQtoolCounts) {
    EXPECT_EQ(bench_nodes({"bench"}, true), bench_nodes({"bench"}));
}
