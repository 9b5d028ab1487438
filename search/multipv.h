// Multi-line analysis: every root move gets a line with a window of its own, and the k best lines
// are shown as a table after each improvement and at the end of each iteration.
#pragma once

#include "search/search.h"

// Most lines the UCI option "MultiPV" and the command line's -N ask for.
constexpr int MAX_MULTIPV = 20;

// Analyses the position with k principal variations (k below 1 counts as 1) until the depth
// limit, the clock check or stop_search ends it; no early stop rule applies. Leaves the best
// line's first move alone in pv_table[0] and in best_move, its score in root_score, and prints
// the summary. A position without legal moves prints the header and the summary only.
SearchResult analyse_multipv(Engine& engine, const SearchLimits& limits, int k);

// The lines of the last analysis, one per root move, sorted as the analysis left them (the first
// min(count, k) are the table it showed last); count receives their number.
const AnalysisLine* analysis_lines(const Engine& engine, int& count);

// A number of lines held to 1..MAX_MULTIPV.
int multipv_in_range(long n);
