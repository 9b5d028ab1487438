// The threaded search through the real engine, as an interface drives it: the answer at several
// searchers, the limits, stop, ponderhit and quit reaching every searcher, and one thread's
// search left exactly as it was. make tsan runs these under ThreadSanitizer.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <random>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "tests/protocol_fixture.h"

namespace {

class ThreadsTest : public EngineConversation {
  protected:
    // uci, the searcher count and isready; the engine is then ready for a position.
    void start_uci(int threads) {
        start();
        send("uci");
        expect_line("uciok");
        send("setoption name Threads value " + std::to_string(threads));
        send("isready");
        expect_line("readyok");
    }
    // quit: the engine exits with status 0, and ThreadSanitizer (in its build) reported nothing.
    void quit_cleanly() {
        EXPECT_EQ(quit(), 0);
        EXPECT_EQ(engine.err.find("ThreadSanitizer"), std::string::npos) << engine.err;
    }
    // The lines up to and with the bestmove of the search just started.
    std::vector<std::string> search_lines(int timeout_ms = 60000) {
        std::vector<std::string> seen;
        std::string line;
        EXPECT_TRUE(read_line_starting(engine, "bestmove", line, timeout_ms, &seen));
        return seen;
    }
};

std::string score_of(const std::vector<std::string>& lines) {
    std::string last;
    for (const std::string& l : lines) {
        size_t at = l.find(" score ");
        if (l.rfind("info depth", 0) == 0 && at != std::string::npos)
            last = l.substr(at + 7, l.find(' ', l.find(' ', at + 7) + 1) - at - 7);
    }
    return last;
}

int searcher_cap(int wanted) {
    return std::min<int>(wanted, std::max(1u, std::thread::hardware_concurrency()));
}

// Threads of a running process, from the system's account of it; -1 if it cannot be read.
int threads_of(int pid) {
    const std::string status = read_file("/proc/" + std::to_string(pid) + "/status");
    const size_t at = status.find("\nThreads:");
    return at == std::string::npos ? -1 : atoi(status.c_str() + at + 9);
}

// The threads of an engine process with that many searchers from its start: ThreadSanitizer adds
// one of its own once a program has a second thread, and keeps it.
int threads_for_searchers(int searchers) {
#if defined(__SANITIZE_THREAD__)
    return searchers > 1 ? searchers + 1 : 1;
#else
    return searchers;
#endif
}

// The node count of the last info line with one before the bestmove.
long long last_info_nodes(const std::vector<std::string>& lines) {
    long long nodes = -1;
    std::smatch m;
    for (const std::string& l : lines)
        if (l.rfind("info", 0) == 0 && std::regex_search(l, m, std::regex(" nodes ([0-9]+)")))
            nodes = std::stoll(m[1]);
    return nodes;
}

} // namespace

// The mate is found and reported alike whatever the number of searchers: the first searcher
// answers, and what the helpers store never makes its line or its score wrong.
TEST_F(ThreadsTest, MateFoundAndReportedTheSameAtOneAndEightThreads) {
    struct Case {
        const char* fen;
        const char* best;
        const char* score;
    } cases[] = {
        {"r5rk/5p1p/5R2/4B3/8/8/7P/7K w - - 0 1", "f6a6", "mate 3"},
        {"2r3k1/p4p2/3Rp2p/1p2P1pK/8/1P4P1/P3Q2P/1q6 b - - 0 1", "b1g6", "mate 3"},
        {"1k5r/pP3ppp/3p2b1/1BN1n3/1Q2P3/P1B5/KP3P1P/7q w - - 1 0", "c5a6", "mate 3"},
    };
    for (int threads : {1, 8}) {
        start_uci(searcher_cap(threads));
        for (const Case& c : cases) {
            send(std::string("position fen ") + c.fen);
            send("go depth 12");
            std::vector<std::string> lines = search_lines();
            ASSERT_FALSE(lines.empty());
            EXPECT_EQ(second_word(lines.back()), c.best) << threads << " " << c.fen;
            EXPECT_EQ(score_of(lines), c.score) << threads << " " << c.fen;
        }
        quit_cleanly();
        TearDown();
        SetUp();
    }
}

// Node and depth limits end the search at eight searchers as at one: the first searcher ends it
// and the helpers follow.
TEST_F(ThreadsTest, NodeAndDepthLimitsEndAtEightThreads) {
    start_uci(searcher_cap(8));
    const char* goes[] = {"go depth 9", "go nodes 300000", "go depth 1", "go nodes 1"};
    for (const char* go : goes) {
        send("position startpos moves e2e4 e7e5 g1f3");
        send(go);
        std::vector<std::string> lines = search_lines(30000);
        ASSERT_FALSE(lines.empty()) << go;
        EXPECT_NE(second_word(lines.back()), "") << go;
        // The helpers search past a depth limit, but the answer and its lines keep to it.
        int limit = 0;
        if (sscanf(go, "go depth %d", &limit) == 1) {
            for (const std::string& l : lines) {
                int depth = 0;
                if (sscanf(l.c_str(), "info depth %d", &depth) == 1) {
                    EXPECT_LE(depth, limit) << go << ": " << l;
                }
            }
        }
    }
    send("isready");
    expect_line("readyok");
    quit_cleanly();
}

// A node limit counts the nodes of every searcher: at eight searchers the search ends near the
// limit, not after eight times as many nodes; at one it ends where it always has.
TEST_F(ThreadsTest, NodeLimitCountsTheNodesOfEverySearcher) {
    const long long limit = 200000;
    for (int threads : {8, 1}) {
        start_uci(searcher_cap(threads));
        for (const char* moves : {"", " moves e2e4 e7e5 g1f3", " moves d2d4 g8f6 c2c4 e7e6"}) {
            send(std::string("position startpos") + moves);
            send("go nodes " + std::to_string(limit));
            const long long nodes = last_info_nodes(search_lines(30000));
            EXPECT_GE(nodes, limit) << threads << moves;
            EXPECT_LT(nodes, 2 * limit) << threads << moves;
        }
        quit_cleanly();
        TearDown();
        SetUp();
    }
}

// Stop, go and ponderhit at random moments at four searchers: every go is answered by exactly one
// bestmove, and nothing is answered twice.
TEST_F(ThreadsTest, StopGoAndPonderhitAtRandomMomentsGiveOneBestmoveEach) {
    start_uci(searcher_cap(4));
    std::mt19937 random(27);
    const int rounds = 40;
    int answered = 0;
    for (int i = 0; i < rounds; i++) {
        send("position startpos moves d2d4 d7d5 c2c4");
        const int kind = int(random() % 3);
        send(kind == 0   ? "go infinite"
             : kind == 1 ? "go ponder wtime 60000 btime 60000"
                         : "go wtime 60000 btime 60000 movestogo 40");
        std::this_thread::sleep_for(std::chrono::milliseconds(random() % 40));
        if (kind == 1 && random() % 2)
            send("ponderhit");
        if (random() % 2)
            std::this_thread::sleep_for(std::chrono::milliseconds(random() % 20));
        send("stop");
        std::vector<std::string> lines = search_lines(10000);
        ASSERT_FALSE(lines.empty()) << "round " << i;
        answered++;
    }
    // Nothing more comes: no search answered twice.
    send("isready");
    std::vector<std::string> rest;
    std::string line;
    ASSERT_TRUE(read_line_starting(engine, "readyok", line, 10000, &rest));
    EXPECT_FALSE(any_line_starts(rest, "bestmove"));
    EXPECT_EQ(answered, rounds);
    quit_cleanly();
}

// stop reaches every one of sixteen searchers at once: the answer comes within a few
// milliseconds, well before the next poll of a slow searcher would be due.
TEST_F(ThreadsTest, StopAnsweredQuicklyAtSixteenThreads) {
    start_uci(searcher_cap(16));
    long long worst = 0;
    for (int i = 0; i < 5; i++) {
        send("position startpos");
        send("go infinite");
        std::string line;
        ASSERT_TRUE(read_line_starting(engine, "info depth 6", line, 30000));
        const long long sent = monotonic_ms();
        send("stop");
        ASSERT_TRUE(read_line_starting(engine, "bestmove", line, 5000));
        worst = std::max(worst, monotonic_ms() - sent);
    }
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    EXPECT_LT(worst, 500);
#else
    EXPECT_LT(worst, 50);
#endif
    EXPECT_EQ(quit(), 0);
}

// quit in the middle of a search ends the program, every searcher with it, at once.
TEST_F(ThreadsTest, QuitInMidSearchEndsEveryThread) {
    start_uci(searcher_cap(8));
    send("position startpos");
    send("go infinite");
    std::string line;
    ASSERT_TRUE(read_line_starting(engine, "info depth 5", line, 30000));
    const long long sent = monotonic_ms();
    send("quit");
    ASSERT_TRUE(wait_for_exit(engine, 5000));
    EXPECT_LT(monotonic_ms() - sent, 2000);
    ProgramResult r = finish_session(engine, 1000);
    started = false;
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err.find("ThreadSanitizer"), std::string::npos) << r.err;
}

// Back at one searcher after several, a search is the one-searcher search exactly: the same
// lines, node counts and answer as in an engine that never had helpers (times aside).
TEST_F(ThreadsTest, OneThreadAfterSeveralSearchesExactlyAsBefore) {
    auto run = [&](bool with_helpers_first) {
        start();
        send("uci");
        expect_line("uciok");
        if (with_helpers_first) {
            send("setoption name Threads value " + std::to_string(searcher_cap(6)));
            send("position startpos");
            send("go depth 8");
            search_lines();
            send("setoption name Threads value 1");
        }
        send("setoption name Clear Hash");
        send("ucinewgame");
        send("position startpos moves e2e4 c7c5 g1f3");
        send("go depth 9");
        std::vector<std::string> lines = search_lines();
        std::string text;
        const std::regex times(" (time|nps|cpuload) [0-9]+");
        // The status line and the current-move lines come by the clock.
        for (const std::string& l : lines)
            if (l.rfind("info hashfull", 0) != 0 && l.find(" currmove ") == std::string::npos)
                text += std::regex_replace(l, times, "") + "\n";
        EXPECT_EQ(quit(), 0);
        TearDown();
        SetUp();
        return text;
    };
    const std::string plain = run(false);
    const std::string after = run(true);
    EXPECT_NE(plain.find("bestmove"), std::string::npos);
    EXPECT_EQ(after, plain);
}

// WinBoard sends "cores N" once smp=1 is announced, and the console takes it too; the searches
// that follow run on that many searchers and play as before.
TEST_F(ThreadsTest, CoresCommandSetsTheSearchersInWinboardAndAtTheConsole) {
    start();
    send("xboard");
    send("protover 2");
    expect_line("feature smp=1");
    expect_line("feature done=1");
    send("cores " + std::to_string(searcher_cap(4)));
    send("new");
    send("sd 7");
    send("go");
    expect_line("move ", 30000);
    send("cores 999999");
    send("cores 1");
    send("ping 5");
    expect_line("pong 5");
    EXPECT_EQ(quit(), 0);
    EXPECT_EQ(engine.out.find("Error"), std::string::npos) << engine.out;

    ProgramResult r = run_quillon({}, dir, "cores 3\nsd 6\ngo\n", 30000);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out.find("Unknown command"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("Best move: "), std::string::npos) << r.out;
    ProgramResult help = run_quillon({}, dir, "help\n");
    EXPECT_NE(help.out.find("\n  cores N "), std::string::npos) << help.out;
}

// A Threads change in the middle of a search ends that search, as every command does, and the
// pool changes only once every searcher has left it; the next search runs on the new count.
TEST_F(ThreadsTest, ThreadsChangeInMidSearchEndsTheSearchFirst) {
    start_uci(searcher_cap(4));
    for (int threads : {2, 6, 1}) {
        send("position startpos");
        send("go infinite");
        std::string line;
        ASSERT_TRUE(read_line_starting(engine, "info depth 4", line, 30000));
        send("setoption name Threads value " + std::to_string(searcher_cap(threads)));
        ASSERT_TRUE(read_line_starting(engine, "bestmove", line, 5000)) << threads;
        send("go depth 6");
        std::vector<std::string> lines = search_lines(30000);
        ASSERT_FALSE(lines.empty()) << threads;
    }
    send("isready");
    std::vector<std::string> rest;
    std::string line;
    ASSERT_TRUE(read_line_starting(engine, "readyok", line, 10000, &rest));
    EXPECT_FALSE(any_line_starts(rest, "bestmove"));
    quit_cleanly();
}

// The configuration's THREADS sets the searchers the engine starts with, in the protocols and for
// the test-suite runner, which has no command of its own for it; a protocol's count still changes
// it. A count the machine cannot run, or no count at all, is refused with a warning and the
// engine starts on one searcher.
TEST_F(ThreadsTest, ConfigurationThreadsKeySetsTheSearchersAtStartUp) {
    const int most = searcher_cap(1 << 20);
    const int four = searcher_cap(4);
    const std::string refused = " for THREADS, ignored";
    struct Case {
        std::string value;
        int threads;
        std::string warning; // "" none
    } cases[] = {
        {"1", 1, ""},
        {std::to_string(four), four, ""},
        {std::to_string(most), most, ""},
        {"0", 1, "Warning: 0 is not a count from 1 to " + std::to_string(most) + refused},
        {std::to_string(most + 1), 1,
         "Warning: " + std::to_string(most + 1) + " is not a count from 1 to " +
             std::to_string(most) + refused},
        {"four", 1, "Warning: four is not a count from 1 to " + std::to_string(most) + refused},
        {"-3", 1, "Warning: -3 is not a count from 1 to " + std::to_string(most) + refused},
    };
    // WAC.001 is a mate in two; avoiding f3 is never proved early and takes the whole second, in
    // which the runner's threads are counted.
    const std::string suite = dir + "/suite.epd";
#if defined(__SANITIZE_THREAD__)
    // ThreadSanitizer makes every searcher many times slower, and at the machine's every thread
    // their sum grows no further than at four: the first searcher needs longer for the mate.
    const std::string seconds = "4";
#else
    const std::string seconds = "1";
#endif
    write_file(suite,
               "2rr3k/pp3pp1/1nnqbN1p/3pN3/2pP4/2P3Q1/PPB4P/R4RK1 w - - bm Qg6; id "
               "\"WAC.001\";\n"
               "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - am f3; id \"avoid.f3\";\n");
    for (const Case& c : cases) {
        write_file(dir + "/quillon.cfg", "HASH 16M\nTHREADS " + c.value + "\nRESIGN 650\n");
        Session run{};
        ASSERT_TRUE(start_session(run, "/usr/bin/env",
                                  {"TMPDIR=" + dir, QUILLON_BINARY, "-T", suite, "-t", seconds},
                                  dir));
        EXPECT_TRUE(read_until(run, "Testing: avoid.f3", 30000)) << run.out;
        const int running = threads_of(run.pid);
        ProgramResult r = finish_session(run, 30000);
        EXPECT_EQ(r.status, 0) << c.value;
        EXPECT_EQ(running, threads_for_searchers(c.threads)) << c.value;
        EXPECT_NE(r.out.find("Best move: Qg6 (#02)  Solved (1/1)\n"), std::string::npos)
            << c.value << "\n"
            << r.out;
        EXPECT_TRUE(std::regex_search(
            r.out, std::regex("\nTime: \\d+\\.\\d\\d, Average: \\d+\\.\\d\\d, Nodes: [1-9]\\d*, "
                              "nps: \\d+\nSummary: 2/2\n")))
            << r.out;
        EXPECT_EQ(r.out.find("unknown symbol"), std::string::npos) << r.out;
        if (c.warning.empty())
            EXPECT_EQ(r.out.find("Warning"), std::string::npos) << r.out;
        else
            EXPECT_NE(r.out.find(c.warning + "\n"), std::string::npos) << r.out;
        EXPECT_EQ(r.err.find("ThreadSanitizer"), std::string::npos) << r.err;
    }

    // In UCI the engine starts with the configured searchers, and "Threads" changes them.
    write_file(dir + "/quillon.cfg", "THREADS " + std::to_string(four) + "\n");
    start();
    send("uci");
    expect_line("uciok");
    send("isready");
    expect_line("readyok");
    const int with_four = threads_of(engine.pid);
    EXPECT_EQ(with_four, threads_for_searchers(four));
    send("position startpos moves e2e4");
    send("go depth 6");
    ASSERT_FALSE(search_lines().empty());
    send("setoption name Threads value 1");
    send("isready");
    expect_line("readyok");
    EXPECT_EQ(with_four - threads_of(engine.pid), four - 1);
    quit_cleanly();
}
