/*
 * Packs the state of the running search into records and hands them to the callbacks in
 * search_host, skipping those not installed. Helpers run the same root_search as the first
 * searcher, so the reports made from it return at once for a helper. Most functions only read the
 * search's state; extend_pv also lengthens the principal variation in place, playing moves on the
 * engine's position and taking them back.
 */
#include "search/report.h"

#include "board/move.h"
#include "core/clock.h"
#include "core/output.h"
#include "core/settings.h"
#include "search/hash.h"
#include "search/root.h"
#include "search/syzygy.h"
#include "search/threads.h"
#include "search/timing.h"

SearchProgress search_progress(const Engine& engine, int depth) {
    SearchProgress p;
    p.depth = depth / ONE_PLY;
    p.selective_depth = engine.searcher.selective_depth;
    p.nodes = searched_nodes(engine);
    p.nps = nodes_per_second(engine);
    p.start_time = search.search_start;
    p.elapsed = elapsed();
    p.move_index = engine.searcher.current_root_index;
    p.move_count = engine.root_move_count;
    return p;
}

// The record refers to the live pv_table[0], so its moves hold only until the search changes that
// line. When the Syzygy tables ranked the root, syzygy_root_score replaces any score that is not a
// mate by the one for the tables' result.
static LineReport line_report(const Engine& engine, int depth, int score, int length) {
    LineReport line;
    line.progress = search_progress(engine, depth);
    line.score = syzygy_root_score(score);
    line.pv = engine.stack.pv_table[0];
    line.pv_length = length;
    return line;
}

void report_search_start(Engine& engine, bool multipv) {
    if (search_host.on_search_start)
        search_host.on_search_start(engine, multipv);
}

void report_current_move(Engine& engine, int depth, Move move) {
    if (engine.searcher.helper)
        return; // only the first searcher reports
    if (search_host.on_current_move)
        search_host.on_current_move(engine, search_progress(engine, depth), move);
}

void report_new_best(Engine& engine, int depth, int score) {
    if (engine.searcher.helper)
        return; // only the first searcher reports
    if (!options.output_enabled)
        return;
    // Comes after the output test because it costs a table probe per added move. The longer line
    // stays in pv_table[0], where report_iteration_end shows it and think may take its second move
    // to ponder on. The position must be the root's.
    extend_pv(engine);
    if (search_host.on_new_best)
        search_host.on_new_best(engine,
                                line_report(engine, depth, score, engine.stack.pv_length[0]));
}

void report_iteration_end(Engine& engine, int depth, int score) {
    if (engine.searcher.helper)
        return; // only the first searcher reports
    if (search_host.on_iteration_end)
        search_host.on_iteration_end(engine,
                                     line_report(engine, depth, score, engine.stack.pv_length[0]));
}

// root_search takes the move back before this call and plays it again afterwards, so the callback
// sees the root position.
void report_research(Engine& engine, int depth, Move move) {
    if (engine.searcher.helper)
        return; // only the first searcher reports
    if (search_host.on_research)
        search_host.on_research(engine, search_progress(engine, depth), move);
}

void report_fail_high(Engine& engine, int depth, int score) {
    if (engine.searcher.helper)
        return; // only the first searcher reports
    // Length 1 limits the report to the first move, as the score is only a bound.
    if (search_host.on_fail_high)
        search_host.on_fail_high(engine, line_report(engine, depth, score, 1));
}

void report_fail_low(Engine& engine, int depth, int bound) {
    if (engine.searcher.helper)
        return; // only the first searcher reports
    if (search_host.on_fail_low)
        search_host.on_fail_low(engine, line_report(engine, depth, bound, 1));
}

// count carries all n lines and k the number wanted, so a callback has to stop at the smaller of
// the two. The lines remain the caller's array.
void report_multipv_table(Engine& engine, int depth, const AnalysisLine* lines, int n, int k,
                          bool iteration_end) {
    if (!search_host.on_multipv_table)
        return;
    MultiPvReport table;
    table.progress = search_progress(engine, depth);
    table.lines = lines;
    table.count = n;
    table.k = k;
    table.iteration_end = iteration_end;
    search_host.on_multipv_table(engine, table);
}

void report_summary(const Engine& engine) {
    if (!search_host.on_summary)
        return;
    SearchSummary summary;
    summary.start_time = search.search_start;
    summary.elapsed = elapsed();
    summary.cpu_time = cpu_time() - search.cpu_start;
    summary.nodes = searched_nodes(engine);
    summary.nps = nodes_per_second(engine);
    summary.tb_probes = engine.searcher.tb_probes;
    // Helpers keep their own Syzygy counters, so theirs are added here. think stops the helpers
    // before the summary.
    summary.syzygy_probes = engine.searcher.syzygy_probes + helper_syzygy_counts(false);
    summary.syzygy_hits = engine.searcher.syzygy_hits + helper_syzygy_counts(true);
    summary.tb_hits = engine.searcher.tb_hits;
    // Tells whether probing was enabled for this search, not whether a probe took place;
    // prepare_search sets probe_pieces to 0 when the option is off or no tables are loaded.
    summary.syzygy_used = syzygy_search.probe_pieces > 0;
    search_host.on_summary(summary);
}

void extend_pv(Engine& engine) {
    SearchStack& ss = engine.stack;
    Position& pos = engine.pos;
    Move* pv = ss.pv_table[0];
    int length = ss.pv_length[0];
    // A longer line is cut for good, since the length is written back at the end.
    if (length > MAX_PV_MOVES)
        length = MAX_PV_MOVES;
    // Plays the searched line out first, so that the probes below start from its last position.
    for (int i = 0; i < length; i++) {
        if (!move_is_valid(pos, pv[i]))
            fatal_error("Invalid pv move");
        make_move(pos, pv[i]);
    }
    while (length < MAX_PV_MOVES) {
        // The probe writes the search's slots for this ply; the search may still need them.
        const Move saved_move = ss.hash_move[length];
        const int32_t saved_threat = ss.mate_threat[length + 1];
        int alpha = -MATE_SCORE;
        // Only the hash move the probe leaves behind matters; its result is ignored.
        probe_hash(engine, 0, length, alpha, MATE_SCORE);
        const Move m = ss.hash_move[length];
        // Restored before any break below, so each way out leaves the search's slots as they were.
        ss.hash_move[length] = saved_move;
        ss.mate_threat[length + 1] = saved_threat;
        if (m == 0 || !move_is_valid(pos, m))
            break;
        // Table moves can lead round in a circle. Moves are compared, not positions: after a line
        // A B C D, a table move A ends the extension.
        bool repeated = false;
        for (int i = 0; i < length && !repeated; i++)
            repeated = pv[i] == m;
        if (repeated)
            break;
        pv[length++] = m;
        make_move(pos, m);
    }
    // Unmaking runs backwards over searched and added moves alike, which is why each added move is
    // entered in pv before it is played.
    for (int i = length - 1; i >= 0; i--)
        unmake_move(pos, pv[i]);
    ss.pv_length[0] = length;
}
