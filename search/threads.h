// The helper searchers: a pool of threads, each with an engine record of its own, that search the
// root of the first searcher's search over the shared transposition table.
#pragma once

#include <cstdint>

#include "search/search.h"

// Most searchers a search runs on, the first included.
constexpr int MAX_SEARCHERS = 256;
// Helpers start their iterations this many plies apart, by their number: helper k begins at
// depth 1 + k % HELPER_DEPTH_SPREAD, so that they are not all at the same depth at once.
constexpr int HELPER_DEPTH_SPREAD = 4;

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
// Nodes the helpers of the running (or last) search have counted so far, as they last published.
uint64_t helper_nodes();
// The first searcher's nodes and every helper's together.
inline uint64_t searched_nodes(const Engine& engine) {
    return engine.searcher.node_count + helper_nodes();
}
// A helper's look at the clock: it publishes its node count for helper_nodes.
inline void publish_helper_nodes(Engine& engine) {
    __atomic_store_n(&engine.searcher.published_nodes, engine.searcher.node_count,
                     __ATOMIC_RELAXED);
}
