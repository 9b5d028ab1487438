// The text of what the search reports while it thinks: the console table, WinBoard thinking lines
// and UCI info lines, each event in the dialect of the protocol, and the summary after the search.
// The search hands each event over as a record through the callbacks installed here.
#pragma once

#include "search/search.h"

// Puts the callbacks below on search_host; the search then reports through them.
void install_search_reports();

// The root move being searched in standard notation, for the WinBoard status line.
extern char current_move_text[16];

// Each writes one event; depths in the records are plies, scores the side to move's centipawns.
void show_search_start(Engine& engine, bool multipv);
void show_current_move(Engine& engine, const SearchProgress& progress, Move move);
// A new best line inside the window.
void show_new_best(Engine& engine, const LineReport& line);
void show_iteration_end(Engine& engine, const LineReport& line);
void show_research(Engine& engine, const SearchProgress& progress, Move move);
// The line's move scored at least its score, or as the first root move at most its score.
void show_fail_high(Engine& engine, const LineReport& line);
void show_fail_low(Engine& engine, const LineReport& line);
// The best min(count, k) lines; the separators around the iteration's tables.
void show_multipv_table(Engine& engine, const MultiPvReport& table);
// Time, nodes and CPU load, the hash and tablebase statistics; after every search.
void show_summary(const SearchSummary& summary);
// The UCI "cpuload" of a CPU percentage: per mille of one processor, truncated to whole percent
// and kept within 0..1000.
int cpu_load_per_mille(double percent);
// "EGTB: probs %lu, hits %lu" or "EGTB: disabled", part of the summary.
void print_tablebase_statistics(const SearchSummary& summary);

// A score as the WinBoard thinking lines carry it: centipawns, or 100000 + N for a mate in N
// moves and -100000 - N when mated in N.
int winboard_score(int score);
