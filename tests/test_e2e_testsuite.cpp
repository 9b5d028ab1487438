// quillon -T: EPD test suites run by the real binary, with its results and failures files in
// the temporary folder the environment names.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <regex>
#include <string>
#include <vector>

#include "tests/e2e.h"

static const std::string SUITE = QUILLON_TEST_DATA_DIR "/testsuite.epd";
static const char* const CAPTURE_FEN = "4k3/8/8/3q4/8/2N2B2/P6P/4K3 w - -";

// Each test runs in a folder of its own, which is also the engine's temporary folder.
class TestSuiteRun : public ::testing::Test {
  protected:
    void SetUp() override {
        dir = make_temp_dir();
        ASSERT_FALSE(dir.empty());
    }
    void TearDown() override { remove_temp_dir(dir); }
    ProgramResult run(const std::vector<std::string>& args, const std::string& tmpdir = "",
                      int timeout_ms = 60000) {
        std::vector<std::string> env_args = {"TMPDIR=" + (tmpdir.empty() ? dir : tmpdir),
                                             QUILLON_BINARY};
        env_args.insert(env_args.end(), args.begin(), args.end());
        ProgramResult r = run_program("/usr/bin/env", env_args, dir, "", timeout_ms);
        EXPECT_FALSE(r.timed_out);
        return r;
    }
    std::string suite_file(const std::string& name, const std::string& text) {
        write_file(dir + "/" + name, text);
        return dir + "/" + name;
    }
    std::string dir;
};

// The run's elapsed time from its "Time: ..., Average: ..." line, in centiseconds; -1 if absent.
static int run_time(const std::string& out) {
    std::smatch m;
    if (!std::regex_search(out, m, std::regex("\nTime: (\\d+)\\.(\\d\\d), Average: ")))
        return -1;
    return std::stoi(m[1]) * 100 + std::stoi(m[2]);
}

TEST_F(TestSuiteRun, ReportsEveryPositionAndTheTotals) {
    ProgramResult r = run({"-T", SUITE, "-t", "1"});
    EXPECT_EQ(r.status, 0) << r.err;
    const std::string& out = r.out;
    EXPECT_NE(out.find("Testing " + SUITE + ", 1 seconds, extra ply 3\n"), std::string::npos);
    EXPECT_NE(out.find("Results to " + dir + "/quillon.test, failed positions to " + dir +
                       "/failed.epd\n"),
              std::string::npos);
    // The "*" line is no position: four are tested, in their order.
    EXPECT_EQ(count_of(out, "Testing: "), 4);
    EXPECT_EQ(out.find("Skipping"), std::string::npos) << out;
    const char* const expected[] = {
        "Testing: WAC.001   Solution: Qg6\n",
        "Best move: Qg6 (#02)  Solved (1/1)\n",
        "Testing: two.solutions   Solution: Nxd5 Bxd5\n",
        "Solved (2/2)\n",
        "Testing: avoid.f3   Avoid: f3\n",
        "Solved (3/3)\n",
        "Testing: avoid.capture   Avoid: Nxd5 Bxd5\n",
        "Not solved (3/4)\n",
        "Summary: 3/4\n",
    };
    size_t at = 0;
    for (const char* text : expected) {
        size_t found = out.find(text, at);
        ASSERT_NE(found, std::string::npos) << text << " after offset " << at << " in\n" << out;
        at = found + strlen(text);
    }
    EXPECT_TRUE(std::regex_search(
        out, std::regex("\nBest move: (Nxd5|Bxd5) \\(\\d+\\.\\d\\d\\)  Solved \\(2/2\\)\n")));
    EXPECT_TRUE(std::regex_search(
        out, std::regex("\nTime: \\d+\\.\\d\\d, Average: \\d+\\.\\d\\d, Nodes: [1-9]\\d*, nps: "
                        "\\d+\nSummary: 3/4\n")));
    // Avoiding a move is never proved early: both avoid positions take their whole second.
    EXPECT_GE(run_time(out), 200);

    const std::string results = read_file(dir + "/quillon.test");
    EXPECT_TRUE(std::regex_match(
        results,
        std::regex("Testing " + SUITE +
                   " \\(1 seconds\\)\n"
                   " WAC\\.001: \\d+ nodes \\d+\\.\\d\\d Qg6 Solved\n"
                   " two\\.solutions: \\d+ nodes \\d+\\.\\d\\d (Nxd5|Bxd5) Solved\n"
                   " avoid\\.f3: \\d+ nodes \\d+\\.\\d\\d [^ ]+ Solved\n"
                   " avoid\\.capture: \\d+ nodes [1-9]\\d*\\.\\d\\d (Nxd5|Bxd5) Failed\n")))
        << results;
    EXPECT_EQ(read_file(dir + "/failed.epd"),
              std::string(CAPTURE_FEN) + " am Nxd5 Bxd5; id avoid.capture;\n");

    // The results file grows with every run; the failures file holds the last run's failures.
    run({"-T", suite_file("one.epd", std::string(CAPTURE_FEN) + " bm Nxd5 Bxd5;\n"), "-t", "1"});
    EXPECT_EQ(count_of(read_file(dir + "/quillon.test"), "Testing "), 2);
    EXPECT_EQ(read_file(dir + "/failed.epd"), "");
}

// Either listed move solves the position: of the two captures the engine plays one, so the pair
// is solved and exactly one of them alone is.
TEST_F(TestSuiteRun, EitherOfTwoSolutionsSolves) {
    const std::string fen = CAPTURE_FEN;
    int solved_alone = 0;
    for (const char* move : {"Nxd5", "Bxd5"}) {
        ProgramResult r =
            run({"-T", suite_file("one.epd", fen + " bm " + move + ";\n"), "-t", "1"});
        solved_alone += count_of(r.out, "Summary: 1/1\n");
        EXPECT_EQ(count_of(r.out, "Summary: 1/1\n") + count_of(r.out, "Summary: 0/1\n"), 1)
            << r.out;
    }
    EXPECT_EQ(solved_alone, 1);
    ProgramResult both = run({"-T", suite_file("two.epd", fen + " bm Nxd5 Bxd5;\n"), "-t", "1"});
    EXPECT_NE(both.out.find("Summary: 1/1\n"), std::string::npos);
}

// A solution that stays the best move for -p iterations ends the search long before its time;
// a streak longer than the search can reach leaves it the whole time.
TEST_F(TestSuiteRun, SolutionStreakStopsTheSearchEarly) {
    const std::string suite = suite_file(
        "streak.epd",
        "2rr3k/pp3pp1/1nnqbN1p/3pN3/2pP4/2P3Q1/PPB4P/R4RK1 w - - bm Qg6; id \"WAC.001\";\n" +
            std::string(CAPTURE_FEN) + " bm Nxd5 Bxd5; id capture;\n");
    ProgramResult fast = run({"-T", suite, "-t", "60", "-p", "3"}, "", 100000);
    EXPECT_NE(fast.out.find("Summary: 2/2\n"), std::string::npos) << fast.out;
    const int fast_time = run_time(fast.out);
    EXPECT_GE(fast_time, 0);
    EXPECT_LT(fast_time, 3000) << "the two positions had 60 seconds each";
    // The capture is no mate: only the streak can have ended its search.
    EXPECT_TRUE(std::regex_search(
        fast.out, std::regex("\nBest move: (Nxd5|Bxd5) \\(\\d+\\.\\d\\d\\)  Solved")));

    const std::string capture =
        suite_file("capture.epd", std::string(CAPTURE_FEN) + " bm Nxd5 Bxd5;\n");
    ProgramResult slow = run({"-T", capture, "-t", "1", "-p", "1000"});
    EXPECT_NE(slow.out.find("Summary: 1/1\n"), std::string::npos) << slow.out;
    EXPECT_GE(run_time(slow.out), 100);
}

TEST_F(TestSuiteRun, FileWithoutPositionsPrintsNoTotals) {
    const std::string suite = suite_file("empty.epd", "* nothing here\n# a comment line\n\n");
    ProgramResult r = run({"-T", suite, "-t", "1"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("Skipping test 1: no bm or am operation\n"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("Time:"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("Summary:"), std::string::npos) << r.out;
    EXPECT_EQ(read_file(dir + "/quillon.test"), "Testing " + suite + " (1 seconds)\n");
}

// Lines no search can start from are reported and counted as not solved; lines the runner cannot
// take are reported and skipped; a long line stays one position. The run goes on to the end.
TEST_F(TestSuiteRun, UntestableLinesAreReportedAndTheRunGoesOn) {
    std::string many = " bm";
    for (int i = 0; i < 21; i++)
        many += " Nf3";
    const std::string start = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -";
    const std::string mated = "7k/6Q1/6K1/8/8/8/8/8 b - - bm Kg8; id mated;";
    const std::string refused = "4k3/8/8/8/8/8/4r3/4K3 b - - bm Kd8; id refused;";
    const std::string malformed = "4k3/8/8/8/8/8/8/4K3 x - - bm Kd2; id malformed;";
    const std::string long_line = std::string(CAPTURE_FEN) + " bm Nxd5 Bxd5; id long; c0 \"" +
                                  std::string(300, 'x') + " bm e4; id second\";";
    const std::string suite =
        suite_file("odd.epd", mated + "\n" + refused + "\n" + malformed + "\n" + start + many +
                                  "; id many;\n" + start + " bm Nf3abcdefghijklmnopq; id word;\n" +
                                  start + " id none;\n" + long_line + "\n");
    ProgramResult r = run({"-T", suite, "-t", "1"});
    EXPECT_EQ(r.status, 0) << r.err;
    const std::string& out = r.out;
    EXPECT_NE(out.find("Testing: mated   no legal move  Not solved (0/1)\n"), std::string::npos)
        << out;
    EXPECT_NE(out.find("Illegal position"), std::string::npos);
    EXPECT_NE(out.find("Testing: refused   position refused  Not solved (0/2)\n"),
              std::string::npos);
    EXPECT_NE(out.find("Bad epd format: " + malformed + "\n"), std::string::npos) << out;
    EXPECT_NE(out.find("Testing: malformed   position refused  Not solved (0/3)\n"),
              std::string::npos);
    EXPECT_NE(out.find("Skipping many: more than 20 solution moves\n"), std::string::npos);
    EXPECT_NE(out.find("Skipping word: a solution word longer than 19 characters\n"),
              std::string::npos);
    EXPECT_NE(out.find("Skipping none: no bm or am operation\n"), std::string::npos);
    EXPECT_NE(out.find("Testing: long   Solution: Nxd5 Bxd5\n"), std::string::npos);
    EXPECT_EQ(count_of(out, "Testing: "), 4);
    EXPECT_NE(out.find("Summary: 1/4\n"), std::string::npos) << out;
    EXPECT_EQ(read_file(dir + "/failed.epd"), mated + "\n" + refused + "\n" + malformed + "\n");
    const std::string results = read_file(dir + "/quillon.test");
    EXPECT_NE(results.find(" mated: no legal move Failed\n"), std::string::npos) << results;
    EXPECT_NE(results.find(" refused: position refused Failed\n"), std::string::npos);
    EXPECT_NE(results.find(" malformed: position refused Failed\n"), std::string::npos);
}

TEST_F(TestSuiteRun, SolutionThatIsNoMoveEndsTheProgram) {
    const std::string suite = suite_file(
        "bad.epd", "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - bm Zz9; id bad;\n" +
                       std::string(CAPTURE_FEN) + " bm Nxd5;\n");
    ProgramResult r = run({"-T", suite, "-t", "1"});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.out.find("Invalid move: Zz9\n"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("Testing: "), std::string::npos);
}

// Files that cannot be opened get the system's message; without the suite nothing is tested,
// without the results folder the run goes on. Either way the job did not do all its work.
TEST_F(TestSuiteRun, UnopenableFilesAreReported) {
    ProgramResult missing = run({"-T", dir + "/missing.epd", "-t", "1"});
    EXPECT_EQ(missing.status, 1);
    EXPECT_NE(missing.err.find(dir + "/missing.epd: No such file or directory\n"),
              std::string::npos)
        << missing.err;
    EXPECT_EQ(missing.out.find("Testing: "), std::string::npos);

    ProgramResult folder = run({"-T", dir, "-t", "1"});
    EXPECT_EQ(folder.status, 1);
    EXPECT_NE(folder.err.find(dir + ": Is a directory\n"), std::string::npos) << folder.err;

    const std::string gone = dir + "/no/such/folder";
    const std::string suite = suite_file("one.epd", std::string(CAPTURE_FEN) + " bm Nxd5 Bxd5;\n");
    ProgramResult r = run({"-T", suite, "-t", "1"}, gone);
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find(gone + "/quillon.test: No such file or directory\n"), std::string::npos)
        << r.err;
    EXPECT_NE(r.err.find(gone + "/failed.epd: No such file or directory\n"), std::string::npos);
    EXPECT_NE(r.out.find("Summary: 1/1\n"), std::string::npos) << r.out;

    ProgramResult good = run({"-T", suite, "-t", "1"});
    EXPECT_EQ(good.status, 0) << good.err;
}

// Whatever stands under the report files' names in the shared folder is not written through: a
// symbolic link (even one to nothing), a second name of another file, a named pipe, another
// user's file. Each is named as not used, the run goes on, and it ends with status 1.
TEST_F(TestSuiteRun, PlantedReportFilesAreLeftAlone) {
    const std::string suite = suite_file("one.epd", std::string(CAPTURE_FEN) + " bm Nxd5 Bxd5;\n");
    const std::string victim = dir + "/victim.txt";
    struct Case {
        const char* name;
        const char* why;
        std::function<void(const std::string&)> plant;
    };
    const Case cases[] = {
        {"symbolic link", "it is a symbolic link",
         [&](const std::string& path) { ASSERT_EQ(symlink(victim.c_str(), path.c_str()), 0); }},
        {"dangling link", "it is a symbolic link",
         [&](const std::string& path) {
             ASSERT_EQ(symlink((dir + "/nothing").c_str(), path.c_str()), 0);
         }},
        {"hard link", "it has another name (a hard link)",
         [&](const std::string& path) { ASSERT_EQ(link(victim.c_str(), path.c_str()), 0); }},
        {"named pipe", "it is not a regular file",
         [&](const std::string& path) { ASSERT_EQ(mkfifo(path.c_str(), 0600), 0); }},
        {"another user's file", "it belongs to another user",
         [&](const std::string& path) {
             write_file(path, "kept\n");
             ASSERT_EQ(chown(path.c_str(), 65534, 65534), 0);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (std::string(c.name) == "another user's file" && geteuid() != 0) {
            // Only the superuser can give a file away.
            continue;
        }
        for (const char* name : {"quillon.test", "failed.epd"}) {
            const std::string path = dir + "/" + name;
            write_file(victim, "victim\n");
            std::remove(path.c_str());
            c.plant(path);
            ProgramResult r = run({"-T", suite, "-t", "1"}, "", 20000);
            EXPECT_EQ(r.status, 1) << r.err;
            EXPECT_NE(r.err.find(path + ": not used, " + c.why + "\n"), std::string::npos) << r.err;
            EXPECT_NE(r.out.find("Summary: 1/1\n"), std::string::npos) << r.out;
            EXPECT_EQ(read_file(victim), "victim\n");
            EXPECT_FALSE(std::filesystem::exists(dir + "/nothing"));
            std::remove(path.c_str());
        }
    }
}

// A second run while one is writing the report files does not write into them: it says so and
// ends with status 1, and the first run's files hold its own lines alone.
TEST_F(TestSuiteRun, SecondRunAtOnceLeavesTheFirstRunsFiles) {
    const std::string first =
        suite_file("first.epd", std::string(CAPTURE_FEN) + " am Nxd5 Bxd5; id first;\n");
    const std::string second =
        suite_file("second.epd", std::string(CAPTURE_FEN) + " am Nxd5 Bxd5; id second;\n");
    Session a;
    ASSERT_TRUE(start_session(a, "/usr/bin/env",
                              {"TMPDIR=" + dir, QUILLON_BINARY, "-T", first, "-t", "4"}, dir));
    // The first run has opened its files once it tests its position.
    ASSERT_TRUE(read_until(a, "Testing: first", 20000)) << a.out;
    ProgramResult b = run({"-T", second, "-t", "1"});
    ProgramResult ra = finish_session(a, 30000);
    EXPECT_EQ(ra.status, 0) << ra.err;
    EXPECT_EQ(b.status, 1);
    EXPECT_NE(b.err.find(dir + "/quillon.test: not used, another test run is writing it\n"),
              std::string::npos)
        << b.err;
    EXPECT_NE(b.err.find(dir + "/failed.epd: not used, another test run is writing it\n"),
              std::string::npos);
    EXPECT_NE(b.out.find("Summary: 0/1\n"), std::string::npos) << b.out;
    const std::string results = read_file(dir + "/quillon.test");
    EXPECT_TRUE(std::regex_match(results, std::regex("Testing " + first +
                                                     " \\(4 seconds\\)\n first: \\d+ nodes "
                                                     "\\d+\\.\\d\\d (Nxd5|Bxd5) Failed\n")))
        << results;
    EXPECT_EQ(read_file(dir + "/failed.epd"),
              std::string(CAPTURE_FEN) + " am Nxd5 Bxd5; id first;\n");
    // Once the first run is over, the files are free again.
    EXPECT_EQ(run({"-T", second, "-t", "1"}).status, 0);
}

// A report that cannot be written (here a file size limit of nothing) is reported with the file's
// name; the run goes on and ends with status 1.
TEST_F(TestSuiteRun, ReportThatCannotBeWrittenEndsWithStatusOne) {
    const std::string suite = suite_file("one.epd", std::string(CAPTURE_FEN) + " am Nxd5 Bxd5;\n");
    ProgramResult r = run_program("/bin/sh",
                                  {"-c",
                                   "trap '' XFSZ; ulimit -f 0; TMPDIR=\"$1\" exec \"$2\" -T "
                                   "\"$3\" -t 1",
                                   "sh", dir, QUILLON_BINARY, suite},
                                  dir, "", 20000);
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_NE(r.err.find(dir + "/quillon.test: File too large\n"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find(dir + "/failed.epd: File too large\n"), std::string::npos) << r.err;
    EXPECT_NE(r.out.find("Summary: 0/1\n"), std::string::npos) << r.out;
}

// The failures file of the last run can be run as a suite of its own: its positions are tested,
// and it holds those that failed again.
TEST_F(TestSuiteRun, FailuresFileRunsAgainAsTheSuite) {
    const std::string line = std::string(CAPTURE_FEN) + " am Nxd5 Bxd5; id again;";
    const std::string failures = suite_file("failed.epd", line + "\n");
    ProgramResult r = run({"-T", failures, "-t", "1"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("Testing: again   Avoid: Nxd5 Bxd5\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("Summary: 0/1\n"), std::string::npos);
    EXPECT_EQ(read_file(failures), line + "\n");
}
