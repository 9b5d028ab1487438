/*
 * Holds the process-wide search state and host callbacks, and creates and frees engine records,
 * each owning separately allocated history, root-move and line blocks.
 */
#include <cstring>

#include "core/output.h"
#include "search/search.h"

SearchState search;
SearchHost search_host = {};

void reset_search_state() {
    search.limits = SearchLimits{};
    search.search_start = 0;
    search.cpu_start = 0;
    search.last_info_time = 0;
    search.stop_search = 0;
    search.interrupt_requested = 0;
    search.random_range = 0;
    search.node_ceiling = 0;
    // Unlike the other fields, this restarts at 1; static storage leaves it 0 until this function
    // runs.
    search.tt_age = 1;
}

Engine* create_engine_record() {
    Engine* engine = static_cast<Engine*>(alloc_or_die(sizeof(Engine)));
    engine->history = static_cast<GameHistory*>(alloc_or_die(sizeof(GameHistory)));
    engine->root_moves = static_cast<RootMove*>(alloc_or_die(MAX_ROOT_MOVES * sizeof(RootMove)));
    engine->lines = static_cast<AnalysisLine*>(alloc_or_die(MAX_ROOT_MOVES * sizeof(AnalysisLine)));
    return engine;
}

void free_engine_record(Engine* engine) {
    if (!engine)
        return;
    // The owned blocks go before the record, since their pointers are stored inside it.
    release(engine->history);
    release(engine->root_moves);
    release(engine->lines);
    release_pawn_cache(engine->eval.pawn_cache);
    release(engine);
}
