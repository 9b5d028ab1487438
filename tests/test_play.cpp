// The rule that lets a finished ponder search stand for the engine's move, condition by condition.
#include <gtest/gtest.h>

#include <functional>

#include "driver/play.h"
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
        search.ponder_key = current_key(pos());
        search.fixed_move_time = 0;
        search.time_allotted = 100;
        search.ponder_elapsed = 60;
        search.ponder_score = 10;
        search.previous_score = 12;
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
        {"exactly half of the time", [] { search.ponder_elapsed = 50; }, true},
        {"less than half of the time", [] { search.ponder_elapsed = 49; }, false},
        {"no predicted move played", [] { driver.ponder_hit = 0; }, false},
        {"pondering switched off", [] { options.ponder_enabled = 0; }, false},
        {"a fixed time per move", [] { search.fixed_move_time = 500; }, false},
        {"score 5 below the last one", [] { search.ponder_score = 7; }, false},
        {"score 4 below the last one", [] { search.ponder_score = 8; }, true},
        {"last iteration failed low", [this] { engine->root_moves[0].flags = ROOT_FAILED_LOW; },
         false},
        {"searched for another position", [] { search.ponder_key ^= 1; }, false},
    };
    for (const Case& c : cases) {
        usable_state();
        c.change();
        EXPECT_EQ(ponder_result_is_usable(*engine), c.usable) << c.what;
    }
}

} // namespace
