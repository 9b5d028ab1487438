// What the search reports while it runs: each event becomes a plain record handed to the
// callback the host installed, which writes the text.
#pragma once

#include "search/search.h"

// Depths are in depth units; scores are the side to move's centipawns.
// Where the search stands, with the iteration at depth.
SearchProgress search_progress(const Engine& engine, int depth);
// The search starts; multipv: the multi-line analysis.
void report_search_start(Engine& engine, bool multipv);
// The root search is about to search move, the current_root_index-th root move.
void report_current_move(Engine& engine, int depth, Move move);
// pv_table[0] is a new best line inside the window; with output on, it is lengthened from the
// table first.
void report_new_best(Engine& engine, int depth, int score);
// The iteration ended with pv_table[0] as its line.
void report_iteration_end(Engine& engine, int depth, int score);
// move is searched again with the full window.
void report_research(Engine& engine, int depth, Move move);
// pv_table[0][0] scored at least beta (score), or as the first root move at most alpha (bound).
void report_fail_high(Engine& engine, int depth, int score);
void report_fail_low(Engine& engine, int depth, int bound);
// The best min(n, k) of the n analysed lines, sorted best first.
void report_multipv_table(Engine& engine, int depth, const AnalysisLine* lines, int n, int k,
                          bool iteration_end);
// Time, nodes, processor time and the tablebase statistics; after every search.
void report_summary(const Engine& engine);

// Appends to pv_table[0] the chain of table moves that are valid and new to the line, up to
// MAX_PV_MOVES in all; fatal "Invalid pv move" when the searched line itself is not playable.
void extend_pv(Engine& engine);
