// The engine's clock is a hard limit on the budget of a move, whatever the rules give.
#include <gtest/gtest.h>

#include <string>

#include "driver/options.h"
#include "search/search.h"
#include "search/timing.h"

namespace {

// The margin is taken off the clock before anything is granted, and a clock at or below it gets a
// budget of zero. The rows at 9 and 10 centiseconds lie on either side of the point where the
// minimum of 5 still fits. An increment does not help, since it arrives only after the move is
// made.
TEST(ClockCap, NoBudgetComesCloserToTheFlagThanTheMargin) {
    struct Case {
        const char* what;
        uint32_t clock;
        int increment, moves_to_go, control_moves;
        uint32_t allotted, max;
    } cases[] = {
        {"25 ms left", 2, 0, 0, 0, 0, 0},
        {"49 ms left", 4, 0, 0, 0, 0, 0},
        {"just the margin left", CLOCK_MARGIN, 0, 0, 0, 0, 0},
        {"90 ms left: the minimum no longer fits", 9, 0, 0, 0, 9 - CLOCK_MARGIN, 9 - CLOCK_MARGIN},
        {"100 ms left: the minimum just fits", 10, 0, 0, 0, 5, 5},
        {"941 ms left: the minimum, extended up to 6 times", 94, 0, 0, 0, 5, 30},
        {"30 ms left, one second of increment", 3, 100, 0, 0, 0, 0},
        {"80 ms left, one move to go", 8, 0, 1, 0, 8 - CLOCK_MARGIN, 8 - CLOCK_MARGIN},
        {"70 ms left, a control of one move", 7, 200, 0, 1, 7 - CLOCK_MARGIN, 7 - CLOCK_MARGIN},
    };
    Engine* engine = create_engine_record();
    for (const Case& c : cases) {
        reset_options();
        reset_search_state();
        // Set after reset_options, which would otherwise overwrite it. Together with 10 plies
        // played, a control of one move makes the whole clock available to this move, so only the
        // margin holds the budget back.
        options.control_moves = c.control_moves;
        SearchLimits limits = {};
        limits.time[WHITE_SIDE] = c.clock;
        limits.inc[WHITE_SIDE] = c.increment;
        limits.inc[BLACK_SIDE] = c.increment;
        limits.moves_to_go = c.moves_to_go;
        engine->pos.side_to_move = WHITE_SIDE;
        engine->history->move_count = 10;
        testing::internal::CaptureStdout();
        allot_time(*engine, limits);
        testing::internal::GetCapturedStdout();
        // Both numbers are checked, since an extended search runs up to the maximum: at 94
        // centiseconds the budget is 5 but the search may use 30.
        EXPECT_EQ(limits.time_allotted, c.allotted) << c.what;
        EXPECT_EQ(limits.time_max, c.max) << c.what;
    }
    free_engine_record(engine);
}

} // namespace
