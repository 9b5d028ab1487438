/*
 * Runs the built-in positions through the search at a fixed depth and adds up nodes and time. One
 * loop serves both entry points: run_bench prints each position and the totals, while bench_totals
 * only hands the totals back. The loop empties the tables before each position, so a position's
 * node count does not depend on the ones before it.
 */
#include "testsuite/bench.h"

#include <chrono>
#include <cinttypes>
#include <cstdio>
#include <cstring>

#include "board/fen.h"
#include "board/movegen.h"
#include "board/notation.h"
#include "core/output.h"
#include "core/settings.h"
#include "eval/pawns.h"
#include "search/hash.h"
#include "search/ordering.h"
#include "search/root.h"
#include "search/search.h"
#include "search/timing.h"
#include "testsuite/bench_positions.h"

int search_to_depth(Engine& engine, int depth, SearchResult& result) {
    int legal = count_legal_moves(engine.pos);
    if (legal == 0)
        return 0;
    // Zeroed first so that no other limit is set; then depth alone ends the search, as both time
    // limits are lifted.
    SearchLimits limits;
    memset(&limits, 0, sizeof limits);
    limits.depth = depth * ONE_PLY;
    limits.time_allotted = UNLIMITED_TIME;
    limits.time_max = UNLIMITED_TIME;
    result = think(engine, limits);
    return legal;
}

// The bench's searches; each position's line is printed when print_positions is set. False when
// a position cannot be read (said on standard error).
static bool bench_searches(Engine& engine, int depth, int lines, bool print_positions,
                           uint64_t& total_nodes, long long& ms) {
    // The engine's own output is silenced during the run and the caller's setting is put back on
    // both ways out.
    const int output_before = options.output_enabled;
    options.output_enabled = 0;
    options.multipv = lines;
    total_nodes = 0;
    auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < BENCH_POSITION_COUNT; i++) {
        clear_hash();
        clear_pawn_cache(engine.eval.pawn_cache);
        clear_move_ordering(engine);
        engine.root_score = 0;
        if (!read_fen(engine.pos, *engine.history, BENCH_POSITIONS[i])) {
            options.output_enabled = output_before;
            fprintf(stderr, "cannot read the bench position \"%s\"\n", BENCH_POSITIONS[i]);
            return false;
        }
        // Starts at zero because search_to_depth leaves it untouched when there is no legal move;
        // such a position then adds no nodes.
        SearchResult result = {};
        search_to_depth(engine, depth, result);
        total_nodes += result.nodes;
        if (print_positions)
            printf("position %d bestmove %s score %d nodes %" PRIu64 "\n", i + 1,
                   move_text(result.best_move, true), result.score, result.nodes);
    }
    auto stop = std::chrono::steady_clock::now();
    // The time covers clearing the tables and reading the positions as well as searching.
    ms = std::chrono::duration_cast<std::chrono::milliseconds>(stop - start).count();
    options.output_enabled = output_before;
    return true;
}

bool bench_totals(Engine& engine, int depth, uint64_t& nodes, long long& ms) {
    return bench_searches(engine, depth, 1, false, nodes, ms);
}

int run_bench(Engine& engine, int depth, int lines) {
    uint64_t total_nodes = 0;
    long long ms = 0;
    if (!bench_searches(engine, depth, lines, true, total_nodes, ms))
        return 1;
    // A run shorter than a millisecond gives 0 instead of dividing by zero. Otherwise 1500000
    // nodes in 750 ms make 2000000 per second.
    unsigned long long nps = ms > 0 ? total_nodes * 1000 / uint64_t(ms) : 0;
    printf("nodes %llu time_ms %lld nps %llu\n", (unsigned long long)total_nodes, ms, nps);
    fflush(stdout);
    return 0;
}
