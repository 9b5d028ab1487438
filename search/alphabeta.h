// The alpha-beta search of interior nodes and the principal-variation store.
#pragma once

#include "board/move.h"
#include "search/search.h"

// Fail-soft score of the node at ply (0..63) searched to depth (depth units, at least ONE_PLY)
// for the side to move. null_allowed is 0 below a null move and in the internal searches. After
// a stop the value returned is meaningless and the position is as it was on entry.
int alpha_beta(Engine& engine, int depth, int ply, int alpha, int beta, int null_allowed);

// Row ply of the PV becomes move followed by the row of ply + 1.
void update_pv(Engine& engine, int ply, Move move);
