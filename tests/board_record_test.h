// Shared fixture of the position and FEN tests: the board tables and the keys as start-up draws
// them, and one position record with its game for the whole suite.
#pragma once

#include <gtest/gtest.h>

#include "board/fen.h"
#include "board/move.h"
#include "board/position.h"
#include "board/tables.h"

inline int sq(const char* name) {
    return make_square(name[0] - 'a', name[1] - '1');
}

constexpr const char* START_FEN = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -";

class BoardRecordTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        init_board_tables();
        reset_random();
        init_hash_keys();
    }
    // Static: the stacks make the record too large for the stack of a test.
    inline static Position pos;
    inline static GameHistory game;
};
