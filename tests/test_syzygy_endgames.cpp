// Whole endgames through the real binary with the Syzygy tables, against Debian's stockfish with
// the same tables as the other side: Quillon wins KRK, KQKR and KBNK within the fifty-move rule
// against the tables' best defence, and holds KRKB and KQKQ draws against their best attack. The
// positions are among the longest to convert fathom found in a few hundred random placements, and
// draws where most moves lose.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "tests/e2e.h"
#include "tests/game_runner.h"

namespace {

#ifdef QUILLON_HAVE_FATHOM

const char* const STOCKFISH = "/usr/games/stockfish";
const std::string SYZYGY = std::string(QUILLON_TEST_DATA_DIR) + "/syzygy";

struct Ending {
    const char* fen;
    bool quillon_white; // Quillon plays White, else Black
    Verdict wanted;     // WhiteMates for a win; Playing for any draw
    const char* about;
};

void play_endings(const Ending* endings, int count) {
    if (access(STOCKFISH, X_OK) != 0)
        GTEST_SKIP() << "stockfish is not installed (tools/install-deps.sh installs it)";
    const std::string dir = make_temp_dir();
    const PlayerSpec quillon = {
        QUILLON_BINARY, {}, false, false, {"name SyzygyPath value " + SYZYGY}};
    const PlayerSpec stockfish = {STOCKFISH, {}, false, false, {"name SyzygyPath value " + SYZYGY}};
    for (int i = 0; i < count; i++) {
        const Ending& e = endings[i];
        const PlayerSpec players[2] = {e.quillon_white ? quillon : stockfish,
                                       e.quillon_white ? stockfish : quillon};
        // As the endgames without tables: two seconds and 50 ms a move each (ten seconds and 200
        // ms in the checked build); the referee ends a game at the fifty-move rule.
#ifdef QUILLON_CHECKED
        const GameSettings settings{10000, 1000, 200, 500, dir, e.fen, 200};
#else
        const GameSettings settings{2000, 1000, 200, 150, dir, e.fen, 50};
#endif
        const GameReport report = play_uci_game(players, settings);
        printf("[ game ] %s %s: %s\n", e.about, e.fen, describe(report).c_str());
        EXPECT_TRUE(report.problems.empty()) << e.fen << ": " << describe(report);
        if (e.wanted == Verdict::WhiteMates) {
            EXPECT_EQ(report.verdict, Verdict::WhiteMates) << e.fen << ": " << describe(report);
        } else {
            EXPECT_EQ(report.result, "1/2-1/2") << e.fen << ": " << describe(report);
        }
    }
    remove_temp_dir(dir);
}

TEST(SyzygyEndgames, WinsAgainstTheTablesDefence) {
    const Ending endings[] = {
        {"7K/8/8/8/3k4/8/6R1/8 w - - 0 1", true, Verdict::WhiteMates,
         "KRK, 31 plies to zeroing by the tables"},
        {"5Q2/3r4/8/3k4/8/8/8/6K1 w - - 0 1", true, Verdict::WhiteMates,
         "KQKR, 51 plies to zeroing"},
        {"5B2/7N/8/8/4k3/8/8/K7 w - - 0 1", true, Verdict::WhiteMates,
         "KBNK, 62 plies to zeroing (the mate)"},
    };
    play_endings(endings, 3);
}

TEST(SyzygyEndgames, HoldsDrawsAgainstTheTablesAttack) {
    const Ending endings[] = {
        // Only Kb7 holds; the nine other moves lose.
        {"k7/8/8/1K6/8/8/b7/7R b - - 0 1", false, Verdict::Playing, "KRKB"},
        // Twelve moves hold, fifteen lose.
        {"8/4Q3/8/3q4/8/2K5/8/3k4 b - - 0 1", false, Verdict::Playing, "KQKQ"},
    };
    play_endings(endings, 2);
}

#endif

} // namespace
