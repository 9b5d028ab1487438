// The rule that lets a finished ponder search stand for the engine's move, condition by condition.
#include <gtest/gtest.h>

#include <functional>

#include "driver/play.h"
#include "driver/protocol.h"
#include "driver/winboard.h"
#include "tests/test_search_support.h"

namespace {

using PonderReuseRule = SearchTest;

TEST_F(PonderReuseRule, EveryConditionDecides) {
    set_fen("rnbqkbnr/pppp1ppp/8/4p3/4P3/8/PPPP1PPP/RNBQKBNR w KQkq -");
    // A ponder search that answers this position, ran 60 of 100 centiseconds now allotted, and
    // scored 10 after a search that scored 12.
    auto usable_state = [this] {
        driver.ponder_hit = 1;
        options.ponder_enabled = 1;
        ponder_memory.ponder_key = current_key(pos());
        game_clock.fixed_move_time = 0;
        limits.time_allotted = 100;
        ponder_memory.ponder_elapsed = 60;
        ponder_memory.ponder_score = 10;
        ponder_memory.previous_score = 12;
        engine->root_move_count = 1;
        engine->root_moves[0].flags = 0;
    };
    struct Case {
        const char* what;
        std::function<void()> change;
        bool usable;
    };
    const Case cases[] = {
        {"as set up", [] {}, true},
        {"exactly half of the time", [] { ponder_memory.ponder_elapsed = 50; }, true},
        {"less than half of the time", [] { ponder_memory.ponder_elapsed = 49; }, false},
        {"no predicted move played", [] { driver.ponder_hit = 0; }, false},
        {"pondering switched off", [] { options.ponder_enabled = 0; }, false},
        {"a fixed time per move", [] { game_clock.fixed_move_time = 500; }, false},
        {"score 5 below the last one", [] { ponder_memory.ponder_score = 7; }, false},
        {"score 4 below the last one", [] { ponder_memory.ponder_score = 8; }, true},
        {"last iteration failed low", [this] { engine->root_moves[0].flags = ROOT_FAILED_LOW; },
         false},
        {"searched for another position", [] { ponder_memory.ponder_key ^= 1; }, false},
    };
    for (const Case& c : cases) {
        usable_state();
        c.change();
        EXPECT_EQ(ponder_result_is_usable(*engine, limits), c.usable) << c.what;
    }
}

} // namespace

namespace {

using GameLimits = SearchTest;

// Runs one protocol line through its command as the interpreter would.
void run_line(Engine& engine, const char* line,
              void (*command)(Engine&, const CommandWords&, const char*)) {
    CommandWords words;
    split_words(line, words);
    command(engine, words, line);
}

// The limits of a search come from the driver's clocks: the engine's clock is the side to move's,
// the WinBoard clocks and time control stand from one move to the next, and a search reads them
// without writing them back. The expected reply the search hands back is the driver's to keep.
TEST_F(GameLimits, ComeFromTheClocksAndSurviveTheSearch) {
    game_clock = {};
    ponder_memory = {};
    run_line(*engine, "level 40 5 2", level_command);
    run_line(*engine, "time 12000", time_command);
    run_line(*engine, "otim 9000", otim_command);
    run_line(*engine, "st 3", st_command);
    options.max_depth = 3 * ONE_PLY;
    ponder_memory.previous_score = -25;
    ponder_memory.ponder_key = 77;
    for (const char* fen : {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -",
                            "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq -"}) {
        set_fen(fen);
        const int us = pos().side_to_move;
        SearchLimits limits = game_limits(*engine);
        EXPECT_EQ(limits.time[us], 12000u) << fen;
        EXPECT_EQ(limits.time[us ^ 1], 9000u) << fen;
        EXPECT_EQ(limits.inc[WHITE_SIDE], 200);
        EXPECT_EQ(limits.inc[BLACK_SIDE], 200);
        EXPECT_EQ(limits.move_time, 300u);
        EXPECT_EQ(limits.depth, 3 * ONE_PLY);
        EXPECT_EQ(limits.previous_score, -25);
        EXPECT_EQ(limits.time_allotted, UNLIMITED_TIME) << "no budget before allot_time";
        EXPECT_FALSE(limits.infinite);
        testing::internal::CaptureStdout();
        allot_move_time(*engine, limits);
        testing::internal::GetCapturedStdout();
        EXPECT_EQ(limits.time_allotted, 300u) << "the fixed time decides";
        const SearchResult result = search_for_game(*engine, limits, 1);
        EXPECT_NE(result.best_move, 0u);
        EXPECT_EQ(result.best_move, engine->best_move);
        EXPECT_EQ(ponder_memory.ponder_move, result.ponder_move);
        EXPECT_EQ(ponder_memory.ponder_key, 0u) << "a new search answers for no ponder search";
        EXPECT_EQ(game_clock.engine_clock, 12000u) << "the search keeps the clock as it was";
        EXPECT_EQ(game_clock.opponent_clock, 9000u);
        EXPECT_EQ(game_clock.fixed_move_time, 300u);
        ponder_memory.ponder_key = 77;
    }
}

} // namespace
