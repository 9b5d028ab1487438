// Shared set-up of the evaluation tests: tables, keys and a small pawn cache built once, and
// positions read from FEN text.
#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "board/fen.h"
#include "board/move.h"
#include "board/position.h"
#include "eval/eval.h"
#include "eval/pawns.h"

class EvalTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        static bool ready = false;
        if (!ready) {
            init_evaluation_tables();
            init_hash_keys();
            allocate_pawn_cache(ev.pawn_cache, 1 << 20);
            ready = true;
        }
    }
    void SetUp() override {
        clear_pawn_cache(ev.pawn_cache);
        prepare_evaluation(ev, WHITE_SIDE);
        eval_settings.king_safety_weight = 4;
    }

    // Reads text into the fixture's position; fails the test when the text is refused.
    Position& load(const char* fen) {
        EXPECT_TRUE(read_fen(*pos, *game, fen)) << fen;
        return *pos;
    }

    // The lazy score for the side to move: with a zero margin and the window (v - 1, v) the
    // evaluation always takes the lazy exit and answers v exactly when the lazy score is >= v.
    int lazy_score(Position& p) {
        int saved = ev.lazy_margin;
        int low = -32766, high = 32766;
        while (low < high) {
            int mid = low + (high - low + 1) / 2;
            ev.lazy_margin = 0;
            if (evaluate(ev, p, mid - 1, mid) == mid)
                low = mid;
            else
                high = mid - 1;
        }
        ev.lazy_margin = saved;
        return low;
    }

    // Full score for the side to move with a fresh margin and the window fully open.
    int full_score(Position& p) {
        prepare_evaluation(ev, p.side_to_move);
        return evaluate(ev, p, -32767, 32767);
    }

    // The evaluation record of the tests, as one searcher has it.
    static inline Evaluator ev{};
    std::unique_ptr<Position> pos = std::make_unique<Position>();
    std::unique_ptr<GameHistory> game = std::make_unique<GameHistory>();
};
