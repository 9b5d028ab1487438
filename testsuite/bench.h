// The bench: every built-in bench position searched to a fixed depth from empty tables. Its total
// node count is the search's fingerprint; `quillon bench` and `qtool bench` both run it.
#pragma once

#include "search/search.h"

constexpr int DEFAULT_BENCH_DEPTH = 8;
// Deepest search the bench and the tools accept, in plies.
constexpr int MAX_BENCH_DEPTH = 64;

// Searches the engine's position to depth plies without a time limit into result; returns the
// number of legal root moves (0: mate or stalemate, nothing searched, result untouched).
int search_to_depth(Engine& engine, int depth, SearchResult& result);
// Searches every bench position to depth plies with lines lines of analysis (1: the ordinary
// search), each from an empty hash table, pawn cache and move-ordering memory. Prints
// "position I bestmove M score S nodes N" for each and then "nodes N time_ms T nps R"; returns
// the process's exit status (0, or 1 when a position cannot be read).
int run_bench(Engine& engine, int depth, int lines);
// The bench's totals at depth plies with the searchers the pool has, printing nothing: nodes of
// every searcher and the wall-clock milliseconds; false when a position cannot be read.
bool bench_totals(Engine& engine, int depth, uint64_t& nodes, long long& ms);
