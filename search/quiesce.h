// The quiescence search and the static exchange evaluation.
#pragma once

#include "board/position.h"
#include "search/search.h"

// Fail-soft score of the node at ply for the side to move, trying only captures and queen
// promotions after the stand-pat evaluation; MATE_SCORE when the opponent's king can be taken.
int quiesce(Engine& engine, int ply, int alpha, int beta);

// Expected material gain in centipawns for the side whose piece stands on from when it moves to
// to and both sides then exchange on to with their cheapest pieces; MATE_SCORE when to holds a
// king. The position is changed during the call and restored before it returns.
int static_exchange(Position& pos, int from, int to);

// Square of the cheapest piece of the colour that attacks square, 64 when there is none.
int least_valuable_white_attacker(const Position& pos, int square);
int least_valuable_black_attacker(const Position& pos, int square);
inline int least_valuable_attacker(const Position& pos, int square, int colour) {
    return colour ? least_valuable_black_attacker(pos, square)
                  : least_valuable_white_attacker(pos, square);
}
