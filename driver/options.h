// The process-wide settings and the main loop's flags.
#pragma once

#include <climits>
#include <cstdint>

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

// Puts both records back to their start-up values.
void reset_options();

// A depth limit in twelfths of a ply from a decimal number of plies, as atoi reads it; a number
// beyond what the count holds stays at the largest whole number of plies that fits.
int depth_from_plies_text(const char* text);

constexpr const char* QUILLON_VERSION = "2.1.0";

// Values of the command line that only start-up uses.
struct CommandLine {
    const char* config_file_name; // "quillon.cfg" unless -c
    const char* fen;              // -b, or null
    const char* test_file;        // -T, or null
    const char* pgn_file;         // -I, or null
    int test_seconds;             // -t
    int test_extra_plies;         // -p
    int book_depth;               // -D
    int book_min_played;          // -P
    int config_file_named;        // -c was given: the file is then expected to be there
};

// Returned by parse_command_line when start-up is to go on.
constexpr int CONTINUE_START_UP = -1;

// Parses the options in their order, each taking effect at once. Returns CONTINUE_START_UP, or
// the exit status after -v, -C, or the usage text (-L, an unknown option, a missing value).
int parse_command_line(int argc, char** argv, CommandLine& line);
void print_usage();
