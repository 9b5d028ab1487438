// The UCI dialect as an interface sees it: the real binary, lines in, lines out.
#include <gtest/gtest.h>

#include <string>
#include <vector>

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

TEST_F(UciTest, IdentificationBlockIsExactlyTenLines) {
    ProgramResult r = run_quillon({}, dir, "uci\n");
    const std::string block = "id name Quillon 2.1.0\n"
                              "id author Kestrand\n"
                              "option name Hash type spin min 1 max 2047 default 32\n"
                              "option name MultiPV type spin min 1 max 20 default 1\n"
                              "option name NalimovPath type string default c:\\chess\\tb\n"
                              "option name NalimovCache type spin min 1 max 128 default 1\n"
                              "option name Clear Hash type button\n"
                              "option name OwnBook type check default true\n"
                              "option name Play level type spin min 1 max 11 default 11\n"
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
    EXPECT_NE(log_text().find("FIXME go ... nodes"), std::string::npos);
}

TEST_F(UciTest, ClocksOfTheSideToMoveDecideTheBudget) {
    struct Case {
        const char* position;
        const char* go;
        const char* allocated;
    };
    // Sudden death takes a 25th of the clock (and three quarters of the increment), a count of
    // moves to go divides the clock; only the side to move's clock counts; a fixed move time
    // holds for its own "go" only.
    const Case cases[] = {
        {"position startpos moves e2e4 e7e5", "go wtime 60000 btime 60000", "Time allocated: 2.40"},
        {"position startpos", "go wtime 60000 winc 1000 btime 5000 binc 0", "Time allocated: 3.15"},
        {"position startpos", "go wtime 120000 btime 1000 movestogo 40", "Time allocated: 3.00"},
        {"position startpos moves e2e4", "go wtime 1000 btime 60000", "Time allocated: 2.40"},
        {"position startpos", "go movetime 1000", "Time allocated: 1.00"},
        {"position startpos", "go wtime 60000 btime 60000", "Time allocated: 2.40"},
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
    send("position fen 8/8/8/8/8/8/8/K6k w - - 0 1");
    send("isready");
    expect_line("readyok");
    EXPECT_EQ(count_of(log_text(), "UCI New game"), 1);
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

TEST_F(UciTest, IllegalMoveInPositionEndsTheProcess) {
    struct Case {
        const char* position;
        const char* logged;
    };
    const Case cases[] = {
        {"position startpos moves e2e4 e7e5 e1e3", "Illegal move e1e3"},
        // A move that leaves the mover's king in check is illegal too.
        {"position startpos moves e2e4 f7f6 d1h5 a7a6", "Illegal move a7a6"},
        // Words the board cannot play although their piece stands on the origin or the square is
        // empty: an empty origin, the other side's piece, a capture of an own piece, a promotion
        // letter for a knight or for a pawn short of the last rank.
        {"position startpos moves e2e4 e2e3", "Illegal move e2e3"},
        {"position startpos moves e7e5", "Illegal move e7e5"},
        {"position startpos moves g1e2", "Illegal move g1e2"},
        {"position fen 4k3/8/8/8/8/8/8/3QK3 w - - moves e1d1", "Illegal move e1d1"},
        {"position startpos moves g1f3q", "Illegal move g1f3q"},
        // A rook taking its own pawn and a knight jump that is no knight move.
        {"position startpos moves a1a2", "Illegal move a1a2"},
        {"position startpos moves g1g3", "Illegal move g1g3"},
        {"position startpos moves e2e4q", "Illegal move e2e4q"},
    };
    for (const Case& c : cases) {
        ProgramResult r = run_quillon({"-l", "quillon.log"}, dir,
                                      std::string("uci\n") + c.position + "\nisready\n");
        EXPECT_EQ(r.status, 1) << c.position;
        EXPECT_EQ(r.out.find("readyok"), std::string::npos) << c.position;
        EXPECT_NE(read_file(dir + "/quillon.log").find(c.logged), std::string::npos) << c.position;
    }
}

// A FEN position no search could start from is refused with the reader's message, its moves
// with it; the search then runs from the start position.
TEST_F(UciTest, PositionBeyondPlayIsRefused) {
    const char* fen = "4k3/8/8/8/8/8/8/4QK2 w - -";
    ProgramResult r =
        run_quillon({}, dir, std::string("uci\nposition fen ") + fen + " moves e1e2\ngo depth 2\n");
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(
        r.out.find(std::string("Illegal position (the side not to move is in check): ") + fen),
        std::string::npos)
        << r.out;
    size_t at = r.out.find("bestmove ");
    ASSERT_NE(at, std::string::npos) << r.out;
    expect_legal_best_move("position startpos", r.out.substr(at, r.out.find('\n', at) - at));
}

} // namespace
