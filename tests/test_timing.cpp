/*
 * Checks how the thinking time of a move is worked out from the clock, how a running search stops
 * once that time is spent, how ticks become centiseconds and text, and how a playing level changes
 * evaluation and search settings. Budgets are in centiseconds; UCI lines carry milliseconds and
 * are converted on the way in. The engine keeps its options, search state and game clock in
 * globals, so the budget and stop tests reset them before filling in a case. Where printed text
 * matters, standard output is captured around the call under test and compared whole.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "board/position.h"
#include "board/tables.h"
#include "driver/options.h"
#include "driver/play.h"
#include "driver/protocol.h"
#include "driver/report.h"
#include "driver/uci.h"
#include "driver/winboard.h"
#include "eval/eval.h"
#include "eval/pawns.h"
#include "search/hash.h"
#include "search/timing.h"

namespace {

// Below 6000 centiseconds the text is seconds with two decimals; from there on it is minutes and
// seconds with the hundredths dropped, and minutes run on past 60: 366100 is 3661 seconds, so
// "61:01". The last row only works if the difference is taken in unsigned 32-bit arithmetic: 0x10
// - 0xfffffff0 is 32.
TEST(TimeText, SecondsBelowAMinuteAndMinutesAbove) {
    struct Case {
        uint32_t start, end;
        const char* text;
    } cases[] = {
        {0, 315, "3.15"},
        {0, 5999, "59.99"},
        {0, 6000, "1:00"},
        {0, 9000, "1:30"},
        {0, 0, "0.00"},
        {0, 5, "0.05"},
        {100, 405, "3.05"},
        {0, 366100, "61:01"},
        {0xfffffff0u, 0x10, "0.32"}, // across the wrap of the tick count
    };
    for (const Case& c : cases)
        EXPECT_STREQ(time_text(c.start, c.end), c.text) << c.start << " " << c.end;
}

// The sudden death rows follow clock / 25 plus three quarters of the increment, in whole
// centiseconds: 6000 / 25 + 75 = 315. With a move count the clock is shared over the moves left
// and the increment counts in full: 12000 / 40 + 200 = 500. The maximum is six times the budget,
// or the budget itself when six times would pass half the clock: 6 * 107 = 642 is over 500, so
// that row keeps 107.
TEST(AllotTime, BudgetsFromTheClock) {
    struct Case {
        const char* what;
        uint32_t clock;
        // plies counts the moves of both sides: 90 plies are 45 moves each, which leaves 35 to the
        // control at move 80, and 10000 / 35 gives 285. A nonzero moves_to_go takes precedence
        // over control_moves.
        int increment, moves_to_go, control_moves, plies;
        // A nonzero fixed time becomes both budget and maximum, whatever the clock says. Damping
        // halves small budgets: 999 / 25 = 39 becomes 19, while 499 / 25 = 19 becomes 9, then 4,
        // and is lifted to the minimum of 5.
        uint32_t fixed, allotted, max;
    } cases[] = {
        {"sudden death 60 s + 1 s", 6000, 100, 0, 0, 10, 0, 315, 1890},
        {"sudden death 60 s + 0.6 s", 6000, 60, 0, 0, 10, 0, 285, 1710},
        {"sudden death 10 s + 0.1 s", 1000, 10, 0, 0, 10, 0, 47, 282},
        {"sudden death 10 s + 0.9 s: no room to extend", 1000, 90, 0, 0, 10, 0, 107, 107},
        {"sudden death 10 s + 1 s", 1000, 100, 0, 0, 10, 0, 115, 115},
        {"sudden death 2 min + 0.02 s", 12000, 2, 0, 0, 10, 0, 481, 2886},
        {"sudden death 60 s + 0.01 s: three quarters of a centisecond", 6000, 1, 0, 0, 10, 0, 240,
         1440},
        {"40 moves in 120 s", 12000, 0, 40, 0, 10, 0, 300, 1800},
        {"moves to go with increment", 12000, 200, 40, 0, 10, 0, 500, 3000},
        {"moves to go with 0.5 s increment", 12000, 50, 40, 0, 10, 0, 350, 2100},
        {"level 40 with 0.25 s increment", 10000, 25, 0, 40, 0, 0, 275, 1650},
        {"level 40 after 45 moves", 10000, 0, 0, 40, 90, 0, 285, 1710},
        {"level 40 after 40 moves: a whole control ahead", 10000, 0, 0, 40, 80, 0, 250, 1500},
        {"level 40 at the start", 10000, 0, 0, 40, 0, 0, 250, 1500},
        {"moves to go beats the control", 10000, 0, 10, 40, 90, 0, 1000, 1000},
        {"1.5 s left: damped thrice, then the minimum", 150, 0, 0, 0, 10, 0, 5, 30},
        {"9.99 s left: damped once", 999, 0, 0, 0, 10, 0, 19, 114},
        {"4.99 s left: damped twice", 499, 0, 0, 0, 10, 0, 5, 30},
        {"an empty clock: answer at once", 0, 0, 0, 0, 10, 0, 0, 0},
        {"budget capped at half the clock", 1000, 3000, 0, 0, 10, 0, 500, 500},
        {"extension would pass half the clock", 3000, 0, 5, 0, 10, 0, 600, 600},
        {"fixed move time", 6000, 100, 0, 0, 10, 1000, 1000, 1000},
    };
    Engine* engine = create_engine_record();
    for (const Case& c : cases) {
        // The resets come first because they would otherwise undo the control_moves set for this
        // row.
        reset_options();
        reset_search_state();
        options.control_moves = c.control_moves;
        SearchLimits limits = {};
        limits.time[WHITE_SIDE] = c.clock;
        // Black's clock and increment are far from every row's values, so a budget computed from
        // the wrong side shows up as a mismatch.
        limits.time[BLACK_SIDE] = 123456; // the side not to move
        limits.inc[WHITE_SIDE] = c.increment;
        limits.inc[BLACK_SIDE] = 9900;
        limits.moves_to_go = c.moves_to_go;
        limits.move_time = c.fixed;
        engine->pos.side_to_move = WHITE_SIDE;
        engine->history->move_count = c.plies;
        testing::internal::CaptureStdout();
        allot_move_time(*engine, limits);
        std::string printed = testing::internal::GetCapturedStdout();
        EXPECT_EQ(limits.time_allotted, c.allotted) << c.what;
        EXPECT_EQ(limits.time_max, c.max) << c.what;
        // The printed line reports the budget and not the maximum, so a row with room to extend
        // still prints the smaller number.
        EXPECT_EQ(printed, std::string("Time allocated: ") + time_text(0, c.allotted) + "\n")
            << c.what;
    }
    free_engine_record(engine);
}

// The increment as the protocols send it, to the centisecond: a fraction of a second counts as
// the same part of a whole second would, and whole seconds count as they always did.
TEST(AllotTime, IncrementsFromTheProtocolsCountToTheCentisecond) {
    struct Case {
        // A row's lines are fed in order. With the WinBoard pair, "level" sets the rules and
        // "time" then gives the clock in centiseconds, replacing the base time: after "level 0
        // 2:30 12" and "time 1000" the sum would be 40 + 900, which the cap at half the clock cuts
        // to 500.
        std::vector<const char*> lines; // "go ..." in UCI, the others in the WinBoard dialect
        // UCI increments lose what is below a centisecond: winc 9 counts as 0 and leaves 0.40,
        // while winc 100 is 10 centiseconds and adds 7, giving 0.47.
        const char* allocated;
    } cases[] = {
        {{"go wtime 10000 btime 10000 winc 100 binc 100"}, "0.47"},
        {{"go wtime 10000 btime 10000 winc 900 binc 900"}, "1.07"},
        {{"go wtime 10000 btime 10000 winc 1000 binc 1000"}, "1.15"},
        {{"go wtime 10000 btime 10000"}, "0.40"},
        {{"go wtime 10000 btime 10000 winc 9 binc 9"}, "0.40"},
        {{"go wtime 2000 btime 2000 winc 20 binc 20"}, "0.05"},
        {{"go wtime 120000 btime 120000 winc 20 binc 20"}, "4.81"},
        {{"go wtime 60000 btime 60000 winc 600 binc 600"}, "2.85"},
        {{"go wtime 60000 btime 60000 winc 1000 binc 1000"}, "3.15"},
        {{"go wtime 60000 btime 60000 winc 2000 binc 0"}, "3.90"},
        {{"go wtime 120000 btime 120000 winc 500 binc 500 movestogo 40"}, "3.50"},
        {{"level 0 0:10 0.1", "time 1000"}, "0.47"},
        {{"level 0 2 0.02", "time 12000"}, "4.81"},
        {{"level 0 1 0.6", "time 6000"}, "2.85"},
        {{"level 0 1 1", "time 6000"}, "3.15"},
        {{"level 0 2:30 12", "time 1000"}, "5.00"},
        {{"level 0 1 1.5", "time 6000"}, "3.52"},
        {{"level 40 5 0.5", "time 10000"}, "3.00"},
        {{"level 40 5 0", "time 10000"}, "2.50"},
    };
    Engine* engine = create_engine_record();
    engine->pos.side_to_move = WHITE_SIDE;
    for (const Case& c : cases) {
        reset_options();
        reset_search_state();
        // The clock is global and is read back through game_limits, so a "level" line of one row
        // would otherwise still be in force for the next.
        game_clock = {};
        options.control_moves = 0; // as "uci" leaves it
        for (const char* line : c.lines) {
            CommandWords words;
            split_words(line, words);
            if (!strcmp(words.word[0], "go"))
                uci_go(*engine, words, line);
            else if (!strcmp(words.word[0], "level"))
                level_command(*engine, words, line);
            else
                time_command(*engine, words, line);
        }
        // Both dialects meet here: the commands only leave their numbers behind, and game_limits
        // turns them into the limits that are budgeted.
        SearchLimits limits = game_limits(*engine);
        testing::internal::CaptureStdout();
        allot_move_time(*engine, limits);
        EXPECT_EQ(testing::internal::GetCapturedStdout(),
                  std::string("Time allocated: ") + c.allocated + "\n")
            << c.lines[0];
    }
    free_engine_record(engine);
}

// Black's numbers give 6000 / 25 + 75 = 315. White's would give 100 / 25 = 4, lifted to the
// minimum of 5, so taking either value from the wrong side cannot pass.
TEST(AllotTime, UsesTheIncrementOfTheSideToMove) {
    reset_options();
    reset_search_state();
    options.control_moves = 0;
    SearchLimits limits = {};
    limits.time[WHITE_SIDE] = 100;
    limits.time[BLACK_SIDE] = 6000;
    limits.inc[WHITE_SIDE] = 0;
    limits.inc[BLACK_SIDE] = 100;
    Engine* engine = create_engine_record();
    engine->pos.side_to_move = BLACK_SIDE;
    testing::internal::CaptureStdout();
    allot_move_time(*engine, limits);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Time allocated: 3.15\n");
    EXPECT_EQ(limits.time_allotted, 315u);
    free_engine_record(engine);
}

TEST(CheckTime, StopsWhenTheBudgetIsSpent) {
    // Budgets far from the elapsed 5 s so that scheduling cannot change the answer.
    struct Case {
        const char* what;
        uint32_t allotted, max;
        // extend moves the stopping point from allotted to max: with 500 elapsed, a budget of 200
        // stops the search unless it is extended and max is 1200. Pondering and analysis ignore
        // both numbers.
        int extend, pondering, analysing, stops;
    } cases[] = {
        {"within the budget", 1000, 6000, 0, 0, 0, 0},
        {"budget spent", 200, 1200, 0, 0, 0, 1},
        {"extended, within the maximum", 200, 1200, 1, 0, 0, 0},
        {"extended, past the maximum", 100, 300, 1, 0, 0, 1},
        {"pondering is not timed", 200, 1200, 0, 1, 0, 0},
        {"analysis is not timed", 200, 1200, 0, 0, 1, 0},
    };
    for (const Case& c : cases) {
        reset_options();
        reset_search_state();
        auto engine = std::make_unique<Engine>();
        // Backdating the start makes the search look 5 seconds old without waiting.
        search.search_start = wall_clock() - 500;
        search.limits.time_allotted = c.allotted;
        search.limits.time_max = c.max;
        // The wish for more time belongs to the searcher, whereas the limits and the stop flag are
        // in the shared search state.
        engine->searcher.extend_time = c.extend;
        search.limits.ponder = c.pondering;
        search.limits.infinite = c.analysing;
        testing::internal::CaptureStdout();
        check_time(*engine);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "") << c.what;
        EXPECT_EQ(search.stop_search, c.stops) << c.what;
    }
}

// Two calls in a row must give a single status line. The unlimited budget keeps the 10 elapsed
// seconds from stopping the search, and a node count of zero makes the printed nps predictable.
TEST(CheckTime, UciStatusLineAtMostEveryThreeSeconds) {
    reset_options();
    reset_search_state();
    auto engine = std::make_unique<Engine>();
    resize_hash(16);
    install_search_reports();
    set_protocol(PROTOCOL_UCI);
    search.search_start = wall_clock() - 1000;
    search.limits.time_allotted = UNLIMITED_TIME;
    engine->searcher.node_count = 0;
    testing::internal::CaptureStdout();
    check_time(*engine);
    check_time(*engine);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "info hashfull 0 nps 0\n");
    // After a line is printed this field lies ahead of the current second. Asking for one second
    // rather than three leaves room for time passing between the call and the check.
    EXPECT_GE(search.last_info_time, calendar_seconds() + 1);
    EXPECT_EQ(search.stop_search, 0);
}

TEST(Clocks, CentisecondsStayContinuousAcrossTheWrapOfTheMillisecondTick) {
    // A search started just before the tick passes 2^32 milliseconds (49.7 days of uptime) has
    // run for 2 centiseconds, not for the whole range of the count.
    const uint64_t wrap = uint64_t(1) << 32;
    // Each tick is cut to whole centiseconds before the subtraction, so the result can differ from
    // the rounded span: 1000 to 1999 gives 199 - 100 = 99. In the row at ten times the wrap the
    // centisecond count itself passes 2^32, from 4294967286 to 4294967386.
    struct Case {
        uint64_t start_ms, now_ms;
        uint32_t elapsed;
    } cases[] = {
        {wrap - 5, wrap + 15, 2},
        {wrap - 10, wrap, 1},
        {wrap - 1, wrap + 123456, 12346},
        {10 * wrap - 100, 10 * wrap + 900, 100},
        {1000, 1999, 99},
    };
    for (const Case& c : cases)
        EXPECT_EQ(tick_centiseconds(c.now_ms) - tick_centiseconds(c.start_ms), c.elapsed)
            << c.start_ms << " " << c.now_ms;
}

TEST(Clocks, ElapsedAndNodesPerSecond) {
    reset_search_state();
    auto engine = std::make_unique<Engine>();
    search.search_start = wall_clock() - 400;
    engine->searcher.node_count = 4000000000u; // times 100 needs 64 bits
    const uint32_t e = elapsed();
    // The lower bound is exact because the start was set back by 400; the upper one allows nearly
    // 4 seconds of delay on a busy machine.
    EXPECT_GE(e, 400u);
    EXPECT_LT(e, 800u);
    // 4000000000 * 100 / 400 is 1000000000, the most the rate can be here, and it still fits an
    // int. At 800 elapsed it would be half of that, hence the lower bound.
    const int nps = nodes_per_second(*engine);
    EXPECT_LE(nps, 1000000000);
    EXPECT_GT(nps, 500000000);
}

} // namespace

namespace {

// Level rows as the engine plays them, with the material of the start position they give.
TEST(SetLevel, RowsTakeEffectAtOnce) {
    init_evaluation_tables();
    init_hash_keys();
    reset_options();
    reset_search_state();
    resize_hash(16);
    Engine* engine = create_engine_record();
    // The new record needs its pawn cache before the probe below. The size is in bytes, as
    // run_test_suite passes an entry count times the entry size.
    allocate_pawn_cache(engine->eval.pawn_cache, 30 * 4);
    setup_start_position(engine->pos);
    struct Case {
        int level, knight, bishop, rook, queen, king_safety, max_depth, random_range;
    } cases[] = {
        {1, 120, 120, 200, 300, 0, 12, 30},  {2, 180, 140, 200, 350, 2, 12, 30},
        {3, 250, 250, 500, 970, 4, 24, 30},  {4, 300, 300, 500, 970, 4, 24, 10},
        {5, 300, 300, 500, 970, 4, 48, 10},  {6, 300, 300, 500, 970, 4, 72, 10},
        {7, 300, 300, 500, 970, 4, 84, 0},   {8, 300, 300, 500, 970, 4, 96, 0},
        {9, 300, 300, 500, 970, 4, 108, 0},  {10, 300, 300, 500, 970, 4, 120, 0},
        {11, 300, 300, 500, 970, 4, 768, 0},
    };
    for (const Case& c : cases) {
        // Something in both caches that the level change must wipe.
        store_hash(*engine, 0x123, 12, 0, 0, BOUND_EXACT);
        // The pointer is kept across set_level so that the same entry can be looked at again
        // afterwards; this relies on the cache being wiped in place and not allocated anew.
        const PawnHashEntry* cached = probe_pawn_structure(engine->eval, engine->pos, 0);
        // With a key of zero here, the later check that the entry was wiped would prove nothing.
        ASSERT_NE(cached->key_low | cached->key_high, 0u);
        testing::internal::CaptureStdout();
        set_level(*engine, c.level);
        EXPECT_EQ(testing::internal::GetCapturedStdout(),
                  "Level " + std::to_string(c.level) + "\n");
        EXPECT_EQ(material_value[KNIGHT], c.knight) << c.level;
        EXPECT_EQ(material_value[BISHOP], c.bishop) << c.level;
        EXPECT_EQ(material_value[ROOK], c.rook) << c.level;
        EXPECT_EQ(material_value[QUEEN], c.queen) << c.level;
        EXPECT_EQ(material_value[PAWN], 100) << c.level;
        EXPECT_EQ(eval_settings.king_safety_weight, c.king_safety) << c.level;
        EXPECT_EQ(options.max_depth, c.max_depth) << c.level;
        EXPECT_EQ(search.random_range, c.random_range) << c.level;
        EXPECT_EQ(playing_level.level, c.level);
        EXPECT_EQ(playing_level.draw_score, 0);
        // Eight pawns, two each of knight, bishop and rook, and one queen: level 1 gives 800 + 2 *
        // 440 + 300 = 1980. The position stores its sums, so they must be recomputed when the
        // piece values change.
        const int material = 800 + 2 * (c.knight + c.bishop + c.rook) + c.queen;
        EXPECT_EQ(engine->pos.material[WHITE_SIDE], material) << c.level;
        EXPECT_EQ(engine->pos.material[BLACK_SIDE], material) << c.level;
        int alpha = 0;
        // The same probe returns HASH_CUTOFF in the loop below, where the entry survives, so
        // HASH_CONTINUE means it is gone.
        EXPECT_EQ(probe_hash(*engine, 12, 0, alpha, 10), HASH_CONTINUE) << c.level;
        EXPECT_EQ(cached->key_low | cached->key_high, 0u) << c.level;
    }
    // Out of range: both lines and nothing else changes.
    set_level(*engine, 3);
    // The values just outside 1 to 11, and a negative one. Everything checked afterwards must
    // still be as level 3 left it.
    for (int n : {0, 12, -1}) {
        store_hash(*engine, 0x123, 12, 0, 0, BOUND_EXACT);
        testing::internal::CaptureStdout();
        set_level(*engine, n);
        EXPECT_EQ(testing::internal::GetCapturedStdout(),
                  "Level " + std::to_string(n) + "\nlevel out of range\n");
        EXPECT_EQ(material_value[KNIGHT], 250);
        EXPECT_EQ(options.max_depth, 24);
        EXPECT_EQ(search.random_range, 30);
        EXPECT_EQ(playing_level.level, 3);
        EXPECT_EQ(engine->pos.material[WHITE_SIDE], 800 + 2 * 1000 + 970);
        int alpha = 0;
        // A refused level must not clear the hash table either.
        EXPECT_EQ(probe_hash(*engine, 12, 0, alpha, 10), HASH_CUTOFF) << n;
    }
    // Piece values and options outlive this test, so it does not leave the weakened level 3 in
    // force.
    set_level(*engine, 11);
    free_engine_record(engine);
}

} // namespace
