// The console's "help": the commands a person uses at the terminal, one short line each.
#pragma once

#include "driver/protocol.h"

// One line of the list: the command word (null for the line on typing moves), how it is typed,
// and what it does.
struct HelpLine {
    const char* command;
    const char* usage;
    const char* what;
};

extern const HelpLine console_help[];
extern const int console_help_lines;

// "help": the list in the console dialect; elsewhere the line is an unknown command, as it was
// before the console had one.
void help_command(Engine& engine, const CommandWords& words, const char* line);
