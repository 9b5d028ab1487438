/*
 * Runs the command-line tool as a separate process and checks its exit status and printed text.
 * qtool starts the program, last_line cuts the final line from the captured output, and
 * summary_nodes reads the node count in it, which the tests compare with fixed numbers. Status 0
 * stands for success, 1 for a suite with failed counts and 2 for arguments that cannot be used.
 * The PerftSlow tests search deeper and get ten minutes instead of one.
 */
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "e2e.h"

namespace {

ProgramResult qtool(const std::vector<std::string>& args, int timeout_ms = 60000) {
    return run_program(QTOOL_BINARY, args, ".", "", timeout_ms);
}

std::string last_line(const std::string& out) {
    std::string text = out;
    // Trailing newlines go first, or rfind would stop at the final one and the result would be
    // empty: "a\nb\n" becomes "a\nb" and gives "b".
    while (!text.empty() && text.back() == '\n')
        text.pop_back();
    return text.substr(text.rfind('\n') == std::string::npos ? 0 : text.rfind('\n') + 1);
}

// Time and speed vary from run to run, so they are matched but not captured.
const std::regex summary_line("nodes ([0-9]+) time_ms [0-9]+ nps [0-9]+");

// Returns the largest 64-bit value when the last line is no summary. A 0 would not do, since a
// mated position really has 0 nodes at depth 1.
uint64_t summary_nodes(const ProgramResult& r) {
    std::smatch m;
    // The match results point into this string, so it has to live as long as m is used.
    const std::string line = last_line(r.out);
    if (!std::regex_match(line, m, summary_line))
        return ~uint64_t(0);
    return std::stoull(m[1]);
}

TEST(Perft, DataFileToDepthThree) {
    ProgramResult r = qtool({"perft-suite", QUILLON_TEST_DATA_DIR "/perft.epd", "3"});
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    // Each depth count is one check: 396 here and 660 at depth 5 both average 132 checks a depth.
    // New lines in the data file change both totals.
    EXPECT_EQ(last_line(r.out), "396 passed, 0 failed") << r.out;
}

TEST(PerftSlow, DataFileToDepthFive) {
    ProgramResult r = qtool({"perft-suite", QUILLON_TEST_DATA_DIR "/perft.epd", "5"}, 600000);
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_EQ(last_line(r.out), "660 passed, 0 failed") << r.out;
}

TEST(PerftSlow, StartPositionDepthSix) {
    // Without a position argument the tool counts from the start position.
    ProgramResult r = qtool({"perft", "6"}, 600000);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(summary_nodes(r), 119060324u) << r.out;
}

struct PerftCase {
    // The command comes first, so args[1] in the failure message is the depth.
    std::vector<std::string> args;
    uint64_t nodes;
};

// Depth 0 counts the position itself as one node. The last case is a mate, which has no legal
// move, so 0 nodes with status 0 is a valid answer there.
TEST(Perft, CountsAndSummaryLine) {
    const std::vector<PerftCase> cases = {
        {{"perft", "0"}, 1},
        {{"perft", "1"}, 20},
        {{"perft", "3"}, 8902},
        // The FEN may come as one argument or as separate words.
        {{"perft", "2", "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq -"}, 2039},
        {{"perft", "3", "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R", "w", "KQkq",
          "-"},
         97862},
        {{"perft", "1", "rnb1kbnr/pppp1ppp/8/4p3/6Pq/5P2/PPPPP2P/RNBQKBNR w KQkq -"}, 0},
    };
    for (const PerftCase& c : cases) {
        ProgramResult r = qtool(c.args);
        EXPECT_EQ(r.status, 0) << c.args[1] << r.err;
        EXPECT_EQ(summary_nodes(r), c.nodes) << r.out;
    }
}

TEST(Perft, DivideListsEveryRootMove) {
    ProgramResult r =
        qtool({"divide", "2", "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq -"});
    ASSERT_EQ(r.status, 0) << r.err;
    // The optional letter is the promotion piece. Lines of another form, such as the summary, fail
    // the whole-line match and are skipped.
    const std::regex move_line("([a-h][1-8][a-h][1-8][nbrq]?): ([0-9]+)");
    std::vector<std::string> moves;
    uint64_t sum = 0;
    size_t start = 0;
    std::string castle_line;
    while (start < r.out.size()) {
        size_t end = r.out.find('\n', start);
        const std::string line = r.out.substr(start, end - start);
        // A last line without a newline makes find return npos; substr then takes the rest, and
        // start moves to the end to finish the loop.
        start = end == std::string::npos ? r.out.size() : end + 1;
        std::smatch m;
        if (std::regex_match(line, m, move_line)) {
            moves.push_back(m[1]);
            sum += std::stoull(m[2]);
            if (m[1] == "e1g1")
                castle_line = line;
        }
    }
    EXPECT_EQ(moves.size(), 48u);
    // The counts of the single root moves have to add up to what perft gives at the same depth.
    EXPECT_EQ(sum, 2039u);
    EXPECT_EQ(summary_nodes(r), 2039u);
    EXPECT_EQ(castle_line, "e1g1: 43");
}

TEST(Perft, KeyLine) {
    ProgramResult r = qtool({"key"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - key abc98f6d28d98b82 "
                     "pawnkey 8a5491ba118d5635\n");
    // Only the side to move differs from the first position: the key changes, the pawn key does
    // not.
    r = qtool({"key", "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR b KQkq -"});
    EXPECT_EQ(r.out, "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR b KQkq - key 884e6314f9dd6c52 "
                     "pawnkey 8a5491ba118d5635\n");
}

TEST(Perft, SuiteReportsMismatchesAndFails) {
    const std::string dir = make_temp_dir();
    const std::string file = dir + "/suite.epd";
    write_file(file, "# comment lines and blank lines are skipped\n"
                     "\n"
                     "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1 ;D1 20 ;D2 401\r\n"
                     "4k3/8/8/8/8/8/8/4K3 w - - ;D1 5 ;D2 25 ;D7 1\n");
    // The limit of 2 leaves out D7, so four checks remain: 20, 5 and 25 agree, while 401 does not
    // match the real 400.
    ProgramResult r = qtool({"perft-suite", file, "2"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(last_line(r.out), "3 passed, 1 failed") << r.out;
    EXPECT_NE(r.out.find("expected 401 got 400"), std::string::npos) << r.out;
    // One line for the mismatch and one for the totals; checks that pass print nothing.
    EXPECT_EQ(count_of(r.out, "\n"), 2) << r.out;
    // Three lines that fail for different reasons: a count that is no number, no counts at all,
    // and a position whose side not to move is in check. Each adds one failure.
    write_file(file, "4k3/8/8/8/8/8/8/4K3 w - - ;D1 five\nno counts here\n"
                     "4k3/8/8/8/8/8/8/4RK2 w - - ;D1 16\n");
    r = qtool({"perft-suite", file});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(last_line(r.out), "0 passed, 3 failed") << r.out;
    remove_temp_dir(dir);
}

TEST(Perft, BadArgumentsGetUsage) {
    const std::vector<std::vector<std::string>> cases = {
        {},
        {"nonsense"},
        {"perft"},
        {"perft", "x"},
        {"perft", "-1"},
        {"perft", "3x"},
        {"perft", "99"},
        {"perft", "2", "not a position"},
        {"perft", "2", "8/8/8/8/8/8/8/8 w - -"},
        {"divide"},
        {"divide", "0"},
        {"perft-suite"},
        {"perft-suite", "/nonexistent/file.epd"},
        {"perft-suite", QUILLON_TEST_DATA_DIR "/perft.epd", "zero"},
        {"key", "8/8/8/8/8/8/8/K7 w - -"},
        {"perft", "2", "4k3/8/8/8/8/8/8/4RK2 w - -"}, // Black, not to move, is in check
    };
    for (const auto& args : cases) {
        // The shorter limit, with the timed_out check below, tells a command that hangs from one
        // that ends with the wrong status.
        ProgramResult r = qtool(args, 10000);
        std::string joined;
        for (const std::string& a : args)
            joined += a + " ";
        EXPECT_EQ(r.status, 2) << joined;
        EXPECT_FALSE(r.timed_out) << joined;
        EXPECT_NE(r.err.find("usage: qtool"), std::string::npos) << joined << r.err;
    }
}

} // namespace
