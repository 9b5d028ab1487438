/*
 * Runs one bench search and returns its exit status. The depth word is checked before the set-up,
 * so a refused one allocates nothing; then the engine record is built, searched and freed.
 */
#include "driver/bench_mode.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "core/output.h"
#include "core/settings.h"
#include "driver/options.h"
#include "driver/poll.h"
#include "driver/report.h"
#include "eval/eval.h"
#include "eval/pawns.h"
#include "search/hash.h"
#include "search/search.h"
#include "testsuite/bench.h"

Engine* set_up_bench_engine() {
    reset_options();
    reset_search_state();
    search_host.poll_input = poll_input;
    install_search_reports();
    init_evaluation_tables();
    init_hash_keys();
    // Needs the hash size from reset_options; the pawn share comes back in entries, hence the
    // multiplication below.
    HashSplit split = split_hash_memory(options.hash_size);
    resize_hash(split.table_entries);
    if (!freopen("/dev/null", "r", stdin))
        fatal_error("cannot detach standard input");
    Engine* engine = create_engine_record();
    allocate_pawn_cache(engine->eval.pawn_cache, size_t(split.pawn_entries) * PAWN_ENTRY_BYTES);
    return engine;
}

// The built-in settings only, so that every copy of the program counts the same nodes.
int bench_mode(int argc, char** argv) {
    long depth = DEFAULT_BENCH_DEPTH;
    bool usable = argc <= 1;
    if (argc == 1) {
        // strtol leaves errno alone on success, so an old error would refuse a good depth.
        errno = 0;
        char* end = nullptr;
        depth = strtol(argv[0], &end, 10);
        // "12x" stops at x and is refused; an empty word leaves end at argv[0].
        usable =
            errno == 0 && end != argv[0] && *end == 0 && depth >= 1 && depth <= MAX_BENCH_DEPTH;
    }
    if (!usable) {
        fprintf(stderr, "usage: quillon bench [DEPTH]   (DEPTH 1 to %d plies, default %d)\n",
                MAX_BENCH_DEPTH, DEFAULT_BENCH_DEPTH);
        return 1;
    }
    Engine* engine = set_up_bench_engine();
    int status = run_bench(*engine, int(depth), 1);
    free_engine_record(engine);
    return status;
}
