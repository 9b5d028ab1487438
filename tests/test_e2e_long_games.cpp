// Games longer than the board's stacks, as an interface plays them: every move counts.
#include <gtest/gtest.h>

#include <string>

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

} // namespace
