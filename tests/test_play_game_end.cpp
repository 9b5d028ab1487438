// The game-end announcement after the engine's own move.
#include <gtest/gtest.h>

#include <string>

#include "driver/play.h"
#include "tests/test_search_support.h"

namespace {

using OwnMoveGameEnd = SearchTest;

// The engine's move makes the hundredth reversible half-move: a mate with it wins the game, any
// other move, a check with a reply included, draws it by the fifty-move rule.
TEST_F(OwnMoveGameEnd, MateWithTheHundredthHalfMoveBeatsTheFiftyMoveDraw) {
    struct Case {
        const char* fen;
        const char* move;
        int fifty;
        const char* result; // nullptr: no result line
        int game_active;
    } cases[] = {
        {"8/5p2/6p1/N3B1P1/2b2P2/2P1k3/1q6/2NK4 b - -", "b2d2", 99, "0-1 {Black mates}\n", 0},
        {"8/5p2/6p1/N3B1P1/2b2P2/2P1k3/1q6/2NK4 b - -", "b2b1", 99,
         "1/2-1/2 {Drawn by 50-move rule}\n", 0},
        {"4k3/8/8/8/8/8/8/3K3r b - -", "h1h2", 99, "1/2-1/2 {Drawn by 50-move rule}\n", 0},
        {"6k1/8/8/8/8/8/8/K6R w - -", "h1h8", 99, "1/2-1/2 {Drawn by 50-move rule}\n", 0},
        {"6k1/5ppp/8/8/8/8/8/K2R4 w - -", "d1d8", 99, "1-0 {White mates}\n", 0},
        {"6k1/5ppp/8/8/8/8/8/K2R4 w - -", "d1d8", 98, nullptr, 1},
    };
    for (const Case& c : cases) {
        set_fen(c.fen);
        pos().fifty_stack[pos().fifty] = c.fifty;
        set_protocol(PROTOCOL_WINBOARD);
        options.output_enabled = 1;
        engine->game_active = 1;
        engine->best_move = move(c.move);
        driver.ponder_blocked = 0;
        testing::internal::CaptureStdout();
        report_move(*engine);
        std::string out = testing::internal::GetCapturedStdout();
        std::string expected = std::string("move ") + c.move + "\n" + (c.result ? c.result : "");
        EXPECT_EQ(out, expected) << c.fen << " " << c.move;
        EXPECT_EQ(engine->game_active, c.game_active) << c.fen << " " << c.move;
        EXPECT_EQ(driver.ponder_blocked, 1 - c.game_active) << c.fen << " " << c.move;
    }
}

} // namespace
