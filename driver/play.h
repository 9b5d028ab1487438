// Playing a move, the end of a game, draw offers and thinking on the opponent's time.
#pragma once

#include "search/search.h"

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
bool ponder_result_is_usable(const Engine& engine);

// "offer draw\n" when the last three searches or more came out even and little material is left.
bool draw_is_acceptable(const Engine& engine);

// Plays a move for the side to move and enters it into the game record; false when the record
// has no room left.
bool play_game_move(Engine& engine, Move m);

// The reply the engine expects from the opponent, in standard notation, for "hint": the move the
// ponder search is thinking about, or, while idle, the expected reply when the position on the
// board is the one it was expected in. Null when there is none (and during any other search).
const char* expected_reply_text(const Engine& engine);
