// What the search reports while it thinks: the console table, WinBoard thinking lines and UCI
// info lines, each event in every dialect at once, and the summary after the search.
#pragma once

#include "search/search.h"

// Depths are in depth units and shown in plies; scores are the side to move's centipawns.
// The root search is about to search move, the current_root_index-th root move.
void show_current_move(Engine& engine, int depth, Move move);
// pv_table[0] is a new best line inside the window; lengthens it from the table first.
void show_new_best(Engine& engine, int depth, int score);
// The iteration ended with pv_table[0] as its line.
void show_iteration_end(Engine& engine, int depth, int score);
// move is searched again with the full window.
void show_research(Engine& engine, int depth, Move move);
// pv_table[0][0] scored at least beta (score), or as the first root move at most alpha (bound).
void show_fail_high(Engine& engine, int depth, int score);
void show_fail_low(Engine& engine, int depth, int bound);
// The best min(n, k) of the n analysed lines, sorted best first.
void show_multipv_table(Engine& engine, const AnalysisLine* lines, int n, int k);
// Time, nodes and CPU load, the hash and tablebase statistics; after every search.
void show_summary();
// The UCI "cpuload" of a CPU percentage: per mille of one processor, truncated to whole percent
// and kept within 0..1000.
int cpu_load_per_mille(double percent);
// "EGTB: probs %lu, hits %lu" or "EGTB: disabled", part of the summary.
void print_tablebase_statistics();

// A score as the WinBoard thinking lines carry it: centipawns, or 100000 + N for a mate in N
// moves and -100000 - N when mated in N.
int winboard_score(int score);

// Appends to pv_table[0] the chain of table moves that are valid and new to the line, up to
// MAX_PV_MOVES in all; fatal "Invalid pv move" when the searched line itself is not playable.
void extend_pv(Engine& engine);
