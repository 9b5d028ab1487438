// Iterative deepening and the search of the root moves.
#pragma once

#include "search/search.h"

// Searches the position of the engine record within the limits (and the number of lines of
// EngineOptions); leaves the line in pv_table[0], its first move in best_move and the score in
// root_score, prints the summary and returns the result. The side to move must have a legal move.
SearchResult think(Engine& engine, const SearchLimits& limits);
// Takes the limits of a search and resets the per-search counters, clocks and the root slots of
// the search stack.
void prepare_search(Engine& engine, const SearchLimits& limits);
// The part of prepare_search that is the searcher's own: its counters, its evaluation, its stack's
// root slots and its draw scores; nothing every searcher shares.
void prepare_searcher(Engine& engine);
// One iteration's root search within the window at the searcher's iteration depth; a side it
// fails on is widened to the full range and searched again. Returns the last score, which is not
// to be used after a stop.
int search_root_window(Engine& engine, int alpha, int beta);
// What the search that just ended on the engine record hands back.
SearchResult search_result(const Engine& engine);
// True while another iteration is due at the searcher's iteration_depth: within the depth limit
// (the first iteration runs whatever the limit, since it builds the root move list and without it
// the answer would be the move of an earlier search) and not stopped.
bool iteration_due(const Engine& engine);
// The limits of the iteration at the searcher's iteration_depth that the tree reads: the nested
// quiescence levels and the depth above which it probes the tablebases.
void prepare_iteration(Engine& engine);
// One pass over the root moves to depth (depth units) in the window; fail-soft. Builds the root
// move list when depth is below two plies. ply is always 0.
int root_search(Engine& engine, int depth, int ply, int alpha, int beta);
// Depth units a root move is searched deeper, with the reasons in flags (EXTEND_CHECK,
// EXTEND_PAWN_SEVENTH): a ply for a check or for a pawn that reaches its seventh rank, one ply at
// most. The move has been made; gives_check says whether it checks.
int root_extension(Move m, int gives_check, int& flags);
// Score from the root's view of the root move just made, searched to depth (depth units) in the
// root's window: by alpha_beta at ply 1, or by quiesce when less than a ply is left.
int search_root_child(Engine& engine, int depth, int alpha, int beta);
// The legal moves of the root in the picker's order, restricted to searchmoves when it is set,
// and to the moves the Syzygy tables keep when they hold the root.
void build_root_moves(Engine& engine, int depth);

// The root moves the Syzygy tables keep for this search (those that hold the tables' result),
// with their ranks; count -1 when the tables keep no list. Set by the first searcher before the
// helpers start, read by every searcher as it builds its root moves.
struct SyzygyRoot {
    int count;
    Move moves[MAX_ROOT_MOVES];
    int rank[MAX_ROOT_MOVES];
    int best_class; // the kept moves' result class (syzygy_rank_class)
};
extern SyzygyRoot syzygy_root;
// The score a search reports and answers for its root: where the tables keep the root moves,
// their result (a table win or loss just inside the mate range, a draw 0, with the fifty-move
// rule as the option has it), unless the search has found a mate; else the score itself. The
// search compares its moves by their own scores all the same.
int syzygy_root_score(int score);
// Sets syzygy_root for the engine's root position: the moves of the tables' best result with
// the fifty-move rule (or without it, by the option), unless the Gaviota tables hold the root.
void rank_root_by_syzygy(Engine& engine);

// Sorts n root moves or analysis lines by score, highest first, in place, as sort_by_keys sorts
// moves: each pass takes the first-found lowest score of the unsorted front to its end, so equal
// scores need not keep their order. The next iteration searches the moves in this order.
template <class Scored> void sort_by_score(Scored* list, int n) {
    for (int p = n - 1; p > 0; p--) {
        int candidate = p;
        for (int i = 0; i < p; i++)
            if (list[i].score < list[candidate].score)
                candidate = i;
        if (candidate != p) {
            Scored swap = list[candidate];
            list[candidate] = list[p];
            list[p] = swap;
        }
    }
}
