/*
 * Holds the global search state and creates and frees engine records, each owning its history and
 * searchmoves blocks.
 */
#include "driver/output.h"
#include "search/search.h"

SearchState search;

Engine* create_engine_record() {
    Engine* engine = static_cast<Engine*>(alloc_or_die(sizeof(Engine)));
    engine->history = static_cast<GameHistory*>(alloc_or_die(sizeof(GameHistory)));
    engine->searchmoves = static_cast<Move*>(alloc_or_die(256 * sizeof(Move)));
    engine->searchmoves[0] = 0;
    return engine;
}

void free_engine_record(Engine* engine) {
    if (!engine)
        return;
    // The owned blocks go first, since their pointers live in the record.
    release(engine->history);
    release(engine->searchmoves);
    release(engine);
}
