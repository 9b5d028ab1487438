// Playing a move, the end of a game, draw offers and thinking on the opponent's time.
#pragma once

#include "search/search.h"

// The clocks and limits the protocol commands set, kept from one search to the next: WinBoard's
// clocks and time control stand until the interface sends new ones, and every UCI "go" sets its
// own. Centiseconds.
struct GameClock {
    uint32_t engine_clock;
    uint32_t opponent_clock; // only "otim" sets it; the resignation rule reads it
    int increment[2];        // by colour
    int moves_to_go;
    uint32_t fixed_move_time;
    uint64_t node_limit; // UCI "go nodes"; 0 none
    int untimed;         // a depth, node or mate limit without a clock: no time limit
    Move searchmoves[MAX_SEARCHMOVES + 1]; // UCI "go searchmoves", 0-terminated
};

// What the game keeps from one search to the next: the expected reply, the ponder search's result
// and the score of the last search.
struct PonderMemory {
    Move ponder_move;      // the reply the last search expects, which the engine ponders on
    Move next_ponder_move; // the ponder search's own expected reply, for the move after
    int ponder_score;
    uint32_t ponder_elapsed; // centiseconds the ponder search ran
    // key of the position the ponder result answers (after the predicted move); 0: none
    uint64_t ponder_key;
    int previous_score;
};

// Written by the protocol commands and by play_move and ponder; the search never sees them, only
// the limits filled from them.
extern GameClock game_clock;
extern PonderMemory ponder_memory;

// The limits of a search for the game from its clocks, the driver's modes, the searchmoves, the
// depth limit of the options and the last score; no budget yet (UNLIMITED_TIME).
SearchLimits game_limits(const Engine& engine);

// Works out the move's budget into the limits and prints it: "Time allocated: s.cc".
void allot_move_time(const Engine& engine, SearchLimits& limits);

// Searches for the game, lines analysed at once above 1: the result's expected reply replaces the
// last one, a ponder result no longer answers anything, and a move the tables call a win blocks
// pondering.
SearchResult search_for_game(Engine& engine, const SearchLimits& limits, int lines);

// Decides the engine's move: recognises mate, stalemate and repetition, reuses a finished ponder
// search or searches, and keeps the resignation and draw counters. Leaves the move in best_move
// and its score in root_score, or clears game_active when the game is over.
void play_move(Engine& engine);

// The main loop's report after play_move: draw offers, the move line of the dialect, the move
// played on the board outside UCI and the fifty-move announcement.
void report_move(Engine& engine);

// Thinks on the opponent's time about the position after the expected reply, until input stops
// it; leaves the result for the next play_move.
void ponder(Engine& engine);

// True when the finished ponder search may stand for this move's search: the opponent played the
// predicted move into this very position, the search ran for at least half of the time now
// allotted, its score held up against the last search's and its last iteration did not fail low.
bool ponder_result_is_usable(const Engine& engine, const SearchLimits& limits);

// "offer draw\n" when the last three searches or more came out even and little material is left.
bool draw_is_acceptable(const Engine& engine);

// Plays a move for the side to move and enters it into the game record; false when the record
// has no room left.
bool play_game_move(Engine& engine, Move m);

// The reply the engine expects from the opponent, in standard notation, for "hint": the move the
// ponder search is thinking about, or, while idle, the expected reply when the position on the
// board is the one it was expected in. Null when there is none (and during any other search).
const char* expected_reply_text(const Engine& engine);
