// Piece activity, king placement and king safety.
#pragma once

#include <cstdint>

#include "board/position.h"
#include "eval/pawns.h"

// Scratch of one full evaluation: the attack points each side collects near the enemy king and
// the shelter dangers of both kings.
struct KingSafetyScratch {
    int32_t king_attack[2]; // points of colour c's pieces near the enemy king
    int8_t king_danger[2];  // danger count of colour c's own king
};

// Rook, knight, bishop and queen terms of both colours, White's view; adds the attack points to
// scratch (which the caller zeroes). entry is null when there are no pawns.
int piece_terms(const Position& pos, const PawnHashEntry* entry, int phase,
                KingSafetyScratch& scratch);
// King square values, trapped rooks, fianchettos and weakened castles; phases 0 to 2.
int king_terms(const Position& pos, int phase);
// Sets both king dangers and returns (Black's danger - White's) times the king safety weight.
int16_t king_shelter(const Position& pos, KingSafetyScratch& scratch);
// Shelter and attack products scaled by the pieces left, White's view; phases 0 to 2, after
// piece_terms has collected the attack points.
int king_safety(const Position& pos, KingSafetyScratch& scratch);
