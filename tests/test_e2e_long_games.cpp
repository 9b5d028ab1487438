// Games longer than the board's stacks, as an interface plays them: every move counts.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/protocol_fixture.h"

namespace {

using LongGameTest = EngineConversation;

// 1000 reversible plies in force mode, a pawn move, and "go": the engine moves for Black, in the
// position the moves describe, and "undo" takes back moves past the point where the stacks
// were full.
TEST_F(LongGameTest, WinboardGamePastTheStacksPlaysEveryMove) {
    start({"-e"});
    send("xboard");
    send("protover 2");
    expect_line("feature done=1");
    send("new");
    send("force");
    Referee r;
    referee_start(r);
    const char* cycle[4] = {"g1f3", "g8f6", "f3g1", "f6g8"};
    for (int i = 0; i < 1000; i++) {
        send(cycle[i % 4]);
        referee_play(r, referee_find_move(r, cycle[i % 4]));
    }
    // Two plies to take back and play again, then the last move before the engine's.
    for (const char* m : {"b1c3", "b8c6", "undo", "undo", "e2e4"})
        send(m);
    referee_play(r, referee_find_move(r, "e2e4"));
    send("sd 3");
    send("go");
    const std::string reply = second_word(expect_line("move ", 30000));
    EXPECT_NE(referee_find_move(r, reply), 0u) << "illegal engine move " << reply;
    EXPECT_EQ(engine.out.find("Illegal move"), std::string::npos);
    EXPECT_EQ(engine.out.find("Game record full"), std::string::npos);
    EXPECT_EQ(quit(), 0);
}

// A "position" line of a game of thousands of plies is read whole, also while a search runs (it
// then stops the search, whose best move comes first): the engine answers for the side the whole
// line leaves to move, and never plays the tail of the line as a move of its own, which would
// bring a best-move line no "go" asked for.
TEST_F(LongGameTest, UciPositionLinesOfThousandsOfPlies) {
    struct Case {
        int plies;
        bool during_search;
    } cases[] = {{2040, false}, {2051, false}, {2061, true}, {6002, false}};
    const char* cycle[4] = {"g1f3", "g8f6", "f3g1", "f6g8"};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.plies);
        TearDown();
        SetUp();
        std::string line = "position startpos moves";
        for (int i = 0; i < c.plies; i++)
            line.append(" ").append(cycle[i % 4]);
        // The knights stand where the last few moves of the cycle put them.
        Referee r;
        referee_start(r);
        for (int i = 0; i < c.plies % 4; i++)
            referee_play(r, referee_find_move(r, cycle[i]));
        start();
        send("uci");
        expect_line("uciok");
        int best_moves = 0;
        if (c.during_search) {
            send("position startpos");
            send("go infinite");
            expect_line("info depth", 10000);
            best_moves++;
        }
        send(line);
        send("isready");
        std::vector<std::string> seen;
        std::string ready;
        ASSERT_TRUE(read_line_starting(engine, "readyok", ready, 30000, &seen));
        EXPECT_EQ(std::count_if(seen.begin(), seen.end(),
                                [](const std::string& l) { return l.rfind("bestmove", 0) == 0; }),
                  best_moves);
        send("go depth 3");
        const std::string best = second_word(expect_line("bestmove", 30000));
        EXPECT_NE(referee_find_move(r, best), 0u) << "illegal best move " << best;
        send("isready");
        seen.clear();
        ASSERT_TRUE(read_line_starting(engine, "readyok", ready, 30000, &seen));
        for (const std::string& l : seen)
            EXPECT_NE(l.rfind("bestmove", 0), 0u) << "a best move no go asked for: " << l;
        EXPECT_EQ(engine.out.find("info string"), std::string::npos) << engine.out;
        EXPECT_EQ(quit(), 0);
    }
}

} // namespace
