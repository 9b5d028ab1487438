// The search's side of the endgame tables: the probe of the current position, the conditions
// under which the search probes, and the start of the tables for the drivers.
#pragma once

#include "board/position.h"
#include "search/search.h"

// Largest number of pieces (kings included) of the tables found by the last initialisation; 0
// when none were found. Written by start_tablebases.
extern int tb_max_pieces;

// Probes the current position. Returns false when no table answers; otherwise true with score
// for the side to move: 0 a draw, MATE_SCORE - d a win with the mate d plies away, -(MATE_SCORE -
// d) a loss. Counts the probe, and a hit, in the searcher's statistics.
bool probe_tablebase(const Position& pos, int& score, SearcherState& searcher);

// Whether this search probes at all: the drivers' tb_enabled, taken by prepare_search.
extern int tb_search_enabled;

// The conditions of a probe besides the depth: probing on, few enough pieces for the tables,
// and a side without material only with at most four pieces on the board.
bool tablebase_material_allows(const Position& pos);

// Says "Initializing tablebases: <path>" and registers the tables at path, and "No endgame tables
// found" when there are none; sets and returns tb_max_pieces.
int start_tablebases(const char* path);
// Closes the tables: the search finds none until the next start_tablebases.
void stop_tablebases();
// Says "Initializing tablebase cache: <size>" and gives the tables a cache of bytes.
void start_tablebase_cache(int bytes);
