// qtool search and bench: one search to a fixed depth, and the search's node-count fingerprint.
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "board/attacks.h"
#include "board/notation.h"
#include "core/output.h"
#include "driver/bench_mode.h"
#include "driver/options.h"
#include "search/multipv.h"
#include "search/search.h"
#include "search/tablebase.h"
#include "search/tbprobe.h"
#include "search/threads.h"
#include "testsuite/bench.h"
#include "tools/qtool.h"

// qtool search [-t TBPATH] FEN DEPTH: the engine's thinking output, then "bestmove M score S
// nodes N"; with -t the endgame tables at TBPATH are used.
int qtool_search(int argc, char** argv) {
    int depth = 0;
    int first = 0;
    const char* tb_path = nullptr;
    if (argc >= 2 && !strcmp(argv[0], "-t")) {
        tb_path = argv[1];
        first = 2;
    }
    if (argc - first < 2 || !qtool_parse_int(argv[argc - 1], 1, MAX_BENCH_DEPTH, depth))
        return qtool_usage("search");
    Engine* engine = set_up_bench_engine();
    if (tb_path) {
        if (start_tablebases(tb_path) == 0) {
            fprintf(stderr, "no endgame tables at %s\n", tb_path);
            free_engine_record(engine);
            return 1;
        }
        tb_set_cache(size_t(options.tb_cache_size));
    }
    if (!qtool_setup_position(engine->pos, *engine->history, argc - 1, argv, first)) {
        free_engine_record(engine);
        return 1;
    }
    SearchResult result = {};
    if (search_to_depth(*engine, depth, result) == 0) {
        // Mate or stalemate: nothing to search.
        int score = in_check(engine->pos, engine->pos.side_to_move) ? -MATE_SCORE : 0;
        printf("bestmove 0000 score %d nodes 0\n", score);
    } else {
        printf("bestmove %s score %d nodes %" PRIu64 "\n", move_text(result.best_move, true),
               result.score, result.nodes);
    }
    fflush(stdout);
    free_engine_record(engine);
    return 0;
}

// qtool bench [DEPTH] [--multipv N]: every bench position searched to DEPTH plies from an empty
// hash table, with N lines of analysis when N is above 1.
// "bench [DEPTH] --threads N,M,...": the bench's nodes per second and time to DEPTH at each
// searcher count, against the first count of the list (one thread when it comes first).
static int bench_threads(int depth, const char* list) {
    int counts[64];
    int n = 0;
    char text[256];
    snprintf(text, sizeof text, "%s", list);
    for (char* word = strtok(text, ","); word; word = strtok(nullptr, ",")) {
        if (n == 64 || !qtool_parse_int(word, 1, MAX_SEARCHERS, counts[n]))
            return qtool_usage("bench");
        n++;
    }
    if (n == 0)
        return qtool_usage("bench");
    Engine* engine = set_up_bench_engine();
    double base_nps = 0, base_ms = 0;
    for (int i = 0; i < n; i++) {
        set_searcher_count(counts[i]);
        uint64_t nodes = 0;
        long long ms = 0;
        if (!bench_totals(*engine, depth, nodes, ms)) {
            end_searchers();
            free_engine_record(engine);
            return 1;
        }
        const double nps = ms > 0 ? double(nodes) * 1000 / double(ms) : 0;
        if (i == 0) {
            base_nps = nps;
            base_ms = double(ms);
        }
        printf("threads %d depth %d nodes %" PRIu64 " time_ms %lld nps %.0f nps_ratio %.2f "
               "time_ratio %.2f\n",
               counts[i], depth, nodes, ms, nps, base_nps > 0 ? nps / base_nps : 0,
               base_ms > 0 ? double(ms) / base_ms : 0);
        fflush(stdout);
    }
    end_searchers();
    free_engine_record(engine);
    return 0;
}

int qtool_bench(int argc, char** argv) {
    int depth = DEFAULT_BENCH_DEPTH;
    int lines = 1;
    if (argc >= 2 && strcmp(argv[argc - 2], "--threads") == 0) {
        if (argc > 3 || (argc == 3 && !qtool_parse_int(argv[0], 1, MAX_BENCH_DEPTH, depth)))
            return qtool_usage("bench");
        return bench_threads(depth, argv[argc - 1]);
    }
    if (argc >= 2 && strcmp(argv[argc - 2], "--multipv") == 0) {
        if (!qtool_parse_int(argv[argc - 1], 1, MAX_MULTIPV, lines))
            return qtool_usage("bench");
        argc -= 2;
    }
    if (argc > 1 || (argc == 1 && !qtool_parse_int(argv[0], 1, MAX_BENCH_DEPTH, depth)))
        return qtool_usage("bench");
    Engine* engine = set_up_bench_engine();
    int status = run_bench(*engine, depth, lines);
    free_engine_record(engine);
    return status;
}
