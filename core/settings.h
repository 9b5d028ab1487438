// The process-wide settings and the main loop's flags: the driver writes them, every layer
// may read them (the protocol and the output switches steer the output and the search).
#pragma once

#include <climits>
#include <cstdint>

constexpr const char* QUILLON_VERSION = "2.1.0";

// Room for the longest path the system accepts, with its terminator.
constexpr int FILE_NAME_SIZE = PATH_MAX;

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
    int max_depth;     // twelfths of a ply
    int control_moves;
    int control_seconds;
    int print_diagram; // counter
    int print_move_numbers;
    int print_hash_usage;
    int post_thinking;
};

constexpr int PROTOCOL_CONSOLE = 0;
constexpr int PROTOCOL_WINBOARD = 1;
constexpr int PROTOCOL_UCI = 2;

constexpr int LINE_BUFFER_SIZE = 10240;

struct DriverState {
    int protocol;
    int search_requested;
    int analyse_mode;
    int force_mode;
    int pondering;
    int ponder_hit;
    int ponder_blocked;
    int has_pending_line;
    char pending_line[LINE_BUFFER_SIZE];
    int draw_offer_received;
    int fritz_mode;
    int protover_version;
    int last_uci_move_count;
};

extern EngineOptions options;
extern DriverState driver;
