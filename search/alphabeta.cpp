#include "search/alphabeta.h"

#include <cstdlib>

#include "board/attacks.h"
#include "board/movegen.h"
#include "eval/eval.h"
#include "search/hash.h"
#include "search/ordering.h"
#include "search/quiesce.h"
#include "search/syzygy.h"
#include "search/tablebase.h"
#include "search/threads.h"
#include "search/timing.h"

static int search_child(Engine& engine, int depth, int ply, int alpha, int beta);
static int null_move_search(Engine& engine, int depth, int ply, int beta);
static void reload_hash_move(Engine& engine, int ply, int threat);

// The key after m as far as the moving and the taken piece change it; castling, en passant and
// promotion are left out (a prefetch with it only misses).
static inline uint64_t predicted_key(const Position& pos, Move m) {
    const int piece = move_piece(m);
    uint64_t key = current_key(pos) ^ side_key ^ piece_key_of(piece, move_from(m)) ^
                   piece_key_of(piece, move_to(m));
    if (move_captured(m))
        key ^= piece_key_of(move_captured(m), move_to(m));
    const int ep = current_ep(pos);
    if (ep)
        key ^= ep_key[ep];
    return key;
}

// A child with less than one ply left goes to the quiescence search.
static int search_child(Engine& engine, int depth, int ply, int alpha, int beta) {
    if (depth >= ONE_PLY)
        return -alpha_beta(engine, depth, ply, -beta, -alpha, 1);
    return -quiesce(engine, ply, -beta, -alpha);
}

// Passes the move and searches the opponent's reply with a null window at beta; returns the
// score from the side to move's view. Keys, en-passant square and fifty counter are restored.
static int null_move_search(Engine& engine, int depth, int ply, int beta) {
    Position& pos = engine.pos;
    SearchStack& st = engine.stack;
    st.ply_in_check[ply + 1] = 0;
    uint64_t key = current_key(pos) ^ side_key;
    int ep = current_ep(pos);
    if (ep)
        key ^= ep_key[ep];
    pos.key_stack[++pos.key] = key;
    pos.ep_stack[++pos.ep_square] = 0;
    pos.side_to_move ^= 1;
    pos.fifty_stack[pos.fifty]++;
    st.move_stack_start[ply + 1] = st.move_stack_start[ply];
    st.current_move[ply + 1] = 0;
    st.extension_flags[ply + 1] = 0;

    int null_depth = null_move_depth(depth);
    // Two plies up the same side was threatened with mate: never leave the reply to quiesce.
    if (ply >= 2 && null_depth < ONE_PLY && st.mate_threat[ply - 1])
        null_depth = ONE_PLY;
    int v;
    if (null_depth >= ONE_PLY)
        v = -alpha_beta(engine, null_depth, ply + 1, -beta, 1 - beta, 0);
    else
        v = -quiesce(engine, ply + 1, -beta, 1 - beta);

    pos.fifty_stack[pos.fifty]--;
    pos.side_to_move ^= 1;
    pos.ep_square--;
    pos.key--;
    return v;
}

// After an internal search of the node: its best move becomes the hash move again, and the
// mate-threat slot of the child keeps the value it had before.
static void reload_hash_move(Engine& engine, int ply, int threat) {
    int x = 0;
    probe_hash(engine, DEFAULT_MAX_DEPTH, ply, x, x);
    engine.stack.mate_threat[ply + 1] = threat;
}

void poll_clock_and_input(Engine& engine) {
    if (engine.searcher.helper) {
        engine.searcher.poll_countdown = POLL_INTERVAL;
        publish_helper_nodes(engine);
        check_helper_nodes();
        return;
    }
    search.interrupt_requested = 0;
    engine.searcher.poll_countdown = POLL_INTERVAL;
    check_time(engine);
    if (search_host.poll_input)
        search_host.poll_input(engine);
}

void update_pv(Engine& engine, int ply, Move move) {
    SearchStack& st = engine.stack;
    int length = st.pv_length[ply + 1];
    if (length < ply + 1)
        length = ply + 1;
    if (length > MAX_PLY)
        length = MAX_PLY;
    st.pv_table[ply][ply] = move;
    for (int j = ply + 1; j < length; j++)
        st.pv_table[ply][j] = st.pv_table[ply + 1][j];
    st.pv_length[ply] = length;
}

int alpha_beta(Engine& engine, int depth, int ply, int alpha, int beta, int null_allowed) {
    Position& pos = engine.pos;
    SearchStack& st = engine.stack;

    if (poll_due_and_stopped(engine))
        return beta;
    if (ply >= MAX_PLY - 1)
        return beta;
    engine.searcher.node_count++;
    st.pv_length[ply] = ply;

    int side = pos.side_to_move;
    if (is_draw_by_rule(pos)) {
        // A mate given with the hundredth reversible half-move wins: the mate comes first.
        if (current_fifty(pos) >= 100 && st.ply_in_check[ply] && count_legal_moves(pos) == 0)
            return -(MATE_SCORE - ply);
        return engine.searcher.side_draw_score[side];
    }
    if (alpha >= MATE_SCORE - 1 - ply)
        return alpha;

    int verdict = probe_hash(engine, depth, ply, alpha, beta);
    if (verdict == HASH_CUTOFF)
        return alpha;
    if (verdict == HASH_AVOID_NULL)
        null_allowed = 0;

    // The tables' answer is exact: stored at the deepest draft, no later search replaces it.
    int tb_score;
    if (depth > engine.searcher.tb_min_depth && tablebase_material_allows(pos) &&
        probe_tablebase(pos, tb_score, engine.searcher)) {
        if (tb_score > 0)
            tb_score += 1 - ply;
        else if (tb_score < 0)
            tb_score += ply;
        store_hash(engine, 0, DEFAULT_MAX_DEPTH, ply, tb_score, BOUND_EXACT);
        return tb_score;
    }
    // The Syzygy tables answer just after a capture or a pawn move, with the count at zero.
    if (syzygy_search.probe_pieces && depth >= syzygy_search.probe_depth && !current_fifty(pos) &&
        bit_count(pos.occupied) <= syzygy_search.probe_pieces) {
        int wdl;
        engine.searcher.syzygy_probes++;
        if (syzygy_probe_wdl(pos, wdl)) {
            engine.searcher.syzygy_hits++;
            const int score = syzygy_score(wdl, syzygy_search.rule50);
            store_hash(engine, 0, DEFAULT_MAX_DEPTH, ply, score, BOUND_EXACT);
            return score;
        }
    }

    st.later_child[ply + 1] = 0;

    int own_units = pos.piece_units[side];
    if (null_allowed && !st.mate_threat[ply + 1] && !st.ply_in_check[ply] && own_units > 0 &&
        own_units * 2 * ONE_PLY >= depth) {
        int v = null_move_search(engine, depth, ply, beta);
        if (search.stop_search)
            return alpha;
        if (v >= beta) {
            store_hash(engine, 0, depth, ply, v, BOUND_LOWER);
            return v;
        }
        if (v < -MATE_THRESHOLD && beta > -MATE_THRESHOLD)
            st.mate_threat[ply + 1] = 1;
    }

    // The static evaluation is needed only when the material alone is two pawns short of alpha.
    int balance = pos.material[side] - pos.material[side ^ 1];
    int static_eval = MATE_SCORE;
    if (balance + 200 < alpha)
        static_eval = evaluate(engine.eval, pos, -MATE_SCORE, alpha);

    // Internal searches of this same node to find a move to try first.
    if (depth >= 3 * ONE_PLY && st.hash_move[ply] == 0 &&
        beta - alpha == engine.searcher.root_window_beta - engine.searcher.root_window_alpha)
        st.later_child[ply] = 1;
    int threat = st.mate_threat[ply + 1];
    if (depth >= 2 * ONE_PLY && st.mate_threat[ply] && st.hash_move[ply] == 0 &&
        !st.ply_in_check[ply]) {
        alpha_beta(engine, ONE_PLY, ply, MATE_THRESHOLD, MATE_SCORE - 1 - ply, 0);
        if (search.stop_search)
            return alpha;
        reload_hash_move(engine, ply, threat);
    }
    if (depth >= 3 * ONE_PLY && st.later_child[ply] && st.hash_move[ply] == 0) {
        alpha_beta(engine, depth - 2 * ONE_PLY, ply, alpha, beta, 0);
        if (search.stop_search)
            return alpha;
        reload_hash_move(engine, ply, threat);
    }

    Move previous = st.current_move[ply];
    int previous_captured = exchange_value[move_captured(previous)];
    int entry_alpha = alpha;
    Move best = 0;
    int legal = 0;
    for (Move m = first_move(engine, ply); m; m = next_move(engine, ply)) {
        int single_reply = engine.single_reply;
        // The bucket of the move after this one is fetched while this one's subtree is searched.
        if (depth >= 2 * ONE_PLY) {
            const MovePicker& picker = st.picker[ply];
            if (picker.remaining > 0)
                prefetch_hash(predicted_key(pos, engine.move_stack.moves[picker.cursor]));
        }
        make_move(pos, m);
        // Children this deep are searched by alpha_beta, which probes the table first; the
        // others mostly by quiesce, which evaluates first.
        if (depth >= 2 * ONE_PLY)
            prefetch_hash(current_key(pos));
        else
            prefetch_pawn_structure(engine.eval, pos);
        if (in_check(pos, side)) {
            unmake_move(pos, m);
            continue;
        }
        legal++;
        st.current_move[ply + 1] = m;
        int gives_check = in_check(pos, side ^ 1);
        st.ply_in_check[ply + 1] = gives_check;

        int ext = 0, flags = 0;
        if (single_reply) {
            ext += 9;
            flags |= EXTEND_SINGLE_REPLY;
        }
        if (gives_check) {
            ext += 12;
            flags |= EXTEND_CHECK;
        }
        if (st.mate_threat[ply + 1]) {
            ext += 9;
            flags |= EXTEND_MATE_THREAT;
        }
        int captured = exchange_value[move_captured(m)];
        if (previous && move_captured(previous) && move_to(m) == move_to(previous) &&
            abs(captured - previous_captured) <= 210 &&
            alpha < 250 + pos.material[side] - pos.material[side ^ 1] &&
            !(st.extension_flags[ply] & EXTEND_RECAPTURE)) {
            ext += 9;
            flags |= EXTEND_RECAPTURE;
        }
        if (pawn_reaches_seventh(m)) {
            ext += 12;
            flags |= EXTEND_PAWN_SEVENTH;
        }
        st.extension_flags[ply + 1] = flags;

        // Futility: far below alpha, a quiet or small gain is searched shallower or not at all.
        if (ext == 0 && !st.mate_threat[ply] && pos.piece_units[side ^ 1] >= 5 &&
            !move_promotion(m)) {
            if (depth >= 4 * ONE_PLY) {
                if (!st.ply_in_check[ply] && captured + static_eval + 1000 < alpha)
                    ext = -ONE_PLY;
            } else {
                int margin = depth >= 3 * ONE_PLY ? 350 : depth >= 2 * ONE_PLY ? 200 : 100;
                if (captured + static_eval + margin < alpha) {
                    engine.searcher.node_count++;
                    unmake_move(pos, m);
                    continue;
                }
            }
        }
        // Far below the nominal depth extensions and reductions count half.
        if (ext != 0 && ply >= 2 * (engine.searcher.iteration_depth / ONE_PLY) && !gives_check)
            ext /= 2;
        if (ext == 0 && move_promotion(m) && depth >= 2 * ONE_PLY &&
            !(side ? attacked_by_white(pos, move_to(m)) : attacked_by_black(pos, move_to(m))))
            ext = -ONE_PLY;
        if (ext > ONE_PLY)
            ext = ONE_PLY;
        int child_depth = depth + ext - ONE_PLY;

        int v;
        if (legal == 1) {
            st.later_child[ply + 1] = 0;
            v = search_child(engine, child_depth, ply + 1, alpha, beta);
        } else {
            st.later_child[ply + 1] = 1;
            v = search_child(engine, child_depth, ply + 1, alpha, alpha + 1);
            if (!search.stop_search && v > alpha && v < beta)
                v = search_child(engine, child_depth, ply + 1, alpha, beta);
        }
        unmake_move(pos, m);
        if (search.stop_search)
            return alpha;
        if (v > alpha) {
            if (v >= beta) {
                store_hash(engine, m, depth, ply, v, BOUND_LOWER);
                remember_good_move(engine, m, ply, depth);
                return v;
            }
            alpha = v;
            best = m;
            update_pv(engine, ply, m);
        }
    }

    if (legal == 0)
        return st.ply_in_check[ply] ? -(MATE_SCORE - ply) : 0;
    if (alpha > entry_alpha) {
        remember_good_move(engine, best, ply, depth);
        store_hash(engine, best, depth, ply, alpha, BOUND_EXACT);
        return alpha;
    }
    store_hash(engine, 0, depth, ply, alpha, BOUND_UPPER);
    return alpha;
}
