// With the tables off, Quillon mates a bare king with rook, queen, or rook and bishop against
// Debian's stockfish as the defender, well within the fifty-move rule, and every mate it claims
// is followed by a shorter one on its next move.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

#include "tests/e2e.h"
#include "tests/engine_process.h"
#include "tests/game_runner.h"

namespace {

const char* const STOCKFISH = "/usr/games/stockfish";

// The mate distance in moves of an info line's "score mate N", 0 without one.
int claimed_mate(const std::string& info) {
    const size_t at = info.find(" score mate ");
    return at == std::string::npos ? 0 : atoi(info.c_str() + at + strlen(" score mate "));
}

void expect_mates(const char* const* fens, int count) {
    if (access(STOCKFISH, X_OK) != 0)
        GTEST_SKIP() << "stockfish is not installed (tools/install-deps.sh installs it)";
    std::string dir = make_temp_dir();
    const PlayerSpec players[2] = {{QUILLON_BINARY, {"-x"}, false, false},
                                   {STOCKFISH, {}, false, false}};
    for (int i = 0; i < count; i++) {
        // Two seconds and 50 ms a move each; the referee calls the game after fifty moves. The
        // checked build with the sanitizers searches about fifteen times slower and gets ten
        // seconds and 200 ms a move.
#ifdef QUILLON_CHECKED
        const GameSettings settings{10000, 1000, 200, 500, dir, fens[i], 200};
#else
        const GameSettings settings{2000, 1000, 200, 150, dir, fens[i], 50};
#endif
        const GameReport report = play_uci_game(players, settings);
        printf("[ game ] %s: %s\n", fens[i], describe(report).c_str());
        EXPECT_TRUE(report.problems.empty()) << fens[i] << ": " << describe(report);
        EXPECT_EQ(report.verdict, Verdict::WhiteMates) << fens[i] << ": " << describe(report);
        int last = 0;
        for (const std::string& info : report.scores[0]) {
            const int mate = claimed_mate(info);
            if (last > 0) {
                EXPECT_GT(mate, 0) << fens[i] << ": the mate claimed was lost: " << info;
                EXPECT_LE(mate, last - 1)
                    << fens[i] << ": after a mate in " << last << ": " << info;
            }
            if (mate > 0)
                last = mate;
        }
    }
    remove_temp_dir(dir);
}

TEST(EndgameAgainstStockfish, RookMatesTheBareKing) {
    const char* fens[] = {"8/8/8/4k3/8/8/8/KR6 w - - 0 1", "8/8/2k5/8/8/5K2/8/7R w - - 0 1"};
    expect_mates(fens, 2);
}

TEST(EndgameAgainstStockfish, QueenMatesTheBareKing) {
    const char* fens[] = {"8/8/8/4k3/8/8/8/KQ6 w - - 0 1", "8/8/8/8/2k5/8/8/Q3K3 w - - 0 1"};
    expect_mates(fens, 2);
}

TEST(EndgameAgainstStockfish, RookAndBishopMateTheBareKing) {
    const char* fens[] = {"8/3k4/8/8/8/8/8/RB4K1 w - - 0 1", "8/8/8/3k4/8/8/8/1B2K2R w - - 0 1"};
    expect_mates(fens, 2);
}

// A user's report: from depth 14 the engine claimed a mate in 8 where the tables give a mate in 9,
// with a blunder of Black's in the line.
TEST(MateClaimThroughUci, QueenMateIsNoShorterThanTheTables) {
    std::string dir = make_temp_dir();
    Session engine;
    ASSERT_TRUE(start_engine(engine, {"-x"}, dir));
    send_line(engine, "uci");
    send_line(engine, "position fen 8/K1Q5/8/8/8/4k3/8/8 w - - 0 1");
    send_line(engine, "go depth 14");
    std::string line;
    std::vector<std::string> seen;
    ASSERT_TRUE(read_line_starting(engine, "bestmove", line, 60000, &seen));
    int mates = 0;
    for (const std::string& info : seen) {
        const int mate = claimed_mate(info);
        if (mate == 0)
            continue;
        mates++;
        EXPECT_GE(mate, 9) << info;
    }
    EXPECT_GT(mates, 0) << "depth 14 finds the mate";
    send_line(engine, "quit");
    EXPECT_EQ(finish_session(engine, 5000).status, 0);
    remove_temp_dir(dir);
}

} // namespace
