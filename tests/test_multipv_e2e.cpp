// The multi-line analysis as interfaces and people ask for it: the UCI option "MultiPV", the
// console's "best N" and the command line's -N.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "tests/protocol_fixture.h"

namespace {

using MultiPvSession = EngineConversation;

const char* const KIWIPETE = "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq -";

// The word after key in a line ("pv" gives the first move of the line), "" when there is none.
std::string word_after(const std::string& line, const std::string& key) {
    std::istringstream words(line);
    std::string w;
    while (words >> w)
        if (w == key && words >> w)
            return w;
    return "";
}

bool starts_with(const std::string& line, const std::string& prefix) {
    return line.compare(0, prefix.size(), prefix) == 0;
}

// The lines of the text that start with prefix.
std::vector<std::string> lines_starting(const std::string& text, const std::string& prefix) {
    std::vector<std::string> found;
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line))
        if (starts_with(line, prefix))
            found.push_back(line);
    return found;
}

// Rows of the last table in console output: between its separator and its "=" line.
int last_table_rows(const std::string& text) {
    const size_t end = text.rfind("\n  ====");
    const size_t start = text.rfind("\n  ----", end);
    if (end == std::string::npos || start == std::string::npos)
        return -1;
    int rows = 0;
    for (size_t at = text.find('\n', start + 1); at < end; at = text.find('\n', at + 1))
        rows++;
    return rows;
}

// The node count of the last summary line, "Time: ..., nodes N, nps ...".
std::string summary_nodes(const std::string& text) {
    const size_t at = text.rfind("Time: ");
    if (at == std::string::npos)
        return "";
    const size_t from = text.find("nodes ", at);
    const size_t to = text.find(',', from);
    return from == std::string::npos ? "" : text.substr(from + 6, to - from - 6);
}

TEST_F(MultiPvSession, UciGoInfiniteWithThreeLinesEndsWithOneBestMove) {
    start();
    send("uci");
    send("setoption name MultiPV value 3");
    send("position startpos moves e2e4");
    send("go infinite");
    std::vector<std::string> seen;
    std::string line;
    ASSERT_TRUE(read_line_starting(engine, "info multipv 3 depth 4 ", line, 60000, &seen))
        << engine.out;
    send("stop");
    ASSERT_TRUE(read_line_starting(engine, "bestmove", line, 10000, &seen)) << engine.out;
    const std::string best = line;
    send("isready");
    expect_line("readyok");
    EXPECT_EQ(count_of(engine.out, "bestmove"), 1) << engine.out;
    // An analysis names no expected reply.
    EXPECT_EQ(word_after(best, "ponder"), "") << best;

    // The answer is the first move of the best line last shown.
    std::string last_first;
    for (const std::string& l : seen) {
        if (!starts_with(l, "info multipv "))
            continue;
        EXPECT_EQ(word_after(l, "score"), "cp") << l;
        ASSERT_FALSE(word_after(l, "pv").empty()) << l;
        if (starts_with(l, "info multipv 1 "))
            last_first = word_after(l, "pv");
    }
    EXPECT_EQ(second_word(best), last_first) << engine.out;
    // Each table of the second iteration shows up to three different first moves.
    std::vector<std::string> firsts;
    for (const std::string& l : seen)
        if (starts_with(l, "info multipv ") && word_after(l, "depth") == "2")
            firsts.push_back(word_after(l, "pv"));
    ASSERT_GE(firsts.size(), 3u);
    const size_t n = firsts.size();
    EXPECT_NE(firsts[n - 1], firsts[n - 2]);
    EXPECT_NE(firsts[n - 1], firsts[n - 3]);
    EXPECT_NE(firsts[n - 2], firsts[n - 3]);
    EXPECT_EQ(quit(), 0);
}

TEST_F(MultiPvSession, UciMultiPvValuesAreHeldToOneToTwenty) {
    struct Case {
        const char* value;
        int lines; // the most "info multipv" lines of one table; 0: the ordinary search
    } cases[] = {{"1", 0}, {"0", 0}, {"-7", 0}, {"abc", 0}, {"2", 2}, {"25", 20}};
    start();
    send("uci");
    for (const Case& c : cases) {
        send(std::string("setoption name MultiPV value ") + c.value);
        send(std::string("position fen ") + KIWIPETE);
        send("go depth 2");
        std::vector<std::string> seen;
        std::string best;
        ASSERT_TRUE(read_line_starting(engine, "bestmove", best, 30000, &seen)) << c.value;
        int most = 0;
        for (const std::string& l : seen)
            if (starts_with(l, "info multipv ")) {
                const int index = std::stoi(word_after(l, "multipv"));
                most = index > most ? index : most;
            }
        EXPECT_EQ(most, c.lines) << c.value;
        // The ordinary search names the expected reply; the analysis leaves one move.
        EXPECT_EQ(word_after(best, "ponder").empty(), c.lines > 0) << c.value << ": " << best;
    }
    EXPECT_EQ(quit(), 0);
}

TEST_F(MultiPvSession, ConsoleBestAnalysesAtOnceAndBestOneIsTheOrdinarySearch) {
    start();
    send("sd 4");
    send("best 1");
    ASSERT_TRUE(read_until(engine, "\nTime: ", 60000)) << engine.out;
    ASSERT_TRUE(read_until(engine, "quillon: ", 10000)) << engine.out;
    const std::string one = engine.out;
    EXPECT_TRUE(lines_starting(one, "  ====").empty()) << one;
    EXPECT_TRUE(lines_starting(one, "  ----").empty()) << one;

    send("best 3");
    ASSERT_TRUE(read_until(engine, "\nTime: ", 60000)) << engine.out;
    ASSERT_TRUE(read_until(engine, "quillon: ", 10000)) << engine.out;
    const std::string three = engine.out.substr(one.size());
    // Tables from the second iteration on, each ending with its "=" line.
    EXPECT_EQ(lines_starting(three, "  ====").size(), 3u) << three;
    EXPECT_EQ(last_table_rows(three), 3) << three;
    EXPECT_TRUE(lines_starting(three, "   1/").empty()) << three;
    EXPECT_EQ(quit(), 0);

    // The ordinary analysis of the same board to the same depth from an empty table visits the
    // same nodes as "best 1".
    Session s{};
    ASSERT_TRUE(start_engine(s, {"-a", "-m", "4"}, dir));
    ASSERT_TRUE(read_until(s, "\nTime: ", 60000)) << s.out;
    ASSERT_TRUE(read_until(s, "quillon: ", 10000)) << s.out;
    EXPECT_FALSE(summary_nodes(one).empty()) << one;
    EXPECT_EQ(summary_nodes(s.out), summary_nodes(one)) << s.out;
    send_line(s, "quit");
    finish_session(s, 5000);
}

TEST_F(MultiPvSession, TheLineThatStopsBestIsCarriedOut) {
    start();
    send("st 600");
    send("sd 40");
    send("best 3");
    ASSERT_TRUE(read_until(engine, "  ====", 60000)) << engine.out;
    send("sd 2");
    // The line stops the analysis and is then carried out like any other.
    ASSERT_TRUE(read_until(engine, "{sd 2}", 10000)) << engine.out;
    ASSERT_TRUE(read_until(engine, "\nTime: ", 10000)) << engine.out;
    ASSERT_TRUE(read_until(engine, "[sd 2]", 10000)) << engine.out;
    EXPECT_EQ(quit(), 0);
}

TEST_F(MultiPvSession, CommandLineNStartsTheAnalysisOfNLines) {
    struct Case {
        std::vector<std::string> args;
        size_t tables;
        int rows;
    } cases[] = {
        {{"-N", "3", "-m", "3"}, 2, 3},
        {{"-N", "50", "-m", "2", "-b", KIWIPETE}, 1, 20},
    };
    for (const Case& c : cases) {
        Session s{};
        ASSERT_TRUE(start_engine(s, c.args, dir));
        ASSERT_TRUE(read_until(s, "\nTime: ", 60000)) << s.out;
        ASSERT_TRUE(read_until(s, "quillon: ", 10000)) << s.out;
        EXPECT_EQ(lines_starting(s.out, "  ====").size(), c.tables) << s.out;
        EXPECT_EQ(last_table_rows(s.out), c.rows) << s.out;
        send_line(s, "quit");
        EXPECT_EQ(finish_session(s, 5000).status, 0);
    }
}

} // namespace

namespace {

// The node total of a bench run, "" when the run printed none.
std::string bench_total(const ProgramResult& r) {
    const size_t at = r.out.rfind("\nnodes ");
    if (at == std::string::npos)
        return "";
    return r.out.substr(at + 7, r.out.find(' ', at + 7) - at - 7);
}

// The bench takes a number of lines, for comparing the analysis's cost with the ordinary search.
TEST(MultiPvBench, BenchTakesANumberOfLines) {
    struct Case {
        std::vector<std::string> args;
        int status;
    } cases[] = {
        {{"bench", "2", "--multipv", "3"}, 0},      {{"bench", "2", "--multipv", "0"}, 2},
        {{"bench", "2", "--multipv", "21"}, 2},     {{"bench", "2", "--multipv"}, 2},
        {{"bench", "2", "3", "--multipv", "2"}, 2},
    };
    const std::string dir = make_temp_dir();
    for (const Case& c : cases) {
        const ProgramResult r = run_program(QTOOL_BINARY, c.args, dir, "", 600000);
        EXPECT_EQ(r.status, c.status) << c.args.back() << "\n" << r.out << r.err;
        if (c.status == 0) {
            EXPECT_EQ(count_of(r.out, "position "), 46) << r.out;
            EXPECT_FALSE(bench_total(r).empty()) << r.out;
        }
    }
    // Three lines are another search than one.
    const ProgramResult one = run_program(QTOOL_BINARY, {"bench", "2"}, dir, "", 600000);
    const ProgramResult three =
        run_program(QTOOL_BINARY, {"bench", "2", "--multipv", "3"}, dir, "", 600000);
    EXPECT_NE(bench_total(one), bench_total(three));
    remove_temp_dir(dir);
}

} // namespace
