// Shared set-up of the search tests: tables and keys once, a fresh engine record per test.
#pragma once

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <vector>

#include "board/attacks.h"
#include "board/fen.h"
#include "board/move.h"
#include "board/movegen.h"
#include "board/notation.h"
#include "driver/options.h"
#include "driver/report.h"
#include "eval/eval.h"
#include "eval/pawns.h"
#include "search/hash.h"
#include "search/root.h"
#include "search/search.h"
#include "search/timing.h"

inline void init_search_tables_once() {
    static bool done = false;
    if (done)
        return;
    done = true;
    reset_options();
    init_evaluation_tables();
    init_hash_keys();
    resize_hash(1 << 18);
}

struct SearchTest : testing::Test {
    Engine* engine = nullptr;
    // The limits the test's searches run with: no clock, the default depth limit.
    SearchLimits limits;

    void SetUp() override {
        init_search_tables_once();
        reset_options();
        options.output_enabled = 0;
        reset_search_state();
        // The search reports through the program's own text, as it does in the program.
        install_search_reports();
        memset(&limits, 0, sizeof limits);
        limits.time_allotted = UNLIMITED_TIME;
        limits.time_max = UNLIMITED_TIME;
        limits.depth = DEFAULT_MAX_DEPTH;
        clear_hash();
        engine = create_engine_record();
        allocate_pawn_cache(engine->eval.pawn_cache, 1 << 20);
        // No polls: the tests search to a depth and never look at the input.
        engine->searcher.poll_countdown = INT_MAX;
    }
    void TearDown() override { free_engine_record(engine); }

    Position& pos() { return engine->pos; }
    SearchStack& stack() { return engine->stack; }

    void set_fen(const char* fen) {
        ASSERT_TRUE(read_fen(engine->pos, *engine->history, fen)) << fen;
    }

    // The move of the coordinate text in the current position.
    Move move(const char* text) {
        Move m = read_move(engine->pos, text);
        EXPECT_NE(m, 0u) << text;
        return m;
    }

    // Search state as the root leaves it before the first child, for calling a node directly.
    void prepare_node_search(int iteration_depth) {
        prepare_search(*engine, limits);
        engine->searcher.iteration_depth = iteration_depth;
        prepare_iteration(*engine);
    }
};

// Square of a name such as "e4".
inline int square_of(const char* name) {
    return (name[1] - '1') * 8 + (name[0] - 'a');
}

// The live part of a position: everything but the stack entries above the cursors.
inline bool same_position(const Position& a, const Position& b) {
    if (memcmp(&a, &b, offsetof(Position, key_stack)) != 0)
        return false;
    if (a.castling != b.castling || a.key != b.key || a.pawn_key != b.pawn_key ||
        a.fifty != b.fifty || a.ep_square != b.ep_square || a.side_to_move != b.side_to_move)
        return false;
    for (int i = 0; i <= a.key; i++)
        if (a.key_stack[i] != b.key_stack[i])
            return false;
    for (int i = 0; i <= a.pawn_key; i++)
        if (a.pawn_key_stack[i] != b.pawn_key_stack[i])
            return false;
    for (int i = 0; i <= a.castling; i++)
        if (a.castling_stack[i] != b.castling_stack[i])
            return false;
    for (int i = 0; i <= a.fifty; i++)
        if (a.fifty_stack[i] != b.fifty_stack[i])
            return false;
    for (int i = 0; i <= a.ep_square; i++)
        if (a.ep_stack[i] != b.ep_stack[i])
            return false;
    return true;
}
