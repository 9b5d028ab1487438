// The process-wide settings, and the map of all process-wide state.
//
// Process-wide state, bottom to top, and who writes it (everything else is passed as a record):
//   options (here)                the driver: command line, configuration, protocol commands;
//                                 set_level writes options.max_depth. Every layer reads them.
//   log and output (core/output)  open_log and close_log, from start-up and "quit";
//                                 output_dialect, set_protocol in the driver.
//   material_value (board/position.h)  set_level; make_move reads it into the material sums.
//   piece_key, ep_key, side_key (board/position.h)  init_hash_keys once; the random generator's
//                                 state, every draw (keys, the book's choice, level noise).
//   the bitboard tables (board/tables.h)  init_evaluation_tables once; read-only afterwards.
//   exchange_value and the square tables (eval/eval.h)  init_evaluation_tables once.
//   eval_settings (eval/eval.h)   prepare_evaluation at each search start and evaluate (the lazy
//                                 margin); set_level (the king safety weight).
//   pawn_cache (eval/pawns.h)     allocate_pawn_cache at start-up and on a new hash size;
//                                 evaluate fills it.
//   search (search/search.h)      the search; the driver only through request_stop,
//                                 request_interrupt and end_pondering. A search takes its limits
//                                 as a record and hands back its result.
//   search_host (search/search.h) main, once, before anything searches (install_search_reports
//                                 puts the driver's text callbacks on it).
//   current_move_text (driver/report.h)  the driver's current-move callback.
//   hash_table, hash_split (search/hash.h)  resize_hash and split_hash_memory at start-up and on
//                                 a new hash size; the search fills the table.
//   tb_max_pieces, tb_search_enabled (search/tablebase.h)  start_tablebases, and prepare_search
//                                 from options.tb_enabled.
//   playing_level (search/timing.h)  set_level.
//   book (book/book.h)            open_book and close_book; the book's reads keep its cache.
//   config_keys (driver/config.h) the configuration file and the options that set its keys.
//   driver (driver/options.h)     the main loop's flags: the driver's interpreter, poll and play.
//   game_clock, ponder_memory (driver/play.h)  the protocol commands, play_move and ponder: the
//                                 clocks and limits kept between searches, the expected reply,
//                                 the ponder result and the last score.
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
    int max_depth;     // twelfths of a ply; set_level writes it too
    int control_moves;
    int control_seconds;
    int print_diagram; // counter
    int print_move_numbers;
    int print_hash_usage;
    int post_thinking;
};

extern EngineOptions options;
