// The engine record and the search.
#pragma once

#include <cstdint>

#include "board/move.h"
#include "board/position.h"

// One engine record per game being played: the board, the game, and the search's per-ply data.
struct Engine {
    Position pos;
    GameHistory* history;
    Move* searchmoves; // 256 entries, 0-terminated
    int game_active;
    Move best_move;
    int root_score;
    int resign_count;
    int draw_count;
    int book_misses;
};

// Limits, clocks, counters and results of the search; one process-wide record.
struct SearchState {
    // clocks and budgets, centiseconds
    uint32_t engine_clock;
    uint32_t opponent_clock;
    uint32_t time_allotted;
    // stop and polling
    int stop_search;
    volatile int poll_countdown; // the interrupt handler sets it to 0
    // results
    Move ponder_move;
    uint32_t nodes;
};

extern SearchState search;

// Allocates a record with its game and lists; fatal "malloc: ran out of memory" on failure.
Engine* create_engine_record();
void free_engine_record(Engine* engine);
