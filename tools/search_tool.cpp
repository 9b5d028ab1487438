// qtool search and bench: one search to a fixed depth, and the search's node-count fingerprint.
#include <chrono>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "board/attacks.h"
#include "board/fen.h"
#include "board/movegen.h"
#include "board/notation.h"
#include "core/output.h"
#include "driver/options.h"
#include "driver/poll.h"
#include "eval/eval.h"
#include "eval/pawns.h"
#include "search/hash.h"
#include "search/multipv.h"
#include "search/ordering.h"
#include "search/root.h"
#include "search/search.h"
#include "search/tablebase.h"
#include "search/tbprobe.h"
#include "search/timing.h"
#include "tools/bench_positions.h"
#include "tools/qtool.h"

constexpr int DEFAULT_BENCH_DEPTH = 8;
constexpr int MAX_TOOL_DEPTH = 64;

static Engine* set_up_engine();
static int run_search(Engine& engine, int depth);

// Tables, keys, the hash memory, the input poll and an engine record as the program sets them
// up. Input is cut off so that the polls of the search never wait for or react to a terminal.
static Engine* set_up_engine() {
    reset_options();
    reset_search_state();
    qtool_init_engine_tables();
    HashSplit split = split_hash_memory(options.hash_size);
    resize_hash(split.table_entries);
    allocate_pawn_cache(size_t(split.pawn_entries) * PAWN_ENTRY_BYTES);
    if (!freopen("/dev/null", "r", stdin))
        fatal_error("cannot detach standard input");
    search_host.poll_input = poll_input;
    return create_engine_record();
}

// Searches to depth plies without a time limit; returns the number of legal root moves.
static int run_search(Engine& engine, int depth) {
    int legal = count_legal_moves(engine.pos);
    if (legal == 0)
        return 0;
    options.max_depth = depth * ONE_PLY;
    search.time_allotted = UNLIMITED_TIME;
    search.time_max = UNLIMITED_TIME;
    search.fixed_move_time = 0;
    think(engine);
    return legal;
}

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
    if (argc - first < 2 || !qtool_parse_int(argv[argc - 1], 1, MAX_TOOL_DEPTH, depth))
        return qtool_usage("search");
    Engine* engine = set_up_engine();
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
    if (run_search(*engine, depth) == 0) {
        // Mate or stalemate: nothing to search.
        int score = in_check(engine->pos, engine->pos.side_to_move) ? -MATE_SCORE : 0;
        printf("bestmove 0000 score %d nodes 0\n", score);
    } else {
        printf("bestmove %s score %d nodes %" PRIu64 "\n", move_text(engine->best_move, true),
               engine->root_score, search.node_count);
    }
    fflush(stdout);
    free_engine_record(engine);
    return 0;
}

// qtool bench [DEPTH] [--multipv N]: every bench position searched to DEPTH plies from an empty
// hash table, with N lines of analysis when N is above 1.
int qtool_bench(int argc, char** argv) {
    int depth = DEFAULT_BENCH_DEPTH;
    int lines = 1;
    if (argc >= 2 && strcmp(argv[argc - 2], "--multipv") == 0) {
        if (!qtool_parse_int(argv[argc - 1], 1, MAX_MULTIPV, lines))
            return qtool_usage("bench");
        argc -= 2;
    }
    if (argc > 1 || (argc == 1 && !qtool_parse_int(argv[0], 1, MAX_TOOL_DEPTH, depth)))
        return qtool_usage("bench");
    Engine* engine = set_up_engine();
    options.output_enabled = 0;
    options.multipv = lines;
    uint64_t total_nodes = 0;
    auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < BENCH_POSITION_COUNT; i++) {
        clear_hash();
        clear_pawn_cache();
        clear_move_ordering(*engine);
        search.previous_score = 0;
        engine->root_score = 0;
        if (!read_fen(engine->pos, *engine->history, BENCH_POSITIONS[i])) {
            fprintf(stderr, "qtool: cannot read the bench position \"%s\"\n", BENCH_POSITIONS[i]);
            free_engine_record(engine);
            return 1;
        }
        run_search(*engine, depth);
        total_nodes += search.node_count;
        printf("position %d bestmove %s score %d nodes %" PRIu64 "\n", i + 1,
               move_text(engine->best_move, true), engine->root_score, search.node_count);
    }
    auto stop = std::chrono::steady_clock::now();
    long long ms = std::chrono::duration_cast<std::chrono::milliseconds>(stop - start).count();
    unsigned long long nps = ms > 0 ? total_nodes * 1000 / uint64_t(ms) : 0;
    printf("nodes %llu time_ms %lld nps %llu\n", (unsigned long long)total_nodes, ms, nps);
    free_engine_record(engine);
    return 0;
}
