#include "search/root.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "board/attacks.h"
#include "core/output.h"
#include "core/settings.h"
#include "eval/eval.h"
#include "search/alphabeta.h"
#include "search/hash.h"
#include "search/multipv.h"
#include "search/ordering.h"
#include "search/quiesce.h"
#include "search/report.h"
#include "search/syzygy.h"
#include "search/tablebase.h"
#include "search/threads.h"
#include "search/timing.h"

// The hook may raise stop_search, so callers must look at that flag again before starting more
// work.
static void check_solution(Engine& engine, int iteration_end) {
    if (engine.test_suite_mode && engine.solution_check)
        engine.solution_check(engine, iteration_end);
}

// Half width of the aspiration window around the previous iteration's score.
static constexpr int ASPIRATION = 35;

static bool stop_rules_apply(const Engine& engine);
static bool in_searchmoves(Move m);
static void move_to_front(Engine& engine, int index);
static void store_pv_in_hash(Engine& engine);
static void keep_syzygy_root_moves(Engine& engine);

SyzygyRoot syzygy_root = {-1, {}, {}, 0};

// The early stop rules are for timed game searches only.
static bool stop_rules_apply(const Engine& engine) {
    return !engine.test_suite_mode && !search.limits.ponder && !search.limits.infinite;
}

static bool in_searchmoves(Move m) {
    for (const Move* s = search.limits.searchmoves; *s; s++)
        if (*s == m)
            return true;
    return false;
}

// Record index moves to slot 0; the records before it shift down by one.
static void move_to_front(Engine& engine, int index) {
    // The copy is taken first because the shift overwrites slot index. With index 3, records 0 to
    // 2 land in 1 to 3; with index 0 nothing moves.
    RootMove chosen = engine.root_moves[index];
    memmove(engine.root_moves + 1, engine.root_moves, index * sizeof(RootMove));
    engine.root_moves[0] = chosen;
}

// Makes every PV move the hash move of its position for the next iteration.
static void store_pv_in_hash(Engine& engine) {
    Position& pos = engine.pos;
    SearchStack& st = engine.stack;
    // The flag is restored at the end, so a stop raised during the iteration still ends the loop
    // in think.
    int saved_stop = search.stop_search;
    search.stop_search = 0;
    int length = st.pv_length[0];
    for (int i = 0; i < length; i++) {
        Move m = st.pv_table[0][i];
        int alpha = 0;
        // The probe is made for hash_move[i] alone. An entry that already names the PV move is
        // left as it is, keeping its depth and score.
        probe_hash(engine, 0, i, alpha, 0);
        if (st.hash_move[i] != m)
            store_hash(engine, m, 0, i, -(MATE_SCORE - 1), BOUND_LOWER);
        make_move(pos, m);
    }
    // Moves are taken back last first, which returns the board to the root position.
    for (int i = length - 1; i >= 0; i--)
        unmake_move(pos, st.pv_table[0][i]);
    search.stop_search = saved_stop;
}

int search_root_child(Engine& engine, int depth, int alpha, int beta) {
    if (depth >= ONE_PLY)
        return -alpha_beta(engine, depth, 1, -beta, -alpha, 1);
    return -quiesce(engine, 1, -beta, -alpha);
}

void prepare_searcher(Engine& engine) {
    Position& pos = engine.pos;
    SearchStack& st = engine.stack;
    SearcherState& s = engine.searcher;
    s.node_count = 0;
    s.tb_probes = 0;
    s.tb_hits = 0;
    s.syzygy_probes = 0;
    s.syzygy_hits = 0;
    prepare_evaluation(engine.eval, pos.side_to_move);
    st.pv_length[0] = 0;
    st.mate_threat[1] = 0;
    st.later_child[1] = 0;
    st.extension_flags[0] = 0;
    st.ply_in_check[0] = in_check(pos, pos.side_to_move);
    s.ponder_move = 0;
    s.tablebase_win = 0;
    s.selective_depth = 0;
    const int draw = engine.history->draw_score;
    s.side_draw_score[pos.side_to_move] = draw;
    s.side_draw_score[pos.side_to_move ^ 1] = -draw;
}

void prepare_search(Engine& engine, const SearchLimits& limits) {
    search.limits = limits;
    prepare_searcher(engine);
    reset_helper_nodes();
    // The node limit is looked at where the search polls; the first poll comes soon enough.
    if (limits.nodes != 0)
        engine.searcher.poll_countdown = poll_gap_before(limits.nodes);
    if (search.node_ceiling != 0)
        engine.searcher.poll_countdown = poll_gap_before(search.node_ceiling);
    reset_hash_statistics();
    tb_search_enabled = options.tb_enabled;
    const bool syzygy = options.syzygy_enabled && syzygy_tables.largest > 0;
    syzygy_search.probe_pieces =
        syzygy ? std::min(options.syzygy_probe_limit, syzygy_tables.largest) : 0;
    syzygy_search.probe_depth = options.syzygy_probe_depth * ONE_PLY;
    syzygy_search.rule50 = options.syzygy_50_move_rule != 0;
    syzygy_root.count = -1;
    search.stop_search = 0;
    search.search_start = wall_clock();
    search.cpu_start = cpu_time();
}

int search_root_window(Engine& engine, int alpha, int beta) {
    int v = 0;
    while (!search.stop_search) {
        v = root_search(engine, engine.searcher.iteration_depth + ROOT_DEPTH_BONUS, 0, alpha, beta);
        if (v > alpha)
            engine.root_score = v;
        if (search.stop_search)
            break;
        if (v >= beta) {
            engine.root_moves[0].flags |= ROOT_FAILED_HIGH;
            engine.root_moves[0].flags &= ~ROOT_SEARCHED;
            beta = MATE_SCORE;
            check_solution(engine, 0);
            continue;
        }
        // Nothing scores below a mate at the root itself: a root without a move to search
        // (mated, or none of its replies among the searchmoves) has nothing to search again.
        if (v <= alpha && (engine.root_move_count == 0 || alpha == -MATE_SCORE))
            break;
        if (v <= alpha) {
            for (int i = 0; i < engine.root_move_count; i++)
                engine.root_moves[i].flags &= ~ROOT_SEARCHED;
            engine.root_moves[0].flags |= ROOT_FAILED_LOW;
            alpha = -MATE_SCORE;
            continue;
        }
        break;
    }
    return v;
}

int root_extension(Move m, int gives_check, int& flags) {
    int ext = 0;
    flags = 0;
    if (gives_check) {
        ext += ONE_PLY;
        flags |= EXTEND_CHECK;
    }
    if (pawn_reaches_seventh(m)) {
        ext += ONE_PLY;
        flags |= EXTEND_PAWN_SEVENTH;
    }
    return ext > ONE_PLY ? ONE_PLY : ext;
}

bool iteration_due(const Engine& engine) {
    return (engine.searcher.iteration_depth <= search.limits.depth ||
            engine.searcher.iteration_depth == ONE_PLY) &&
           !search.stop_search;
}

void prepare_iteration(Engine& engine) {
    engine.searcher.tb_min_depth = 4 * ONE_PLY;
    engine.searcher.quiesce_limit = (engine.searcher.iteration_depth / ONE_PLY) / 4 + 5;
}

void build_root_moves(Engine& engine, int depth) {
    Position& pos = engine.pos;
    int alpha = 0;
    probe_hash(engine, depth, 0, alpha, 0);
    int side = pos.side_to_move;
    int count = 0;
    for (Move m = first_move(engine, 0); m && count < MAX_ROOT_MOVES; m = next_move(engine, 0)) {
        make_move(pos, m);
        bool illegal = in_check(pos, side);
        unmake_move(pos, m);
        if (illegal || (search.limits.searchmoves[0] && !in_searchmoves(m)))
            continue;
        engine.root_moves[count].move = m;
        engine.root_moves[count].flags = 0;
        engine.root_moves[count].score = 0;
        count++;
    }
    engine.root_move_count = count;
    keep_syzygy_root_moves(engine);
}

// The moves the Syzygy tables keep, in their rank's order (the picker's among equal ranks); all
// of them when none of the kept moves is among the root moves.
static void keep_syzygy_root_moves(Engine& engine) {
    if (syzygy_root.count < 0)
        return;
    RootMove kept[MAX_ROOT_MOVES];
    int rank[MAX_ROOT_MOVES];
    int n = 0;
    for (int i = 0; i < engine.root_move_count; i++)
        for (int k = 0; k < syzygy_root.count; k++)
            if (syzygy_root.moves[k] == engine.root_moves[i].move) {
                int at = n++;
                while (at > 0 && rank[at - 1] < syzygy_root.rank[k]) {
                    kept[at] = kept[at - 1];
                    rank[at] = rank[at - 1];
                    at--;
                }
                kept[at] = engine.root_moves[i];
                rank[at] = syzygy_root.rank[k];
                break;
            }
    if (n == 0)
        return;
    memcpy(engine.root_moves, kept, n * sizeof(RootMove));
    engine.root_move_count = n;
}

void rank_root_by_syzygy(Engine& engine) {
    syzygy_root.count = -1;
    Position& pos = engine.pos;
    if (!syzygy_search.probe_pieces || bit_count(pos.occupied) > syzygy_search.probe_pieces)
        return;
    // Where the Gaviota tables hold the position, their exact mate distance decides.
    if (tablebase_material_allows(pos)) {
        SearcherState& s = engine.searcher;
        const uint32_t probes = s.tb_probes, hits = s.tb_hits;
        int score;
        const bool held = probe_tablebase(pos, score, s);
        s.tb_probes = probes;
        s.tb_hits = hits;
        if (held)
            return;
    }
    Move moves[MAX_MOVES];
    int rank[MAX_MOVES];
    const int count = gen_legal(pos, moves);
    int best_class;
    if (count > MAX_ROOT_MOVES ||
        !syzygy_rank_root_moves(pos, syzygy_search.rule50, moves, count, rank, best_class))
        return;
    // A win keeps only the moves nearest to zeroing: searched among every winning move, the
    // search, which sees the tables only after captures and pawn moves, may shuffle between wins
    // that make no progress until the game repeats. Quickest to zero, the win comes before the
    // fifty-move rule and no position comes twice.
    int wanted = best_class * 1000;
    if (best_class == 2)
        for (int i = 0; i < count; i++)
            wanted = std::max(wanted, rank[i]);
    int n = 0;
    for (int i = 0; i < count; i++)
        if (syzygy_rank_class(rank[i]) == best_class && (best_class != 2 || rank[i] == wanted)) {
            syzygy_root.moves[n] = moves[i];
            syzygy_root.rank[n] = rank[i];
            n++;
        }
    syzygy_root.count = n;
    syzygy_root.best_class = best_class;
}

int syzygy_root_score(int score) {
    if (syzygy_root.count < 0 || abs(score) > MATE_THRESHOLD)
        return score;
    return syzygy_root.best_class == 2   ? SYZYGY_WIN_SCORE
           : syzygy_root.best_class == 0 ? -SYZYGY_WIN_SCORE
                                         : 0;
}

int root_search(Engine& engine, int depth, int ply, int alpha, int beta) {
    Position& pos = engine.pos;
    SearchStack& st = engine.stack;
    pos.key_stack[pos.key] = compute_key(pos);
    engine.searcher.node_count++;
    engine.searcher.root_window_alpha = alpha;
    engine.searcher.root_window_beta = beta;
    st.move_stack_start[ply + 1] = 0;
    if (depth < 2 * ONE_PLY)
        build_root_moves(engine, depth);

    int side = pos.side_to_move;
    int entry_alpha = alpha;
    int best_index = -1;
    bool principal_variation_search =
        engine.searcher.iteration_depth >= 3 * ONE_PLY && !search.random_range;
    for (int i = 0; i < engine.root_move_count; i++) {
        engine.searcher.current_root_index = i;
        RootMove& record = engine.root_moves[i];
        if (!engine.searcher.helper && !engine.searcher.extend_time && i > 0 &&
            !engine.test_suite_mode && elapsed() > search.limits.time_allotted / 2 &&
            alpha + 5 >= search.limits.previous_score && !search.limits.move_time &&
            !search.limits.ponder && !search.limits.infinite) {
            search.stop_search = 1;
            return alpha;
        }
        if (record.flags & ROOT_SEARCHED)
            continue;
        record.flags |= ROOT_SEARCHED;
        Move m = record.move;
        st.current_move[ply + 1] = m;
        report_current_move(engine, depth, m);
        make_move(pos, m);

        // Root moves the tables resolve are scored without a search.
        int tb_score;
        if (tablebase_material_allows(pos)) {
            if (bit_count(pos.occupied) == 2) {
                unmake_move(pos, m);
                record.flags |= ROOT_TABLEBASE;
                record.score = 0;
                if (alpha < 0) {
                    best_index = i;
                    st.pv_length[ply + 1] = 0; // the line is this move alone
                    update_pv(engine, ply, m);
                    engine.searcher.ponder_move = 0;
                    if (beta <= 0) {
                        engine.searcher.extend_time = 1;
                        report_fail_high(engine, depth, 0);
                        move_to_front(engine, i);
                        return 0;
                    }
                    report_new_best(engine, depth, 0);
                    alpha = 0;
                }
                continue;
            }
            if (probe_tablebase(pos, tb_score, engine.searcher)) {
                // The child's result goes on the mate scale at the child's ply, as the tree
                // does, and is then seen from the root.
                int child_ply = ply + 1;
                if (tb_score > 0)
                    tb_score += 1 - child_ply;
                else if (tb_score < 0)
                    tb_score += child_ply;
                int s = -tb_score;
                unmake_move(pos, m);
                record.flags |= ROOT_TABLEBASE;
                record.score = s;
                if (s > alpha) {
                    best_index = i;
                    st.pv_length[ply + 1] = 0; // the line is this move alone
                    update_pv(engine, ply, m);
                    engine.searcher.ponder_move = 0;
                    if (s > 0)
                        engine.searcher.tablebase_win = 1;
                    if (s >= beta) {
                        report_fail_high(engine, depth, s);
                        move_to_front(engine, i);
                        return s;
                    }
                    report_new_best(engine, depth, s);
                    alpha = s;
                }
                continue;
            }
        }

        int gives_check = in_check(pos, side ^ 1);
        st.ply_in_check[ply + 1] = gives_check;
        int flags = 0;
        const int ext = root_extension(m, gives_check, flags);
        st.extension_flags[ply + 1] = flags;
        int child_depth = depth + ext - ONE_PLY;

        int v;
        if (principal_variation_search) {
            st.later_child[ply + 1] = 0;
            if (i == 0) {
                v = search_root_child(engine, child_depth, alpha, beta);
            } else {
                engine.searcher.extend_time++;
                v = search_root_child(engine, child_depth, alpha, alpha + 1);
                if (!search.stop_search && v > alpha && v < beta) {
                    unmake_move(pos, m);
                    report_research(engine, depth, m);
                    make_move(pos, m);
                    v = search_root_child(engine, child_depth, alpha, beta);
                }
                engine.searcher.extend_time--;
            }
        } else {
            v = search_root_child(engine, child_depth, -MATE_SCORE, MATE_SCORE);
            int range = search.random_range;
            if (abs(v) <= MATE_THRESHOLD && range)
                v += int(random32() % uint32_t(range)) - range / 2;
            record.score = v;
        }
        unmake_move(pos, m);
        if (search.stop_search)
            break;

        if (i == 0 && v <= alpha) {
            engine.searcher.extend_time = 1;
            report_fail_low(engine, depth, alpha);
            return v;
        }
        if (v <= alpha)
            continue;
        alpha = v;
        best_index = i;
        update_pv(engine, ply, m);
        engine.searcher.ponder_move = st.pv_length[0] > 1 ? st.pv_table[0][1] : 0;
        if (v >= beta) {
            remember_good_move(engine, m, ply, depth);
            engine.searcher.extend_time = 1;
            report_fail_high(engine, depth, v);
            move_to_front(engine, i);
            return v;
        }
        report_new_best(engine, depth, v);
        check_solution(engine, 0);
    }

    if (engine.root_move_count == 0)
        return st.ply_in_check[ply] ? -(MATE_SCORE - ply) : 0;
    if (alpha > entry_alpha) {
        remember_good_move(engine, engine.root_moves[best_index].move, ply, depth);
        move_to_front(engine, best_index);
        if (!search.stop_search)
            report_iteration_end(engine, depth, alpha);
    }
    // Only the first searcher ends the search.
    if (engine.searcher.helper)
        return alpha;
    if (depth >= 3 * ONE_PLY && engine.root_move_count == 1 && !search.limits.ponder &&
        !search.limits.infinite)
        search.stop_search = 1;
    if (alpha > entry_alpha && engine.root_move_count > 0) {
        bool all_resolved = true;
        for (int i = 0; i < engine.root_move_count; i++)
            all_resolved = all_resolved && (engine.root_moves[i].flags & ROOT_TABLEBASE);
        if (all_resolved)
            search.stop_search = 1;
    }
    if (engine.searcher.iteration_depth < 3 * ONE_PLY || search.random_range)
        sort_by_score(engine.root_moves, engine.root_move_count);
    return alpha;
}

SearchResult search_result(const Engine& engine) {
    SearchResult result;
    result.best_move = engine.best_move;
    result.ponder_move = engine.searcher.ponder_move;
    result.score = syzygy_root_score(engine.root_score);
    result.nodes = searched_nodes(engine);
    result.start_time = search.search_start;
    result.tablebase_win = engine.searcher.tablebase_win != 0;
    return result;
}

// A helper that searched to its end an iteration deeper than any the first searcher began, and
// scored it higher, has the better answer: its line becomes the search's, reported as the last
// line. Mates stay the first searcher's, as do the test-suite runner's answers, a tablebase win
// and a forced move; a depth limit holds for the answer as for the first searcher.
static void answer_with_deeper_helper(Engine& engine, int begun_depth) {
    if (engine.test_suite_mode || engine.searcher.tablebase_win || engine.root_move_count < 2)
        return;
    const Engine* helper = deeper_helper(begun_depth, engine.root_score, search.limits.depth);
    if (!helper || helper->completed.line[0] == engine.best_move)
        return;
    const CompletedIteration& done = helper->completed;
    SearchStack& st = engine.stack;
    for (int i = 0; i < done.length; i++)
        st.pv_table[0][i] = done.line[i];
    st.pv_length[0] = done.length;
    engine.best_move = done.line[0];
    engine.root_score = done.score;
    engine.searcher.ponder_move = done.length > 1 ? done.line[1] : 0;
    report_iteration_end(engine, done.depth + ROOT_DEPTH_BONUS, done.score);
}

SearchResult think(Engine& engine, const SearchLimits& limits) {
    SearchStack& st = engine.stack;
    if (options.multipv > 1)
        return analyse_multipv(engine, limits, options.multipv);
    prepare_search(engine, limits);
    rank_root_by_syzygy(engine);
    report_search_start(engine, false);
    // The helpers search beside the first searcher, which alone reports and answers; the level
    // noise draws from the one random generator and is searched on one searcher.
    if (!search.random_range)
        start_helpers(engine);

    Move easy_move = 0;
    int v = 0;
    int last_score = 0;
    for (engine.searcher.iteration_depth = ONE_PLY; iteration_due(engine);
         engine.searcher.iteration_depth += ONE_PLY) {
        prepare_iteration(engine);
        engine.searcher.extend_time = 0;
        for (int i = 0; i < MAX_ROOT_MOVES; i++)
            engine.root_moves[i].flags = 0;

        int alpha = -MATE_SCORE, beta = MATE_SCORE;
        if (engine.searcher.iteration_depth > ONE_PLY) {
            alpha = last_score - ASPIRATION;
            beta = last_score + ASPIRATION;
            const int previous = search.limits.previous_score;
            if (engine.root_score + 40 < previous && previous > -200)
                engine.searcher.extend_time = 1;
        }
        v = search_root_window(engine, alpha, beta);
        last_score = v;
        // A root without moves (none legal, or none of them among the searchmoves) has nothing
        // deeper to search, and a search that visits no node never looks at its input.
        if (engine.root_move_count == 0)
            break;
        check_solution(engine, 1);

        // A mate ends the search once the iterations have looked as far ahead as the mate is:
        // a shorter one would have shown by then. Stopped at the first mate seen, a long mate
        // found early through the extensions is played while a shorter one goes unseen, and
        // the distance grows from move to move.
        if (abs(v) > MATE_THRESHOLD &&
            MATE_SCORE - abs(v) <= engine.searcher.iteration_depth / ONE_PLY &&
            !search.limits.infinite)
            search.stop_search = 1;
        store_pv_in_hash(engine);

        if (!stop_rules_apply(engine) || search.limits.move_time)
            continue;
        uint32_t spent = elapsed();
        uint32_t limit = search.limits.time_allotted;
        if (engine.searcher.iteration_depth == 2 * ONE_PLY && engine.root_move_count >= 2 &&
            engine.root_moves[0].score - 100 > engine.root_moves[1].score)
            easy_move = engine.root_moves[0].move;
        if (easy_move && st.pv_table[0][0] == easy_move && v + 10 >= engine.root_moves[0].score &&
            spent > limit / 8)
            search.stop_search = 1;
        const GameHistory& game = *engine.history;
        if (game.move_count > 0 && !engine.searcher.extend_time) {
            Move last = game.moves[game.move_count - 1];
            if (move_captured(last) && st.pv_length[0] > 0 &&
                move_to(st.pv_table[0][0]) == move_to(last) && v >= search.limits.previous_score &&
                spent > limit / 4)
                search.stop_search = 1;
        }
        if (!search.stop_search && !(engine.root_score <= search.limits.previous_score - 20) &&
            spent >= 2 * limit / 3)
            search.stop_search = 1;
    }

    // A search stopped before its first root move finished still answers with a legal move.
    if (st.pv_length[0] == 0 && engine.root_move_count > 0) {
        st.pv_table[0][0] = engine.root_moves[0].move;
        st.pv_length[0] = 1;
    }
    engine.best_move = st.pv_length[0] > 0 ? st.pv_table[0][0] : 0;
    // With helpers the first searcher's own line often ends at a helper's entry after one move;
    // the line it reported was extended from the table, and its reply is the one to ponder on.
    if (searcher_count() > 1 && !engine.searcher.ponder_move && !engine.searcher.tablebase_win &&
        st.pv_length[0] > 1)
        engine.searcher.ponder_move = st.pv_table[0][1];
    stop_helpers();
    // The loop has moved the depth on past the last iteration it began.
    if (searcher_count() > 1)
        answer_with_deeper_helper(engine, engine.searcher.iteration_depth - ONE_PLY);
    report_summary(engine);
    return search_result(engine);
}
