// Shared set-up for the board tests: the tables and keys are built once per test process, in the
// order start-up builds them, and positions come from FEN text.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "board/fen.h"
#include "board/move.h"
#include "board/movegen.h"
#include "board/position.h"
#include "board/tables.h"
#include "eval/eval.h"
#include "tests/same_position.h"

inline void init_engine_tables_once() {
    static bool done = false;
    if (!done) {
        init_evaluation_tables();
        init_hash_keys();
        done = true;
    }
}

// A position with its game record, on the heap (the stacks make the record large).
struct BoardFixture {
    std::unique_ptr<Position> pos = std::make_unique<Position>();
    std::unique_ptr<GameHistory> game = std::make_unique<GameHistory>();
};

inline std::unique_ptr<BoardFixture> board_from_fen(const std::string& fen) {
    init_engine_tables_once();
    auto b = std::make_unique<BoardFixture>();
    memset(b->pos.get(), 0, sizeof(Position));
    memset(b->game.get(), 0, sizeof(GameHistory));
    EXPECT_TRUE(read_fen(*b->pos, *b->game, fen.c_str())) << fen;
    return b;
}

inline int sq(const char* name) {
    return make_square(name[0] - 'a', name[1] - '1');
}

inline const char* const START_FEN = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -";
inline const char* const KIWIPETE_FEN =
    "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq -";

// Small deterministic generator for the random walks (independent of the engine's own).
struct TestRandom {
    uint64_t state;
    uint32_t next() {
        state = state * 6364136223846793005ULL + 1442695040888963407ULL;
        return uint32_t(state >> 33);
    }
};

// The FEN part of every line of the perft data: a spread of middle games, endings and tricks.
inline std::vector<std::string> perft_data_positions() {
    std::vector<std::string> fens;
    std::ifstream in(QUILLON_TEST_DATA_DIR "/perft.epd");
    std::string line;
    while (std::getline(in, line))
        if (line.find(';') != std::string::npos)
            fens.push_back(line.substr(0, line.find(';')));
    return fens;
}

// Plays games of random legal moves from each start position (at most max_plies each, fewer when
// the game ends), calling visit on every position reached, the start included. Moves come from the
// engine's own generators and legality filter. Returns the number of plies played.
inline int play_random_games(const std::vector<std::string>& starts, int max_plies, uint64_t seed,
                             const std::function<void(Position&)>& visit) {
    TestRandom rng{seed};
    int plies = 0;
    for (const std::string& fen : starts) {
        auto b = board_from_fen(fen);
        Position& pos = *b->pos;
        visit(pos);
        for (int ply = 0; ply < max_plies; ply++) {
            Move list[MAX_MOVES];
            int n = filter_legal(pos, list, gen_all(pos, list));
            if (n == 0)
                break;
            make_move(pos, list[rng.next() % n]);
            plies++;
            visit(pos);
        }
    }
    return plies;
}
