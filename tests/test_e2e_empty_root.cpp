// A root with no move to search: in check with none of the legal replies among the searchmoves.
// The engine answers at once with a legal move and stays responsive.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/protocol_fixture.h"

namespace {

using EmptyRootTest = EngineConversation;

// After 1. e4 f6 2. Qh5+ Black's only reply is g6.
const char* IN_CHECK = "position startpos moves e2e4 f7f6 d1h5";

TEST_F(EmptyRootTest, InCheckWithNoSearchmoveAnswersAtOnce) {
    const char* timed[] = {"go searchmoves a7a6", "go wtime 1000 btime 1000 searchmoves a7a6",
                           "go depth 5 searchmoves a7a6 e7e5", "go movetime 500 searchmoves a7a6"};
    start();
    send("uci");
    for (const char* go : timed) {
        send(IN_CHECK);
        send(go);
        EXPECT_EQ(expect_line("bestmove", 5000), "bestmove g7g6") << go;
        send("isready");
        expect_line("readyok", 5000);
    }
    // An analysis waits for its stop, and hears isready and stop meanwhile.
    send(IN_CHECK);
    send("go infinite searchmoves a7a6");
    send("isready");
    std::vector<std::string> seen;
    std::string line;
    ASSERT_TRUE(read_line_starting(engine, "readyok", line, 5000, &seen)) << engine.out;
    EXPECT_FALSE(any_line_starts(seen, "bestmove"));
    send("stop");
    EXPECT_EQ(expect_line("bestmove", 5000), "bestmove g7g6");
    EXPECT_EQ(quit(), 0);
}

} // namespace
