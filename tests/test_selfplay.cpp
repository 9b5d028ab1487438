// Quillon against itself at a fast clock, through UCI and through WinBoard, under a referee that
// checks every move on the engine's own board code.
#include <gtest/gtest.h>
#include <unistd.h>

#include "tests/e2e.h"
#include "tests/game_runner.h"

namespace {

// 40 moves in 3 seconds per side; the referee stops at 160 plies, so a game stays under 15 s.
// The checked build with the sanitizers searches several times slower and gets 5 seconds.
GameSettings fast_clock(const std::string& dir) {
#ifdef QUILLON_CHECKED
    return GameSettings{5000, 40, 120, 150, dir, "", 0};
#else
    return GameSettings{3000, 40, 160, 150, dir, "", 0};
#endif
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
    PlayerSpec players[2] = {{QUILLON_BINARY, {}, false, false},
                             {QUILLON_BINARY, {}, false, false}};
    GameReport report = play_uci_game(players, fast_clock(dir));
    expect_clean_game(report);
    remove_temp_dir(dir);
}

TEST(SelfPlay, WinboardGameWithPonderingIsLegalAndInTime) {
    std::string dir = make_temp_dir();
    PlayerSpec players[2] = {{QUILLON_BINARY, {}, true, true}, {QUILLON_BINARY, {}, true, true}};
    GameReport report = play_winboard_game(players, fast_clock(dir));
    expect_clean_game(report);
    remove_temp_dir(dir);
}

} // namespace

namespace {

const char* const FAIRYMAX = "/usr/games/fairymax";

// A few games against Debian's fairymax through WinBoard, colours alternating; long, so left
// out of the default run.
TEST(SlowFairymax, GamesAreLegalAndInTime) {
    if (access(FAIRYMAX, X_OK) != 0)
        GTEST_SKIP() << "fairymax is not installed";
    std::string dir = make_temp_dir();
    const PlayerSpec quillon = {QUILLON_BINARY, {}, true, true};
    const PlayerSpec fairymax = {FAIRYMAX, {}, false, false};
    for (int game = 0; game < 4; game++) {
        PlayerSpec players[2] = {game % 2 ? fairymax : quillon, game % 2 ? quillon : fairymax};
        GameSettings settings = fast_clock(dir);
        settings.base_ms = 5000;
        settings.max_plies = 200;
        GameReport report = play_winboard_game(players, settings);
        printf("[ game %d, Quillon %s ] %s\n", game + 1, game % 2 ? "Black" : "White",
               describe(report).c_str());
        EXPECT_EQ(report.illegal_moves, 0) << describe(report);
        EXPECT_EQ(report.late_moves, 0) << describe(report);
        EXPECT_TRUE(report.problems.empty()) << describe(report);
    }
    remove_temp_dir(dir);
}

} // namespace
