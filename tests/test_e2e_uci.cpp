// The UCI dialect as an interface sees it: the real binary, lines in, lines out.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "driver/report.h"
#include "search/report.h"
#include "tests/protocol_fixture.h"

namespace {

using UciTest = EngineConversation;

// Sets the referee to the position of a UCI "position" line.
void referee_from_position(Referee& r, const std::string& position_line) {
    std::string rest = position_line.substr(std::string("position ").size());
    std::string moves;
    size_t at = rest.find(" moves ");
    if (at != std::string::npos) {
        moves = rest.substr(at + 7);
        rest = rest.substr(0, at);
    }
    if (rest.compare(0, 4, "fen ") == 0)
        referee_start(r, rest.substr(4).c_str());
    else
        referee_start(r);
    size_t p = 0;
    while (p < moves.size()) {
        size_t q = moves.find(' ', p);
        if (q == std::string::npos)
            q = moves.size();
        Move m = referee_find_move(r, moves.substr(p, q - p));
        ASSERT_NE(m, 0u) << moves.substr(p, q - p);
        referee_play(r, m);
        p = q + 1;
    }
}

// The best move is legal where it was asked for, and so is the ponder move after it.
void expect_legal_best_move(const std::string& position_line, const std::string& best_line) {
    Referee r;
    referee_from_position(r, position_line);
    Move m = referee_find_move(r, second_word(best_line));
    ASSERT_NE(m, 0u) << position_line << " -> " << best_line;
    referee_play(r, m);
    std::string ponder = ponder_word(best_line);
    if (!ponder.empty()) {
        EXPECT_NE(referee_find_move(r, ponder), 0u) << position_line << " -> " << best_line;
    }
}

// Ponder is announced so that interfaces send "go ponder" at all; Threads goes up to the
// machine's hardware threads.
TEST_F(UciTest, IdentificationBlockListsTheOptionsInOrder) {
    ProgramResult r = run_quillon({}, dir, "uci\n");
    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    const std::string block = "id name Quillon 2.1.0\n"
                              "id author Kestrand\n"
                              "option name Hash type spin min 1 max 2047 default 32\n"
                              "option name Threads type spin min 1 max " +
                              std::to_string(cores) +
                              " default 1\n"
                              "option name MultiPV type spin min 1 max 20 default 1\n"
                              "option name NalimovPath type string default <empty>\n"
                              "option name NalimovCache type spin min 1 max 128 default 1\n"
                              "option name SyzygyPath type string default <empty>\n"
                              "option name SyzygyProbeDepth type spin min 1 max 100 default 1\n"
                              "option name Syzygy50MoveRule type check default true\n"
                              "option name SyzygyProbeLimit type spin min 0 max 7 default 7\n"
                              "option name Clear Hash type button\n"
                              "option name OwnBook type check default true\n"
                              "option name Play level type spin min 1 max 11 default 11\n"
                              "option name Ponder type check default true\n"
                              "uciok\n";
    size_t at = r.out.find("id name");
    ASSERT_NE(at, std::string::npos) << r.out;
    EXPECT_EQ(r.out.substr(at), block);
    EXPECT_EQ(r.status, 0);
}

TEST_F(UciTest, SearchesGiveLegalBestMoves) {
    struct Case {
        const char* position;
        const char* go;
    };
    const Case cases[] = {
        {"position startpos", "go depth 3"},
        {"position startpos moves e2e4 e7e5", "go wtime 60000 btime 60000"},
        {"position startpos moves e2e4 e7e5 g1f3", "go wtime 2000 btime 2000 winc 100 binc 100"},
        {"position startpos moves d2d4", "go movetime 300"},
        {"position startpos moves e2e4", "go nodes 1000 depth 2"},
        {"position startpos moves e2e4", "go btime 3000 wtime 3000 movestogo 5"},
        {"position fen 8/P6k/8/8/8/8/8/K7 w - - 0 1", "go depth 4"},
        {"position fen r3k2r/8/8/8/8/8/8/R3K2R b KQkq - 0 1 moves e8g8", "go depth 3"},
        {"position", "go depth 1"},
    };
    start();
    send("uci");
    expect_line("uciok");
    for (const Case& c : cases) {
        send(c.position);
        send(c.go);
        std::string best = expect_line("bestmove", 10000);
        expect_legal_best_move(c.position[8] ? c.position : "position startpos", best);
    }
    EXPECT_EQ(quit(), 0);
}

TEST_F(UciTest, ClocksOfTheSideToMoveDecideTheBudget) {
    struct Case {
        const char* position;
        const char* go;
        const char* allocated;
    };
    // Sudden death takes a 25th of the clock (and three quarters of the increment, fractions of a
    // second included), a count of moves to go divides the clock; only the side to move's clock
    // counts; a fixed move time holds for its own "go" only.
    const Case cases[] = {
        {"position startpos moves e2e4 e7e5", "go wtime 60000 btime 60000", "Time allocated: 2.40"},
        {"position startpos", "go wtime 60000 winc 1000 btime 5000 binc 0", "Time allocated: 3.15"},
        {"position startpos", "go wtime 120000 btime 1000 movestogo 40", "Time allocated: 3.00"},
        {"position startpos moves e2e4", "go wtime 1000 btime 60000", "Time allocated: 2.40"},
        {"position startpos", "go movetime 1000", "Time allocated: 1.00"},
        {"position startpos", "go wtime 60000 btime 60000", "Time allocated: 2.40"},
        {"position startpos", "go wtime 10000 btime 10000 winc 100 binc 100",
         "Time allocated: 0.47"},
        {"position startpos", "go wtime 60000 btime 60000 winc 600 binc 600",
         "Time allocated: 2.85"},
    };
    start();
    send("uci");
    for (const Case& c : cases) {
        const int before = count_of(log_text(), c.allocated);
        send(c.position);
        send(c.go);
        lines_within(100);
        send("stop");
        expect_line("bestmove");
        EXPECT_EQ(count_of(log_text(), c.allocated), before + 1) << c.go << "\n" << log_text();
    }
}

TEST_F(UciTest, SearchmovesRestrictsTheRoot) {
    start();
    send("uci");
    send("position startpos");
    send("go depth 3 searchmoves a2a3");
    EXPECT_EQ(second_word(expect_line("bestmove")), "a2a3") << engine.out;
}

// With no legal move among the searchmoves the root has nothing to search; a deep analysis of it
// must still hear its stop.
TEST_F(UciTest, AnalysisOfAnEmptyRootHearsItsStop) {
    start();
    send("uci");
    send("position startpos");
    send("go depth 100000000 infinite searchmoves a1a5");
    send("stop");
    expect_line("bestmove", 10000);
    send("isready");
    expect_line("readyok");
}

TEST_F(UciTest, FinishedGamesStillGetOneBestMoveLine) {
    const char* positions[] = {
        // mated, stalemated
        "position fen rnb1kbnr/pppp1ppp/8/4p3/6Pq/5P2/PPPPP2P/RNBQKBNR w KQkq - 0 3",
        "position fen 7k/5Q2/6K1/8/8/8/8/8 b - - 0 1",
    };
    start();
    send("uci");
    for (const char* p : positions) {
        send(p);
        send("go wtime 1000 btime 1000");
        EXPECT_EQ(expect_line("bestmove"), "bestmove 0000");
    }
    // The start position for the fourth time: an interface adjudicates, the engine plays on.
    send("position startpos moves g1f3 g8f6 f3g1 f6g8 g1f3 g8f6 f3g1 f6g8 g1f3 g8f6 f3g1 f6g8");
    send("go depth 2");
    std::string best = expect_line("bestmove");
    EXPECT_NE(best, "bestmove 0000");
    send("isready");
    expect_line("readyok");
    EXPECT_EQ(count_of(engine.out, "bestmove"), 3);
}

TEST_F(UciTest, InfiniteAndPonderSearchesWaitForTheirRelease) {
    struct Case {
        const char* go;
        const char* release;
    };
    const Case cases[] = {
        {"go infinite", "stop"},
        // Searches that end by themselves at the depth limit must still wait.
        {"go depth 2 infinite", "stop"},
        {"go ponder depth 2 wtime 10000 btime 10000", "ponderhit"},
        {"go ponder wtime 10000 btime 10000 depth 2", "stop"},
    };
    start();
    send("uci");
    for (const Case& c : cases) {
        send("position startpos moves e2e4");
        send(c.go);
        std::vector<std::string> early = lines_within(700);
        EXPECT_FALSE(any_line_starts(early, "bestmove")) << c.go;
        send("isready");
        expect_line("readyok", 2000);
        EXPECT_FALSE(any_line_starts(lines_within(200), "bestmove")) << c.go;
        send(c.release);
        std::string best = expect_line("bestmove", 5000);
        expect_legal_best_move("position startpos moves e2e4", best);
        if (std::string(c.go).find("infinite") != std::string::npos) {
            EXPECT_EQ(ponder_word(best), "") << best;
        }
    }
    send("isready");
    expect_line("readyok");
    EXPECT_EQ(count_of(engine.out, "bestmove"), 4);
}

TEST_F(UciTest, IsreadyDuringASearchIsAnsweredAndTheSearchGoesOn) {
    start();
    send("uci");
    send("position startpos");
    const long long start_ms = monotonic_ms();
    send("go movetime 1500");
    lines_within(200);
    send("isready");
    std::vector<std::string> seen;
    std::string line;
    ASSERT_TRUE(read_line_starting(engine, "readyok", line, 1000, &seen));
    EXPECT_FALSE(any_line_starts(seen, "bestmove"));
    expect_line("bestmove", 5000);
    EXPECT_GE(monotonic_ms() - start_ms, 1200);
}

TEST_F(UciTest, EveryGoGetsExactlyOneBestMove) {
    const std::string position = "position startpos moves e2e4";
    start();
    send("uci");
    send(position);
    // Each time the stop arrives together with the go, before the search has begun, and the
    // engine was idle after a search that ended by itself.
    for (const char* go :
         {"go wtime 10000 btime 10000", "go infinite", "go ponder wtime 10000 btime 10000"}) {
        send("go depth 1");
        expect_legal_best_move(position, expect_line("bestmove"));
        lines_within(100);
        send_text(engine, std::string(go) + "\nstop\n");
        expect_legal_best_move(position, expect_line("bestmove"));
    }
    send("stop");
    send("ponderhit");
    send("isready");
    expect_line("readyok");
    EXPECT_EQ(count_of(engine.out, "bestmove"), 6);
    EXPECT_EQ(quit(), 0);
}

TEST_F(UciTest, ShorterStartposGameMeansANewGame) {
    const std::string cycle = " g1f3 g8f6 f3g1 f6g8";
    std::string twenty = "position startpos moves", ten, sixteen;
    for (int i = 0; i < 5; i++)
        twenty += cycle;
    ten = "position startpos moves" + cycle + cycle + " g1f3 g8f6";
    sixteen = "position startpos moves" + cycle + cycle + cycle + cycle;
    start();
    send("uci");
    send(twenty);
    send(ten);
    send("isready");
    expect_line("readyok");
    EXPECT_EQ(count_of(log_text(), "UCI New game"), 1);
    send(sixteen);
    send("isready");
    expect_line("readyok");
    EXPECT_EQ(count_of(log_text(), "UCI New game"), 1);
    // A line from another start is another game, however long it is.
    send("position fen 8/8/8/8/8/8/8/K6k w - - 0 1");
    send("isready");
    expect_line("readyok");
    EXPECT_EQ(count_of(log_text(), "UCI New game"), 2);
}

TEST_F(UciTest, OptionsAndShortLinesDoNoHarm) {
    start();
    send("uci");
    send("setoption name Hash value 16");
    send("setoption name Clear Hash");
    send("setoption name OwnBook value false");
    send("setoption name Foo value 1");
    send("setoption name Play level value 12");
    send("setoption name MultiPV value 1");
    send("setoption");
    send("setoption name");
    send("setoption name Hash");
    send("position startpos moves");
    send("go depth 2");
    expect_line("bestmove", 10000);
    // Depths past what the count of twelfths holds.
    send("go depth -2147483648");
    expect_line("bestmove", 10000);
    send("go depth 99999999999 movetime 50");
    expect_line("bestmove", 10000);
    send("stop");
    send("ponderhit");
    send("isready");
    expect_line("readyok");
    EXPECT_EQ(quit(), 0);
    const std::string log = log_text();
    EXPECT_NE(log.find("Total hash size 16M"), std::string::npos) << log;
    EXPECT_NE(log.find("Ignored: setoption name Foo value 1"), std::string::npos) << log;
    EXPECT_NE(log.find("level out of range"), std::string::npos) << log;
}

// An illegal word in a "position" line is reported to the interface and the engine goes on from
// the position up to the last legal move; a refused FEN leaves the position of the line before.
TEST_F(UciTest, IllegalMoveInPositionIsReportedAndTheEngineGoesOn) {
    struct Case {
        const char* position;
        const char* illegal;
        const char* kept; // the position searched afterwards
    };
    const Case cases[] = {
        {"position startpos moves e2e4 e2e4", "e2e4", "position startpos moves e2e4"},
        {"position startpos moves 0000", "0000", "position startpos"},
        {"position startpos moves e2e4 zz99 e7e5", "zz99", "position startpos moves e2e4"},
        {"position startpos moves e7e8q", "e7e8q", "position startpos"},
        {"position startpos moves e2e4 e7e5 e1e3", "e1e3", "position startpos moves e2e4 e7e5"},
        // A move that leaves the mover's king in check is illegal too.
        {"position startpos moves e2e4 f7f6 d1h5 a7a6", "a7a6",
         "position startpos moves e2e4 f7f6 d1h5"},
        // Words the board cannot play although their piece stands on the origin or the square is
        // empty: an empty origin, the other side's piece, a capture of an own piece, a promotion
        // letter for a knight or for a pawn short of the last rank.
        {"position startpos moves e2e4 e2e3", "e2e3", "position startpos moves e2e4"},
        {"position startpos moves e7e5", "e7e5", "position startpos"},
        {"position startpos moves g1e2", "g1e2", "position startpos"},
        {"position fen 4k3/8/8/8/8/8/8/3QK3 w - - moves e1d1", "e1d1",
         "position fen 4k3/8/8/8/8/8/8/3QK3 w - -"},
        {"position startpos moves g1f3q", "g1f3q", "position startpos"},
        // A rook taking its own pawn and a knight jump that is no knight move.
        {"position startpos moves a1a2", "a1a2", "position startpos"},
        {"position startpos moves g1g3", "g1g3", "position startpos"},
        {"position startpos moves e2e4q", "e2e4q", "position startpos"},
    };
    start();
    send("uci");
    for (const Case& c : cases) {
        send(c.position);
        EXPECT_EQ(expect_line("info string"), std::string("info string Illegal move ") + c.illegal)
            << c.position;
        send("go depth 2");
        expect_legal_best_move(c.kept, expect_line("bestmove", 10000));
    }
    send("isready");
    expect_line("readyok");
    EXPECT_EQ(quit(), 0);
    const std::string log = log_text();
    for (const Case& c : cases)
        EXPECT_NE(log.find(std::string("Illegal move ") + c.illegal), std::string::npos) << log;
}

// A FEN position no search could start from, or one that does not read, is refused with the
// reader's message as an "info string", its moves with it; the search then runs from the position
// of the line before.
TEST_F(UciTest, PositionBeyondPlayIsRefused) {
    struct Case {
        const char* fen;
        const char* message;
    };
    const Case cases[] = {
        {"4k3/8/8/8/8/8/8/4QK2 w - -", "info string Illegal position (the side not to move is in "
                                       "check): 4k3/8/8/8/8/8/8/4QK2 w - -"},
        {"4k3/8/8/8/8/8/8/8 w - -", "info string Illegal position (each side needs exactly one "
                                    "king): 4k3/8/8/8/8/8/8/8 w - -"},
        {"4k3/8/8/8/8/8/8/4K4 w - -", "info string Bad epd format: 4k3/8/8/8/8/8/8/4K4 w - -"},
        {"4k3/8/8/8/8/8/8/4K3 w X -", "info string Setboard: Bad castle info"},
        {"4k3/8/8/8/8/8/8/4K3 x - -", "info string Bad epd format: 4k3/8/8/8/8/8/8/4K3 x - -"},
        {"4k3/8/8/8/8/8/8/4K2Z w - -", "info string Bad epd format: 4k3/8/8/8/8/8/8/4K2Z w - -"},
        {"4k3/9/8/8/8/8/8/4K3 w - -", "info string Bad epd format: 4k3/9/8/8/8/8/8/4K3 w - -"},
    };
    const std::string before = "position startpos moves e2e4";
    start();
    send("uci");
    for (const Case& c : cases) {
        send(before);
        send(std::string("position fen ") + c.fen + " moves e1e2");
        EXPECT_EQ(expect_line("info string"), c.message);
        send("go depth 2");
        expect_legal_best_move(before, expect_line("bestmove", 10000));
    }
    EXPECT_EQ(quit(), 0);
    EXPECT_NE(log_text().find("Illegal position (the side not to move is in check)"),
              std::string::npos);
}

} // namespace

namespace {

using UciLimitTest = EngineConversation;

// The lines of one search up to its best-move line, which is left in best.
std::vector<std::string> search_lines(Session& engine, std::string& best, int timeout_ms) {
    std::vector<std::string> seen;
    EXPECT_TRUE(read_line_starting(engine, "bestmove", best, timeout_ms, &seen)) << engine.out;
    return seen;
}

// The deepest "info depth" of a search's lines, 0 when there is none.
int deepest_depth(const std::vector<std::string>& lines) {
    int deepest = 0;
    for (const std::string& l : lines)
        if (l.compare(0, 11, "info depth ") == 0)
            deepest = std::max(deepest, atoi(l.c_str() + 11));
    return deepest;
}

// The node count of the search summary ("info nps N nodes N ..."), -1 when it is missing.
long long summary_nodes(const std::vector<std::string>& lines) {
    for (const std::string& l : lines) {
        size_t at = l.find(" nodes ");
        if (l.compare(0, 9, "info nps ") == 0 && at != std::string::npos)
            return atoll(l.c_str() + at + 7);
    }
    return -1;
}

// A depth, node or mate limit without a clock is the search's only limit: it is searched to the
// end, however little time the last clock had, and the engine answers by itself.
TEST_F(UciLimitTest, LimitsWithoutAClockAreTheOnlyLimit) {
    struct Case {
        const char* position;
        const char* go;
        int depth;             // the deepest iteration reported must be this one
        const char* best_move; // when the answer is known
    };
    const Case cases[] = {
        {"position startpos", "go depth 9", 9, nullptr},
        {"position startpos moves e2e4", "go depth 30 depth 8", 8, nullptr},
        // A mate in n moves is looked for within 2n plies.
        {"position startpos", "go mate 1", 2, nullptr},
        {"position startpos moves d2d4", "go mate 3", 6, nullptr},
        // A mate found ends the search before the depth limit.
        {"position fen 6k1/5ppp/8/8/8/8/5PPP/3R2K1 w - - 0 1", "go mate 3", 1, "d1d8"},
    };
    start();
    send("uci");
    for (const Case& c : cases) {
        // The last clock seen was short: a timed search would end in a few hundredths.
        send("position startpos");
        send("go wtime 1000 btime 1000");
        expect_line("bestmove");
        send(c.position);
        send(c.go);
        std::string best;
        std::vector<std::string> lines = search_lines(engine, best, 120000);
        EXPECT_EQ(deepest_depth(lines), c.depth) << c.go;
        expect_legal_best_move(c.position, best);
        if (c.best_move) {
            EXPECT_EQ(second_word(best), c.best_move);
        }
    }
    // Such a search still hears its stop.
    send("position startpos");
    send("go depth 60");
    lines_within(300);
    send("stop");
    expect_line("bestmove", 10000);
}

TEST_F(UciLimitTest, NodeLimitEndsTheSearchAtItsPoll) {
    start();
    send("uci");
    for (long long limit : {20000LL, 200000LL}) {
        send("position startpos moves e2e4");
        send("go nodes " + std::to_string(limit));
        std::string best;
        std::vector<std::string> lines = search_lines(engine, best, 60000);
        expect_legal_best_move("position startpos moves e2e4", best);
        // Looked at where the search polls its input: at most one poll interval over.
        const long long nodes = summary_nodes(lines);
        EXPECT_GE(nodes, limit) << best;
        EXPECT_LE(nodes, limit + 8000) << best;
    }
    // With a clock as well, whichever comes first ends the search.
    send("position startpos");
    send("go nodes 5000 wtime 600000 btime 600000");
    std::string best;
    EXPECT_LE(summary_nodes(search_lines(engine, best, 60000)), 5000 + 8000);
}

// A fixed move time below one centisecond is the shortest fixed time, not none: on a fresh
// engine's clock of several minutes no time would mean seconds of thought.
TEST_F(UciLimitTest, ShortMoveTimesAreFixedTimes) {
    start();
    send("uci");
    for (const char* go : {"go movetime 9", "go movetime 0", "go movetime 1", "go movetime -5"}) {
        send("position startpos");
        const long long sent = monotonic_ms();
        send(go);
        expect_legal_best_move("position startpos", expect_line("bestmove", 10000));
        EXPECT_LT(monotonic_ms() - sent, 3000) << go;
    }
}

// The playing level's depth holds for every search; a "go" with "depth" can only go shallower.
TEST_F(UciLimitTest, PlayLevelLimitsTheDepthOfEverySearch) {
    struct Case {
        int level;
        const char* go;
        int depth;
    };
    const Case cases[] = {
        {1, "go movetime 300", 1}, {1, "go depth 5", 1},  {3, "go wtime 60000 btime 60000", 2},
        {3, "go depth 1", 1},      {6, "go depth 30", 6}, {11, "go depth 3", 3},
    };
    start();
    send("uci");
    for (const Case& c : cases) {
        send("setoption name Play level value " + std::to_string(c.level));
        send("position startpos moves e2e4");
        send(c.go);
        std::string best;
        std::vector<std::string> lines = search_lines(engine, best, 30000);
        EXPECT_EQ(deepest_depth(lines), c.depth) << "level " << c.level << ", " << c.go;
        expect_legal_best_move("position startpos moves e2e4", best);
    }
}

// Option names are matched without regard to case.
TEST_F(UciLimitTest, OptionNamesIgnoreCase) {
    start();
    send("uci");
    send("setoption name hash value 16");
    send("setoption name PLAY LEVEL value 3");
    send("setoption name multipv value 1");
    send("setoption name ponder value false");
    send("isready");
    expect_line("readyok");
    const std::string log = log_text();
    EXPECT_NE(log.find("Total hash size 16M"), std::string::npos) << log;
    EXPECT_NE(log.find("Level 3"), std::string::npos) << log;
    EXPECT_EQ(log.find("Ignored:"), std::string::npos) << log;
}

// The CPU load of the summary is per mille of one processor.
TEST(UciCpuLoad, PerMilleOfOneProcessor) {
    struct Case {
        double percent;
        int per_mille;
    };
    // The centisecond clocks can show more CPU time than wall time over a short search.
    const Case cases[] = {{0.0, 0},      {-4.0, 0},     {12.34, 120}, {99.9, 990},
                          {100.0, 1000}, {120.0, 1000}, {200.0, 1000}};
    for (const Case& c : cases)
        EXPECT_EQ(cpu_load_per_mille(c.percent), c.per_mille) << c.percent;
}

using UciNewGameTest = EngineConversation;

// A match runner plays every game in one process, from opening FENs, and sends "ucinewgame"
// before each. The first search of the next game must not measure itself against the score of
// the last game's final search (a mate here): it keeps to its normal budget instead of taking the
// time for a search in trouble.
TEST_F(UciNewGameTest, FirstSearchOfANewGameKeepsToItsBudget) {
    const std::vector<std::vector<std::string>> next_games = {
        {"ucinewgame", "position startpos"},
        // Without "ucinewgame": a line from another start.
        {"position fen rnbqkbnr/pppp1ppp/8/4p3/4P3/8/PPPP1PPP/RNBQKBNR w KQkq - 0 2"},
        {"position startpos moves e2e4 e7e5"},
    };
    const std::string clock = "go wtime 30000 btime 30000 winc 100 binc 100";
    for (const auto& next : next_games) {
        std::remove((dir + "/quillon.log").c_str());
        start();
        send("uci");
        send("position fen r2qkb1r/pp2nppp/3p4/2pNN1B1/2BnP3/3P4/PPP2PPP/R2bK2R w KQkq - 0 1 "
             "moves d5f6 g7f6");
        send(clock);
        std::string best;
        std::vector<std::string> first = search_lines(engine, best, 30000);
        ASSERT_TRUE(any_line_starts(first, "info depth 1 ")) << engine.out;
        ASSERT_NE(engine.out.find("score mate"), std::string::npos) << engine.out;
        for (const std::string& line : next)
            send(line);
        const long long sent = monotonic_ms();
        send(clock);
        expect_line("bestmove", 30000);
        // 3000 cs / 25 + 3/4 of 10 cs = 1.27 s; a search in trouble may take six times that.
        EXPECT_LT(monotonic_ms() - sent, 4000) << next[0];
        EXPECT_EQ(quit(), 0);
        started = false;
        EXPECT_EQ(count_of(log_text(), "Time allocated: 1.27"), 2) << log_text();
        EXPECT_EQ(count_of(log_text(), "UCI New game"), 1) << next[0];
    }
}

} // namespace

namespace {

using UciMemoryTest = EngineConversation;

// The engine under an address-space limit of about 600 MB, through the shell as a match runner
// might start it.
ProgramResult run_limited_quillon(const std::string& dir, const std::string& arguments,
                                  const std::string& input) {
    const std::string command =
        "ulimit -v 600000 && exec '" + std::string(QUILLON_BINARY) + "' " + arguments;
    return run_program("/bin/sh", {"-c", command}, dir, input, 30000);
}

// A "Hash" the memory cannot hold is refused and the table in use stays; the engine plays on.
// Only the allocation at start-up, with nothing to fall back on, is fatal.
TEST_F(UciMemoryTest, HashBeyondTheMemoryKeepsTheTable) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "AddressSanitizer reserves more address space than the limit allows";
#endif
    ProgramResult r = run_limited_quillon(dir, "-l quillon.log",
                                          "uci\nsetoption name Hash value 1024\nisready\n"
                                          "position startpos moves e2e4\ngo depth 4\n");
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_NE(r.out.find("info string Out of memory for Hash 1024, the table keeps 32M\n"),
              std::string::npos)
        << r.out;
    size_t at = r.out.find("bestmove ");
    ASSERT_NE(at, std::string::npos) << r.out;
    expect_legal_best_move("position startpos moves e2e4",
                           r.out.substr(at, r.out.find('\n', at) - at));
    EXPECT_NE(read_file(dir + "/quillon.log").find("Out of memory for Hash 1024"),
              std::string::npos);

    // A size that fits is taken.
    r = run_limited_quillon(dir, "", "uci\nsetoption name Hash value 64\nisready\n");
    EXPECT_EQ(r.out.find("Out of memory"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("readyok"), std::string::npos) << r.out;

    r = run_limited_quillon(dir, "-h 1500M", "uci\nisready\n");
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.out.find("malloc: ran out of memory"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("readyok"), std::string::npos) << r.out;
}

using UciLongGameTest = EngineConversation;

// A game longer than the board's stacks: every move of the line is played, so the engine answers
// for the side the line leaves to move, and an illegal move at its end is still noticed.
TEST_F(UciLongGameTest, EveryMoveOfALongLineIsPlayed) {
    std::string cycle_line = "position startpos moves";
    for (int i = 0; i < 250; i++)
        cycle_line += " g1f3 g8f6 f3g1 f6g8";
    // 1000 reversible plies, then a pawn move: Black to move with a fresh fifty-move count.
    const std::string black_to_move = cycle_line + " e2e4";
    start();
    send("uci");
    send(black_to_move);
    send("go depth 3");
    expect_legal_best_move(black_to_move, expect_line("bestmove", 30000));

    send(black_to_move + " e2e4");
    EXPECT_EQ(expect_line("info string"), "info string Illegal move e2e4");
    send("go depth 3");
    expect_legal_best_move(black_to_move, expect_line("bestmove", 30000));

    // 1040 reversible plies: the fifty-move rule has long decided the game, and the interface
    // adjudicates it. The engine still plays a legal move for White; every knight move keeps the
    // count running and scores the draw, only a pawn move starts a new count.
    std::string drawn = cycle_line;
    for (int i = 0; i < 10; i++)
        drawn += " g1f3 g8f6 f3g1 f6g8";
    send(drawn);
    send("go depth 4");
    std::string best;
    expect_legal_best_move(drawn, best = expect_line("bestmove", 30000));
    send("go depth 4 searchmoves g1f3 b1c3");
    std::vector<std::string> seen;
    ASSERT_TRUE(read_line_starting(engine, "bestmove", best, 30000, &seen));
    expect_legal_best_move(drawn, best);
    int knight_lines = 0;
    for (const std::string& line : seen)
        if (line.find(" score ") != std::string::npos) {
            knight_lines++;
            EXPECT_NE(line.find(" score cp 0 "), std::string::npos) << line;
        }
    EXPECT_GT(knight_lines, 0);
    EXPECT_EQ(quit(), 0);
}

} // namespace
