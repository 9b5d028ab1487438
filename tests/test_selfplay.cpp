// Quillon against itself at a fast clock, through UCI and through WinBoard, under a referee that
// checks every move on the engine's own board code.
#include <gtest/gtest.h>

#include "tests/e2e.h"
#include "tests/game_runner.h"

namespace {

// 40 moves in 3 seconds per side; the referee stops at 160 plies, so a game stays under 15 s.
GameSettings fast_clock(const std::string& dir) {
    return GameSettings{3000, 40, 160, 150, dir};
}

void expect_clean_game(const GameReport& report) {
    EXPECT_TRUE(report.problems.empty()) << describe(report);
    EXPECT_EQ(report.illegal_moves, 0);
    EXPECT_EQ(report.late_moves, 0);
    EXPECT_FALSE(report.result.empty()) << describe(report);
    EXPECT_EQ(report.exit_status[0], 0);
    EXPECT_EQ(report.exit_status[1], 0);
    ::testing::Test::RecordProperty("game", describe(report));
    printf("[ game ] %s\n", describe(report).c_str());
}

TEST(SelfPlay, UciGameIsLegalAndInTime) {
    std::string dir = make_temp_dir();
    PlayerSpec players[2] = {{QUILLON_BINARY, {}, false}, {QUILLON_BINARY, {}, false}};
    GameReport report = play_uci_game(players, fast_clock(dir));
    expect_clean_game(report);
    remove_temp_dir(dir);
}

TEST(SelfPlay, WinboardGameWithPonderingIsLegalAndInTime) {
    std::string dir = make_temp_dir();
    PlayerSpec players[2] = {{QUILLON_BINARY, {}, true}, {QUILLON_BINARY, {}, true}};
    GameReport report = play_winboard_game(players, fast_clock(dir));
    expect_clean_game(report);
    remove_temp_dir(dir);
}

} // namespace
