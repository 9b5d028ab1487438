// The command line, and the start-up values of the process-wide settings.
#pragma once

#include "core/settings.h"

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
