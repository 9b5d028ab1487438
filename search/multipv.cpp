/*
 * Scores the root moves separately so that the k best can be shown, each with its own line of
 * play. Each iteration takes the lines in the order the last one left them: the first k are
 * searched until their scores are exact, the others only tested against the k-th best so far. All
 * state lives in the engine record, where analysis_lines reads it. The search goes through
 * prepare_search, build_root_moves and the iterations in that order, and ends by making the best
 * line the engine's answer.
 */
#include "search/multipv.h"

#include <cstdio>
#include <cstring>

#include "board/attacks.h"
#include "board/notation.h"
#include "core/output.h"
#include "core/settings.h"
#include "search/alphabeta.h"
#include "search/report.h"
#include "search/root.h"
#include "search/timing.h"

// Half width of the window a line keeps around its last score.
static constexpr int LINE_WINDOW = 35;

static void take_line_pv(Engine& engine, AnalysisLine& line, Move m);

// Taking a long lets an oversized number be clamped before it is narrowed to int.
int multipv_in_range(long n) {
    return n < 1 ? 1 : n > MAX_MULTIPV ? MAX_MULTIPV : int(n);
}

// The pointer leads into the engine record itself, so the next analyse_multipv overwrites what it
// shows.
const AnalysisLine* analysis_lines(const Engine& engine, int& count) {
    count = engine.line_count;
    return engine.lines;
}

// The line becomes m followed by the child's best line, lengthened from the table.
static void take_line_pv(Engine& engine, AnalysisLine& line, Move m) {
    SearchStack& st = engine.stack;
    // Row 1 must still be the one left by the search of m.
    update_pv(engine, 0, m);
    extend_pv(engine);
    int length = st.pv_length[0];
    if (length > MAX_PV_MOVES)
        length = MAX_PV_MOVES;
    memcpy(line.line, st.pv_table[0], size_t(length) * sizeof(Move));
    line.line_length = length;
}

SearchResult analyse_multipv(Engine& engine, const SearchLimits& limits, int k) {
    Position& pos = engine.pos;
    SearchStack& st = engine.stack;
    AnalysisLine* lines = engine.lines;
    int& line_count = engine.line_count;
    if (k < 1)
        k = 1;

    // The picker of the root reads the check flag that prepare_search sets.
    prepare_search(engine, limits);
    pos.key_stack[pos.key] = compute_key(pos);
    st.move_stack_start[1] = 0;
    build_root_moves(engine, 0);
    line_count = engine.root_move_count;
    for (int i = 0; i < line_count; i++) {
        AnalysisLine& line = lines[i];
        memset(&line, 0, sizeof line);
        line.move = engine.root_moves[i].move;
        line.line[0] = line.move;
        line.line_length = 1;
        // With no score yet to centre on, the first window is full and neither re-search test
        // below can fire.
        line.alpha = -MATE_SCORE;
        line.beta = MATE_SCORE;
    }
    report_search_start(engine, true);

    const int side = pos.side_to_move;
    for (engine.searcher.iteration_depth = ONE_PLY; iteration_due(engine) && line_count > 0;
         engine.searcher.iteration_depth += ONE_PLY) {
        const int depth = engine.searcher.iteration_depth + ROOT_DEPTH_BONUS;
        prepare_iteration(engine);
        engine.searcher.selective_depth = 0;
        for (int i = 0; i < line_count && !search.stop_search; i++) {
            AnalysisLine& line = lines[i];
            const Move m = line.move;
            st.current_move[1] = m;
            line.depth = engine.searcher.iteration_depth;
            engine.searcher.current_root_index = i;
            // Only the i lines finished in this iteration are sorted, so the reference to line i
            // stays good and lines[k - 1] is the k-th best of them once i reaches k.
            sort_by_score(lines, i);
            if (i >= k) {
                // Only a move that beats the k-th best line needs its exact score.
                const int w = lines[k - 1].score;
                line.alpha = w - 1;
                line.beta = w;
            }
            report_current_move(engine, depth, m);

            // Each bound is opened at most once, so the repeats end. With k = 3 and a third score
            // of 20, a later move is tried with 19..20; a result of 25 opens beta, and the second
            // search can return the exact score.
            while (!search.stop_search) {
                engine.searcher.root_window_alpha = line.alpha;
                engine.searcher.root_window_beta = line.beta;
                st.move_stack_start[1] = 0;
                make_move(pos, m);
                st.mate_threat[1] = 0;
                st.later_child[1] = 0;
                // side was read before the move, so side ^ 1 is the opponent now to move.
                const int gives_check = in_check(pos, side ^ 1);
                st.ply_in_check[1] = gives_check;
                int flags = 0;
                const int ext = root_extension(m, gives_check, flags);
                st.extension_flags[1] = flags;
                const int v =
                    search_root_child(engine, depth + ext - ONE_PLY, line.alpha, line.beta);
                // Taken back before the stop test, so that a stopped search also leaves the root
                // position.
                unmake_move(pos, m);
                // What a stopped search returns is no score.
                if (search.stop_search)
                    break;
                line.score = v;
                if (v >= line.beta && line.beta < MATE_SCORE) {
                    line.beta = MATE_SCORE;
                    continue;
                }
                if (v <= line.alpha && line.alpha > -MATE_SCORE) {
                    // One of the first k needs a true score; for the rest, a score below the k-th
                    // best is enough to drop them.
                    if (i < k) {
                        line.alpha = -MATE_SCORE;
                        continue;
                    }
                    line.alpha = v - LINE_WINDOW;
                    line.beta = v + LINE_WINDOW;
                    break;
                }
                line.time = elapsed();
                // A score of 20 gives the next iteration -15..55.
                line.alpha = v - LINE_WINDOW;
                line.beta = v + LINE_WINDOW;
                take_line_pv(engine, line, m);
                // A tie with the k-th line gets an exact score but is not shown.
                const bool shown = i < k || v > lines[k - 1].score;
                if (shown && engine.searcher.iteration_depth >= 2 * ONE_PLY) {
                    // This sort may move the entry line refers to, so line is not used after it.
                    sort_by_score(lines, i + 1);
                    report_multipv_table(engine, depth, lines, i + 1, k, false);
                }
                break;
            }
        }
        if (search.stop_search)
            break;
        sort_by_score(lines, line_count);
        // The first iteration's scores are too shallow to be worth a table.
        if (engine.searcher.iteration_depth >= 2 * ONE_PLY)
            report_multipv_table(engine, engine.searcher.iteration_depth + ROOT_DEPTH_BONUS, lines,
                                 line_count, k, true);
    }

    // The answer is the best line's first move alone.
    if (line_count > 0) {
        st.pv_table[0][0] = lines[0].move;
        st.pv_length[0] = 1;
        engine.best_move = lines[0].move;
        engine.root_score = lines[0].score;
    } else {
        // Without a root move the score is mate when in check, otherwise a draw.
        st.pv_length[0] = 0;
        engine.best_move = 0;
        engine.root_score = st.ply_in_check[0] ? -MATE_SCORE : 0;
    }
    engine.searcher.ponder_move = 0;
    report_summary(engine);
    return search_result(engine);
}
