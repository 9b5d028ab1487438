// The static evaluation and its value tables.
#pragma once

#include <cstdint>

#include "board/position.h"
#include "eval/pawns.h"

// Value of each piece code for capture ordering and exchanges; fixed, 0 for non-pieces.
extern int32_t exchange_value[64];

// Square bonuses in centipawns by [colour][piece type][game phase][square]; Black's are the
// vertical mirror of White's. The king's phase-3 row is zero: king_endgame_table replaces it.
extern int32_t piece_square[2][7][4][64];

// Endgame king tables by where the pawns stand, then [colour][square].
constexpr int KING_SIDE_PAWNS = 0;  // pawns only on files e to h
constexpr int QUEEN_SIDE_PAWNS = 1; // pawns only on files a to d
constexpr int CENTRAL_PAWNS = 2;    // pawns on both wings, or none
extern int32_t king_endgame_table[3][2][64];

// Starting danger count of a king on each square; higher is worse.
extern int32_t king_shelter_base[2][64];
// Weight of a knight or bishop outpost on each square; 0 where none is recognised.
extern int32_t outpost_weight[2][64];

// Builds the board tables, the exchange values and every square table above. Called once at
// start-up before the first position is set up.
void init_evaluation_tables();

// The evaluation setting of the playing level, shared by every searcher; set_level writes it.
struct EvalSettings {
    int32_t king_safety_weight; // multiplies the king shelter difference; 4 at full strength
};
extern EvalSettings eval_settings;

// What the evaluation writes during one searcher's search; each searcher has its own.
struct Evaluator {
    int32_t lazy_margin; // centipawns; only grows during a search
    int32_t root_side;   // side to move at the root of the current search
    PawnHashTable pawn_cache;
};

// Called at the start of every search: a fresh lazy margin of 100 and the root side recorded.
void prepare_evaluation(Evaluator& ev, int root_side);

// Game phase 0 (opening) to 3 (endgame) from the material left.
int game_phase(const Position& pos);

// Starts loading the pawn-cache entry evaluate will look at for this position, so that an
// evaluation soon after does not wait for memory.
void prefetch_pawn_structure(const Evaluator& ev, const Position& pos);

// Score in centipawns for the side to move; returns alpha or beta itself when the cheap first
// estimate already lies more than the lazy margin outside the window. Never allocates.
int evaluate(Evaluator& ev, Position& pos, int alpha, int beta);
