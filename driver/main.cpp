// quillon: the chess engine program. Start-up in its one visible order, then the main loop.
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "board/fen.h"
#include "board/position.h"
#include "board/tables.h"
#include "book/book.h"
#include "core/output.h"
#include "driver/bench_mode.h"
#include "driver/config.h"
#include "driver/engine_settings.h"
#include "driver/loop.h"
#include "driver/options.h"
#include "driver/play.h"
#include "driver/poll.h"
#include "driver/report.h"
#include "driver/termination.h"
#include "eval/eval.h"
#include "eval/pawns.h"
#include "search/hash.h"
#include "search/search.h"
#include "search/tablebase.h"
#include "search/tbprobe.h"
#include "search/threads.h"
#include "testsuite/testsuite.h"

// A build for the processor that built it uses its bit-count and bit-scan instructions: on one
// without them the first move generation would die of an illegal instruction or, for LZCNT,
// which older processors read as another instruction, count wrong.
static bool processor_runs_this_build() {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_cpu_init();
#ifdef __POPCNT__
    if (!__builtin_cpu_supports("popcnt"))
        return false;
#endif
#ifdef __BMI__
    if (!__builtin_cpu_supports("bmi"))
        return false;
#endif
#ifdef __LZCNT__
    if (!__builtin_cpu_supports("lzcnt"))
        return false;
#endif
#endif
    return true;
}

int main(int argc, char** argv) {
    if (!processor_runs_this_build()) {
        fputs("This build of Quillon needs the processor's bit instructions it was built with "
              "(POPCNT, BMI1, LZCNT); build the portable one (make portable)\n",
              stderr);
        return 1;
    }
    if (argc >= 2 && strcmp(argv[1], "bench") == 0)
        return bench_mode(argc - 2, argv + 2);
    reset_options();
    reset_search_state();
    // The search hands its polls to the driver, which answers or keeps the lines waiting.
    search_host.poll_input = poll_input;
    install_search_reports();
    CommandLine line;
    int status = parse_command_line(argc, argv, line);
    if (status != CONTINUE_START_UP)
        return status;
    Engine* engine = create_engine_record();

    print_and_log("Quillon %s\n", QUILLON_VERSION);
    print_and_log("Written by Kestrand; a console engine for UCI, WinBoard and the terminal\n");

    // Input unbuffered, so that the input poll sees every waiting byte on the descriptor.
    setvbuf(stdin, nullptr, _IONBF, 0);
    printf("feature done=0\n");
    fflush(stdout);

    read_config(line.config_file_name, line.config_file_named != 0);

    if (options.log_file_name[0]) {
        open_log(options.log_file_name);
        time_t now = time(nullptr);
        print_and_log("Logfile: %s", ctime(&now));
    }

    // Piece values, square tables and the board's geometric tables.
    init_evaluation_tables();
    split_hash_memory(options.hash_size);
    init_hash_keys();
    resize_hash(hash_split.table_entries);
    allocate_pawn_cache(engine->eval.pawn_cache,
                        size_t(hash_split.pawn_entries) * sizeof(PawnHashEntry));
    // The searchers of the configuration, for every mode; UCI "Threads" and "cores" change them.
    set_searcher_count(options.threads);

    new_game(*engine);
    game_clock.engine_clock = 30000;

    // A FEN the reader refuses, or a board no search could start from, is reported by the reader
    // and leaves the start position.
    if (line.fen)
        read_playable_fen(engine->pos, *engine->history, line.fen);

    // Tablebases only for a console or a test suite; through a pipe the interface's own
    // commands start them.
    if (options.tb_enabled && options.tb_path[0] && (isatty(0) || line.test_file)) {
        if (start_tablebases(options.tb_path) == 0)
            options.tb_enabled = 0;
        else
            tb_set_cache(size_t(options.tb_cache_size));
    }
    if (options.syzygy_enabled && options.syzygy_path[0] && (isatty(0) || line.test_file))
        open_syzygy_tables();

    if (line.test_file) {
        // The runner searches on a record of its own, with its own pawn cache.
        release_pawn_cache(engine->eval.pawn_cache);
        const int suite_status =
            run_test_suite(line.test_file, line.test_seconds, line.test_extra_plies, new_game);
        end_searchers();
        close_log();
        free_engine_record(engine);
        return suite_status;
    }
    if (line.pgn_file) {
        // The builder writes the engine's own format; a ".bin" name would be read back as a
        // Polyglot book, and a Polyglot book standing there would be lost.
        if (is_polyglot_name(options.book_file_name)) {
            print_and_log("Cannot build %s: books are built in Quillon's own format, and a name "
                          "ending in .bin is read as a Polyglot book\n",
                          options.book_file_name);
            end_searchers();
            close_log();
            free_engine_record(engine);
            return 1;
        }
        const bool built = build_book(line.pgn_file, options.book_file_name, line.book_depth,
                                      line.book_min_played);
        end_searchers();
        close_log();
        free_engine_record(engine);
        return built ? 0 : 1;
    }
    // Most engines run without a book, so the book of the built-in name is optional: when it is
    // not there the engine says nothing, since an interface such as xboard takes a line with
    // "No such file" for a failed start. A book named with -B or in the configuration is opened
    // and reported as always.
    if (options.book_enabled && !config_key_is_set("BOOK") &&
        access(options.book_file_name, F_OK) != 0 && errno == ENOENT)
        options.book_enabled = 0;
    if (options.book_enabled)
        open_book(options.book_file_name, options.book_enabled);

    install_termination_handler();
    main_loop(*engine);
    end_searchers();
    close_log();
    free_engine_record(engine);
    end_if_terminated();
    return 0;
}
