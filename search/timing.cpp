#include "search/timing.h"

#include <cstdio>

#include "core/output.h"
#include "core/settings.h"
#include "eval/eval.h"
#include "eval/pawns.h"
#include "search/hash.h"
#include "search/threads.h"

// clang-format off
const LevelRow level_table[LEVEL_COUNT] = {
    // knight bishop rook queen  king safety  depth  random  draw
    {120, 120, 200, 300,   0,  1, 30, 0},
    {180, 140, 200, 350,   2,  1, 30, 0},
    {250, 250, 500, 970,   4,  2, 30, 0},
    {300, 300, 500, 970,   4,  2, 10, 0},
    {300, 300, 500, 970,   4,  4, 10, 0},
    {300, 300, 500, 970,   4,  6, 10, 0},
    {300, 300, 500, 970,   4,  7,  0, 0},
    {300, 300, 500, 970,   4,  8,  0, 0},
    {300, 300, 500, 970,   4,  9,  0, 0},
    {300, 300, 500, 970,   4, 10,  0, 0},
    {300, 300, 500, 970,   4, 64,  0, 0},
};
// clang-format on

PlayingLevel playing_level = {LEVEL_COUNT, 0};

uint32_t elapsed() {
    return wall_clock() - search.search_start;
}

int nodes_per_second(const Engine& engine) {
    const uint32_t e = elapsed();
    if (e == 0)
        return 0;
    return int(searched_nodes(engine) * 100 / e);
}

void allot_time(const Engine& engine, SearchLimits& limits) {
    // Worked out in 64 bits: six times a budget of half a full clock passes 32 bits.
    const int side = engine.pos.side_to_move;
    const uint64_t clock = limits.time[side];
    const int given_increment = limits.inc[side];
    const uint64_t increment = given_increment > 0 ? uint64_t(given_increment) : 0;
    uint64_t t;
    if (limits.moves_to_go > 0) {
        t = clock / uint64_t(limits.moves_to_go) + increment;
    } else if (options.control_moves > 0) {
        const uint64_t control = uint64_t(options.control_moves);
        const uint64_t played = uint64_t(game_ply_count(*engine.history)) / 2;
        const uint64_t left = (played / control + 1) * control - played;
        t = clock / left + increment;
    } else {
        // Three quarters of the increment; for whole seconds the same as 300 * seconds / 4.
        t = clock / 25;
        if (increment != 0)
            t += 3 * increment / 4;
    }
    // Short of time, think less than the arithmetic says.
    if (clock < 1000)
        t /= 2;
    if (clock < 500)
        t /= 2;
    if (clock < 200)
        t /= 2;
    if (t > clock / 2)
        t = clock / 2;
    if (t < MIN_MOVE_TIME)
        t = MIN_MOVE_TIME;
    uint64_t most = 6 * t > clock / 2 ? t : 6 * t;
    // The clock is a hard limit, the floor above included: the search ends CLOCK_MARGIN before
    // the flag would fall. With that little or less left the budget is 0, and the search answers
    // with what it has at its first look at the clock.
    const uint64_t cap = clock > CLOCK_MARGIN ? clock - CLOCK_MARGIN : 0;
    if (t > cap)
        t = cap;
    if (most > cap)
        most = cap;
    limits.time_allotted = uint32_t(t);
    limits.time_max = uint32_t(most);
    if (limits.move_time != 0)
        limits.time_allotted = limits.time_max = limits.move_time;
}

int poll_gap_before(uint64_t nodes_left) {
    // Every alpha-beta node brings a few quiescence nodes with it; polling after an eighth of
    // the nodes left, the polls close in on the limit without passing it by much.
    const uint64_t gap = nodes_left / 8;
    if (gap < 1)
        return 1;
    return gap < uint64_t(POLL_INTERVAL) ? int(gap) : POLL_INTERVAL;
}

void check_time(Engine& engine) {
    const uint32_t e = elapsed();
    if (search_host.on_status) {
        const int64_t now = calendar_seconds();
        if (now > search.last_info_time &&
            search_host.on_status(searched_nodes(engine), nodes_per_second(engine)))
            search.last_info_time = now + 2;
    }
    const SearchLimits& limits = search.limits;
    if (e >= limits.time_allotted && !limits.ponder && !limits.infinite &&
        (engine.searcher.extend_time == 0 || e > limits.time_max))
        search.stop_search = 1;
    // The node limit counts every searcher's nodes. The others count on while the first counts
    // toward its next poll, so the gap shrinks by their number.
    if (limits.nodes != 0 && !limits.ponder) {
        const uint64_t nodes = searched_nodes(engine);
        if (nodes >= limits.nodes)
            search.stop_search = 1;
        else
            engine.searcher.poll_countdown =
                poll_gap_before((limits.nodes - nodes) / uint64_t(searcher_count()));
    }
    if (search.node_ceiling != 0) {
        if (engine.searcher.node_count >= search.node_ceiling) {
            search.stop_search = 1;
        } else {
            const int gap = poll_gap_before(search.node_ceiling - engine.searcher.node_count);
            if (gap < engine.searcher.poll_countdown)
                engine.searcher.poll_countdown = gap;
        }
    }
}

void check_helper_nodes() {
    const uint64_t limit = search.limits.nodes;
    if (limit != 0 && !pondering_now() && helper_nodes() >= limit)
        search.stop_search = 1;
}

const char* time_text(uint32_t start, uint32_t end) {
    static char text[32];
    const uint32_t d = end - start;
    const uint32_t s = d / 100;
    if (s < 60)
        snprintf(text, sizeof text, "%u.%02u", s, d % 100);
    else
        snprintf(text, sizeof text, "%u:%02u", d / 6000, s % 60);
    return text;
}

void set_level(Engine& engine, int n) {
    print_and_log("Level %d\n", n);
    if (n < 1 || n > LEVEL_COUNT) {
        print_and_log("level out of range\n");
        return;
    }
    const LevelRow& row = level_table[n - 1];
    material_value[KNIGHT] = row.knight;
    material_value[BISHOP] = row.bishop;
    material_value[ROOK] = row.rook;
    material_value[QUEEN] = row.queen;
    eval_settings.king_safety_weight = row.king_safety_weight;
    search.random_range = row.random_range;
    options.max_depth = row.depth * ONE_PLY;
    playing_level.level = n;
    playing_level.draw_score = row.draw_score;
    clear_hash();
    clear_pawn_cache(engine.eval.pawn_cache);
    recompute_material(engine.pos);
}
