// The command line, and the start-up values of the process-wide settings.
#pragma once

#include <cstddef>

#include "core/settings.h"

constexpr int PROTOCOL_CONSOLE = 0;
constexpr int PROTOCOL_WINBOARD = 1;
constexpr int PROTOCOL_UCI = 2;

// An ordinary input line fits this many characters with its terminator; longer ones are read
// whole all the same (driver/line_input.h).
constexpr int LINE_BUFFER_SIZE = 10240;

// One line of input in a buffer that grows to hold it; text is null until a line is read.
struct LineBuffer {
    char* text;
    size_t size; // bytes held at text
};

// The main loop's flags: the driver's interpreter, poll and play write them; nothing below the
// driver reads them.
struct DriverState {
    int protocol;
    int search_requested;
    int analyse_mode;
    int force_mode;
    int pondering;
    int ponder_hit;
    int ponder_blocked;
    int has_pending_line;
    LineBuffer pending_line; // the line the interpreter carries out next
    int draw_offer_received;
    int fritz_mode;
    int protover_version;
    int last_uci_move_count;
};

extern DriverState driver;

// The protocol the driver speaks from now on, and the dialect of the output with it.
void set_protocol(int protocol);

// Puts both records back to their start-up values.
void reset_options();

// A depth limit in twelfths of a ply from a decimal number of plies, as atoi reads it; a number
// beyond what the count holds stays at the largest whole number of plies that fits.
int depth_from_plies_text(const char* text);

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
