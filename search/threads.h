// The helper searchers: a pool of threads, each with an engine record of its own, that search the
// root of the first searcher's search over the shared transposition table.
#pragma once

#include <cstdint>

#include "search/search.h"

// Most searchers a search runs on, the first included.
constexpr int MAX_SEARCHERS = 256;

// Searchers the next search runs on, the first included; 1 without helpers.
int searcher_count();
// Makes the pool count - 1 helpers (clamped to 1 .. MAX_SEARCHERS searchers), starting or ending
// threads; called between searches only. Fatal when memory or a thread cannot be had.
void set_searcher_count(int count);
// Ends every helper thread and frees its record (at exit).
void end_searchers();
// The searchers a machine runs well: its hardware threads, at least 1.
int hardware_searchers();

// Copies the first searcher's position, game and draw scores into every helper and sets them
// searching; called by the first searcher after prepare_search. Nothing happens with one searcher.
void start_helpers(const Engine& first);
// Raises the stop flag, waits until every helper has left its search and puts the flag back as it
// was; the first searcher calls it before it answers.
void stop_helpers();
// Forgets the helpers' node counts of the last search; prepare_search calls it.
void reset_helper_nodes();
// Whether helper (numbered from 1) leaves out the iteration of this many plies: the helpers skip
// iterations in blocks of one to four plies, each at its own phase, so that while some search
// one depth others search the next, and their entries are of use to the first searcher's
// iteration before it gets there. game_plies moves the phases on from one move to the next.
bool helper_skips_iteration(int helper, int plies, int game_plies);
// The helper whose last completed iteration the first searcher answers with, or null: one that
// completed an iteration deeper than depth and not beyond depth_limit with a score above score,
// neither of them a mate score; of several, a deeper one only where it scores higher still.
// Called after stop_helpers.
const Engine* deeper_helper(int depth, int score, int depth_limit);
// The choice itself over count completed iterations: the index of the chosen one, or -1.
int deeper_iteration(const CompletedIteration* const* done, int count, int depth, int score,
                     int depth_limit);
// Nodes the helpers of the running (or last) search have counted so far, as they last published.
uint64_t helper_nodes();
// The first searcher's nodes and every helper's together.
inline uint64_t searched_nodes(const Engine& engine) {
    return engine.searcher.node_count + helper_nodes();
}
// The Syzygy hits (or, with hits false, probes) of every helper in the last search; read after
// stop_helpers, when the helpers wait.
uint64_t helper_syzygy_counts(bool hits);
// A helper's look at the clock: it publishes its node count for helper_nodes.
inline void publish_helper_nodes(Engine& engine) {
    __atomic_store_n(&engine.searcher.published_nodes, engine.searcher.node_count,
                     __ATOMIC_RELAXED);
}
