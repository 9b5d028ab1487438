#include "search/ordering.h"

#include <cstring>

#include "board/attacks.h"
#include "board/movegen.h"
#include "eval/eval.h"
#include "search/quiesce.h"

// Order scores of the picker.
static constexpr int32_t HASH_MOVE_KEY = 999999999;
static constexpr int32_t HASH_EVASION_KEY = 4000;
static constexpr int32_t RECAPTURE_BONUS = 75;
static constexpr int32_t UNDER_PROMOTION_KEY[5] = {0, -3000, -2000, -1000, 0}; // by promotion field

static int generate_captures(const Position& pos, Move* list);
static int generate_quiet(const Position& pos, Move* list);
static int room_at(int start, int n);
static bool killer_is_playable(const Position& pos, Move killer, Move hash_move);
static Move start_evasions(Engine& engine, int ply, MovePicker& picker);
static Move start_captures(Engine& engine, int ply, MovePicker& picker);
static Move start_quiet(Engine& engine, int ply, MovePicker& picker);

static int generate_captures(const Position& pos, Move* list) {
    return pos.side_to_move ? gen_black_captures(pos, list) : gen_white_captures(pos, list);
}

static int generate_quiet(const Position& pos, Move* list) {
    return pos.side_to_move ? gen_black_quiet(pos, list) : gen_white_quiet(pos, list);
}

// How many of n moves written at start fit in the move stack.
static int room_at(int start, int n) {
    int room = MOVE_STACK_SIZE - start;
    if (room < 0)
        room = 0;
    return n < room ? n : room;
}

// Killers are quiet moves: one is tried only while its target is empty and it can be played.
// Below a null move a ply has the other side to move, so the killer must also be a move of the
// side to move: move_is_valid only asks whether its piece stands on its origin.
static bool killer_is_playable(const Position& pos, Move killer, Move hash_move) {
    return killer != 0 && killer != hash_move && pos.board[move_to(killer)] == 0 &&
           piece_colour(move_piece(killer)) == pos.side_to_move && move_is_valid(pos, killer);
}

static Move start_evasions(Engine& engine, int ply, MovePicker& picker) {
    Position& pos = engine.pos;
    SearchStack& st = engine.stack;
    picker.stage = STAGE_END;
    Move* list = engine.move_stack.moves + picker.list_start;
    int n = room_at(picker.list_start, gen_evasions(pos, list));
    st.move_stack_start[ply + 1] = picker.list_start + n;
    if (n == 0)
        return 0;
    if (n == 1) {
        engine.single_reply = 1;
        picker.cursor = picker.list_start + 1;
        return list[0];
    }
    int32_t* keys = engine.sort_keys;
    Move hash_move = st.hash_move[ply];
    for (int i = 0; i < n; i++) {
        Move m = list[i];
        int captured = exchange_value[move_captured(m)];
        if (m == hash_move)
            keys[i] = HASH_EVASION_KEY;
        else if (piece_type(move_piece(m)) == KING)
            keys[i] = captured ? captured - 5 : 0;
        else if (captured)
            keys[i] = captured - exchange_value[move_piece(m)] > 0
                          ? captured
                          : static_exchange(pos, move_from(m), move_to(m)) + 2;
        else
            keys[i] = static_exchange(pos, move_from(m), move_to(m));
    }
    sort_by_keys(list, keys, n);
    picker.cursor = picker.list_start + 1;
    picker.remaining = n - 1;
    return list[0];
}

static Move start_captures(Engine& engine, int ply, MovePicker& picker) {
    Position& pos = engine.pos;
    SearchStack& st = engine.stack;
    Move* list = engine.move_stack.moves + picker.list_start;
    int n = room_at(picker.list_start, generate_captures(pos, list));
    picker.capture_count = n;
    picker.cursor = picker.list_start;
    picker.good_end = picker.list_start;
    st.move_stack_start[ply + 1] = picker.list_start + n;
    if (n == 0)
        return 0;
    int previous_target = -1;
    if (ply > 0 && st.current_move[ply] != 0)
        previous_target = move_to(st.current_move[ply]);
    Move hash_move = st.hash_move[ply];
    int32_t* keys = engine.sort_keys;
    int good = 0;
    bool skip_hash_move = false;
    for (int i = 0; i < n; i++) {
        Move m = list[i];
        int32_t key;
        if (m == hash_move && hash_move != 0) {
            key = HASH_MOVE_KEY;
            skip_hash_move = true;
        } else if (move_promotion(m) && move_promotion(m) != PROMOTE_QUEEN) {
            key = UNDER_PROMOTION_KEY[move_promotion(m)];
        } else if (move_promotion(m)) {
            key = static_exchange(pos, move_from(m), move_to(m)) + material_value[QUEEN];
        } else {
            int gain = exchange_value[move_captured(m)] - exchange_value[move_piece(m)];
            key = gain > 0 ? gain : static_exchange(pos, move_from(m), move_to(m));
            if (move_to(m) == previous_target)
                key += RECAPTURE_BONUS;
        }
        keys[i] = key;
        if (key >= 0)
            good++;
    }
    sort_by_keys(list, keys, n);
    picker.good_end = picker.list_start + good;
    if (skip_hash_move) {
        picker.cursor++;
        good--;
    }
    if (good <= 0)
        return 0;
    picker.remaining = good - 1;
    return engine.move_stack.moves[picker.cursor++];
}

static Move start_quiet(Engine& engine, int ply, MovePicker& picker) {
    Position& pos = engine.pos;
    SearchStack& st = engine.stack;
    int start = st.move_stack_start[ply + 1];
    Move* list = engine.move_stack.moves + start;
    int generated = room_at(start, generate_quiet(pos, list));
    Move hash_move = st.hash_move[ply];
    Move killer1 = st.killer1[ply];
    Move killer2 = st.killer2[ply];
    const int32_t* history = engine.history_table.counts[pos.side_to_move];
    int32_t* keys = engine.sort_keys;
    int n = 0;
    for (int i = 0; i < generated; i++) {
        Move m = list[i];
        if (m == hash_move || m == killer1 || m == killer2)
            continue;
        list[n] = m;
        keys[n] = history[move_from_to(m)];
        n++;
    }
    st.move_stack_start[ply + 1] = start + n;
    picker.stage = STAGE_BAD_CAPTURES;
    if (n == 0)
        return 0;
    sort_by_keys(list, keys, n);
    picker.cursor = start + 1;
    picker.remaining = n - 1;
    return list[0];
}

Move first_move(Engine& engine, int ply) {
    SearchStack& st = engine.stack;
    MovePicker& picker = st.picker[ply];
    picker.remaining = 0;
    picker.capture_count = 0;
    picker.stage = st.ply_in_check[ply] ? STAGE_EVASIONS : STAGE_HASH_MOVE;
    if (ply > 0) {
        picker.list_start = st.move_stack_start[ply];
        st.move_stack_start[ply + 1] = st.move_stack_start[ply];
    } else {
        picker.list_start = 0;
        st.move_stack_start[1] = 0;
    }
    picker.cursor = picker.list_start;
    picker.good_end = picker.list_start;
    engine.single_reply = 0;
    return next_stage_move(engine, ply);
}

Move next_stage_move(Engine& engine, int ply) {
    SearchStack& st = engine.stack;
    MovePicker& picker = st.picker[ply];
    Move m;
    switch (picker.stage) {
    case STAGE_EVASIONS:
        return start_evasions(engine, ply, picker);
    case STAGE_HASH_MOVE:
        picker.stage = STAGE_GOOD_CAPTURES;
        m = st.hash_move[ply];
        if (m != 0 && move_is_valid(engine.pos, m))
            return m;
        [[fallthrough]];
    case STAGE_GOOD_CAPTURES:
        picker.stage = STAGE_KILLER1;
        if ((m = start_captures(engine, ply, picker)) != 0)
            return m;
        [[fallthrough]];
    case STAGE_KILLER1:
        picker.stage = STAGE_KILLER2;
        if (killer_is_playable(engine.pos, st.killer1[ply], st.hash_move[ply]))
            return st.killer1[ply];
        [[fallthrough]];
    case STAGE_KILLER2:
        picker.stage = STAGE_QUIET;
        if (killer_is_playable(engine.pos, st.killer2[ply], st.hash_move[ply]))
            return st.killer2[ply];
        [[fallthrough]];
    case STAGE_QUIET:
        if ((m = start_quiet(engine, ply, picker)) != 0)
            return m;
        [[fallthrough]];
    case STAGE_BAD_CAPTURES: {
        picker.stage = STAGE_END;
        int bad = picker.list_start + picker.capture_count - picker.good_end;
        if (bad > 0) {
            picker.cursor = picker.good_end + 1;
            picker.remaining = bad - 1;
            return engine.move_stack.moves[picker.good_end];
        }
        return 0;
    }
    default:
        return 0;
    }
}

// A selection sort that takes the lowest key to the back: at each end p the lowest key of [0, p]
// goes to p, the key at p itself when it is one of the lowest, otherwise the first-found of
// them, whose place the move from p takes. The order of equal keys follows from that and is
// kept exactly. The lowest key is found once for each run of equal keys: while keys equal to it
// are left in [0, p] it stays the lowest, and since the move from p that took the last one's
// place is higher, the next one stands after it.
void sort_by_keys(Move* moves, int32_t* keys, int n) {
    int32_t low = 0;
    int left = 0, scan = 0; // keys equal to low left in [0, p]; none before scan
    for (int p = n - 1; p > 0; p--) {
        if (left == 0) {
            low = keys[p];
            for (int i = 0; i < p; i++)
                low = keys[i] < low ? keys[i] : low;
            for (int i = 0; i <= p; i++)
                left += keys[i] == low;
            scan = 0;
        }
        left--;
        if (keys[p] == low)
            continue;
        int c = scan;
        while (keys[c] != low)
            c++;
        Move m = moves[c];
        moves[c] = moves[p];
        moves[p] = m;
        keys[c] = keys[p];
        scan = c + 1;
    }
}

void remember_good_move(Engine& engine, Move move, int ply, int depth) {
    SearchStack& st = engine.stack;
    if (st.ply_in_check[ply] || move_captured(move) || move_promotion(move))
        return;
    if (move != st.killer1[ply]) {
        st.killer2[ply] = st.killer1[ply];
        st.killer1[ply] = move;
    }
    // A counter saturates rather than wrapping in a very long search.
    int32_t& counter = engine.history_table.counts[engine.pos.side_to_move][move_from_to(move)];
    int64_t sum = int64_t(counter) + int64_t(depth) * depth;
    counter = sum > INT32_MAX ? INT32_MAX : int32_t(sum);
}

void age_move_ordering(Engine& engine) {
    SearchStack& st = engine.stack;
    memset(st.killer1, 0, sizeof st.killer1);
    memset(st.killer2, 0, sizeof st.killer2);
    for (auto& side : engine.history_table.counts)
        for (int32_t& counter : side)
            counter >>= 8;
}

void clear_move_ordering(Engine& engine) {
    SearchStack& st = engine.stack;
    memset(st.killer1, 0, sizeof st.killer1);
    memset(st.killer2, 0, sizeof st.killer2);
    memset(&engine.history_table, 0, sizeof engine.history_table);
}

bool is_legal_move(Engine& engine, Move m) {
    Position& pos = engine.pos;
    SearchStack& st = engine.stack;
    if (m == 0)
        return false;
    st.hash_move[0] = 0;
    st.ply_in_check[0] = in_check(pos, pos.side_to_move);
    for (Move candidate = first_move(engine, 0); candidate; candidate = next_move(engine, 0)) {
        if (candidate != m)
            continue;
        make_move(pos, m);
        bool leaves_king_attacked = in_check(pos, pos.side_to_move ^ 1);
        unmake_move(pos, m);
        return !leaves_king_attacked;
    }
    return false;
}
