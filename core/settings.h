// The process-wide settings, and the map of all process-wide state.
//
// A searcher's own state is its Engine record (search/search.h): the board and the game, the
// stacks, the move-ordering tables, the root moves, its counters and iteration (searcher), the
// evaluation's lazy margin, root side and pawn cache (eval), and the multi-line analysis's lines.
// A second searcher beside the first is a second record. Everything else a search needs is
// passed, or is process-wide and listed here, bottom to top, with who writes it and whether every
// searcher shares it (shared) or it belongs to the driver's thread alone (driver's). Constants
// and tables built once are left out unless they are written again later.
//   options (here)                shared, read-only to a search. The driver: command line,
//                                 configuration, protocol commands; set_level writes max_depth.
//   log_stream, output_dialect (core/output)  driver's. open_log and close_log; set_protocol.
//   material_value (board/position.h)  shared. set_level; make_move reads it.
//   piece_key, ep_key, side_key (board/position.h)  shared. init_hash_keys once.
//   the random generator's state (board/position.cpp)  shared. Every draw: the keys at start-up,
//                                 a pawn cache's phase keys, the book's choice, and the root's
//                                 level noise (random_range), the one draw a search makes: a
//                                 second searcher with noise needs a generator of its own.
//   the bitboard tables (board/tables.h)  shared. init_evaluation_tables once; read-only.
//   refusal (board/fen.cpp)       driver's. The FEN reader: why it last refused a text.
//   the text buffers of move_text, move_to_san, fen_text, time_text and the FEN reader's scratch
//                                 position  driver's: each call overwrites them, and no search
//                                 calls them. The position check's scratch position is per thread.
//   exchange_value and the square tables (eval/eval.h)  shared. init_evaluation_tables once.
//   eval_settings (eval/eval.h)   shared. set_level (the king safety weight).
//   search (search/search.h)      shared: the limits and the clock of the running search, the
//                                 stop flag and the interrupt (atomic: every searcher reads them
//                                 while they run; the driver through request_stop,
//                                 request_interrupt and end_pondering), the node ceiling (tests),
//                                 the level noise (set_level), the table's age and the time of
//                                 the last status line. prepare_search writes the rest.
//   search_host (search/search.h) shared. main, once, before anything searches; only the
//                                 first searcher reports through it (helpers report nothing).
//   the helpers' pool (search/threads.cpp)  the first searcher's: its records, threads and
//                                 count are written by set_searcher_count between searches; the
//                                 start and the end of each search pass under its mutex. Each
//                                 helper's record is its own while it searches, but for its
//                                 published node count (atomic), which the first searcher reads.
//   hash_table, hash_split (search/hash.h)  shared. resize_hash and split_hash_memory at start-up
//                                 and on a new hash size; every searcher fills the table without
//                                 a lock (entries as two whole words, checked by their key); its
//                                 probe statistics count the first searcher's probes alone.
//   tb_max_pieces, tb_search_enabled (search/tablebase.h), the prober's table list, cache size
//                                 and library paths (search/tbprobe.cpp)  shared.
//                                 start_tablebases, tb_set_cache, and prepare_search from
//                                 options.tb_enabled; read-only during a search.
//   syzygy_tables, the Syzygy library's tables and the list of files in use (search/syzygy.cpp)
//                                 shared. start_syzygy and stop_syzygy, between searches; every
//                                 table is set up there, so that the searchers' probes only read.
//   syzygy_search, syzygy_root (search/syzygy.h, search/root.h)  shared. prepare_search and the
//                                 first searcher before the helpers start; read-only after.
//   playing_level (search/timing.h)  shared. set_level.
//   book (book/book.h)            driver's. open_book and close_book; a book move is chosen
//                                 before any search.
//   the builder's temporary-file count, folder and book name (book/build.cpp)  the book builder.
//   run and the report file names (testsuite/testsuite.cpp)  the test-suite runner; its solution
//                                 check, which the root search calls on the runner's own record
//                                 (test_suite_mode), writes run: only one searcher may run it.
//   driver (driver/options.h), config_keys (driver/config.h), game_clock and ponder_memory
//                                 (driver/play.h), the expected reply (driver/play.cpp),
//                                 current_move_text (driver/report.h), termination_requested and
//                                 the held signal mask (driver/termination.cpp), the word tables
//                                 and line buffers of the interpreter, the poll, edit mode and
//                                 the UCI reader, the UCI reader's scratch position and last
//                                 start line, the game's clock kept over an analysis
//                                 (driver/winboard.cpp)  driver's: its commands, its poll and its
//                                 callbacks.
// The test-suite runner and the book builder search or replay on engine records of their own;
// what such a record needs apart from the game's (test_suite_mode, its solution check) is held in
// the record.
#pragma once

#include <climits>
#include <cstdint>

constexpr const char* QUILLON_VERSION = "2.1.0";

// Room for the longest path the system accepts, with its terminator.
constexpr int FILE_NAME_SIZE = PATH_MAX;

// Settings from the command line, the configuration file and the protocols' options.
struct EngineOptions {
    int hash_size;      // bytes
    int output_enabled; // -q turns it off
    int multipv;        // number of lines to analyse
    int ponder_enabled;
    char log_file_name[FILE_NAME_SIZE]; // empty: no log
    int resign_threshold;               // centipawns
    int book_enabled;
    char book_file_name[FILE_NAME_SIZE];
    int tb_enabled;
    char tb_path[FILE_NAME_SIZE];
    int tb_cache_size; // bytes
    int threads;       // searchers at start-up (THREADS); the protocols change the pool itself
    // The Syzygy tables: off with -x and -I; their folders (':' between two), and how the search
    // uses them.
    int syzygy_enabled;
    char syzygy_path[FILE_NAME_SIZE];
    int syzygy_probe_depth; // plies a node must have left to probe, 1..100
    int syzygy_50_move_rule;
    int syzygy_probe_limit; // probes positions of at most this many pieces, 0..7
    int max_depth;          // twelfths of a ply; set_level writes it too
    int control_moves;
    int control_seconds;
    int print_diagram; // counter
    int print_move_numbers;
    int print_hash_usage;
    int post_thinking;
};

extern EngineOptions options;
