/*
 * Holds the text of the console's command list and prints it on request. The table is plain data:
 * nothing here ties an entry to the code that carries out its command, so a command added, renamed
 * or dropped elsewhere needs its entry changed by hand.
 */
#include "driver/help.h"

#include "core/output.h"
#include "core/settings.h"

// Entries print in this order. A command with two forms has an entry for each, as "book" does, so
// the command word is not a unique key.
const HelpLine console_help[] = {
    {nullptr, "e2e4 Nf3 O-O e8=Q", "play a move, in coordinates or algebraic notation"},
    {"go", "go", "the engine moves for the side to move"},
    {"force", "force", "enter moves for both sides; the engine does not answer"},
    {"undo", "undo", "take back the last move"},
    {"remove", "remove", "take back the last two moves"},
    {"hint", "hint", "the reply the engine expects"},
    {"new", "new", "a new game in the start position"},
    {"setboard", "setboard FEN", "set up the position of a FEN text"},
    {"edit", "edit", "set up a position piece by piece (\".\" ends)"},
    {"white", "white", "White to move"},
    {"black", "black", "Black to move"},
    {"display", "display", "show the board"},
    {"sd", "sd N", "search N plies deep (0: no limit)"},
    {"st", "st N", "think N seconds per move"},
    {"level", "level MOVES MIN INC", "time control: level 40 5 0 is 40 moves in 5 minutes"},
    {"time", "time N", "the engine's clock, in centiseconds"},
    {"otim", "otim N", "the opponent's clock, in centiseconds"},
    {"cores", "cores N", "search on N threads"},
    {"egtpath", "egtpath syzygy|gaviota DIR", "the folder of the Syzygy or Gaviota tables"},
    {"hard", "hard", "think on the opponent's time"},
    {"easy", "easy", "do not think on the opponent's time"},
    {"post", "post", "show the thinking lines"},
    {"nopost", "nopost", "hide the thinking lines"},
    {"analyze", "analyze", "analyse the position until exit"},
    {"exit", "exit", "leave the analysis"},
    {"best", "best N", "analyse the N best moves at once"},
    {"book", "book", "the opening book's suggestion for the position"},
    {"book", "book on|off", "play from the opening book or not"},
    {"bk", "bk", "the opening book's moves for the position, with their shares"},
    {"name", "name NAME", "the opponent's name"},
    {"rating", "rating OWN OPP", "the engine's and the opponent's ratings"},
    {"draw", "draw", "offer the engine a draw"},
    {"result", "result 1-0|0-1|1/2-1/2", "the game's result"},
    {"ping", "ping N", "answered with pong N"},
    {"help", "help", "this list"},
    {"quit", "quit", "end the program"},
};
// Other files see the array declared without a bound and cannot take its size, so the count is
// worked out here: 36 entries of three pointers, 864 / 24 with 8-byte pointers.
const int console_help_lines = int(sizeof console_help / sizeof console_help[0]);

void help_command(Engine&, const CommandWords&, const char* line) {
    // Tested before anything is printed, so no part of the list reaches a UCI or WinBoard
    // interface.
    if (driver.protocol != PROTOCOL_CONSOLE) {
        report_unknown_command(line);
        return;
    }
    print_and_log("Commands (the WinBoard commands work here too):\n");
    // Usage is padded to 24 columns, not cut: "egtpath syzygy|gaviota DIR" has 26 characters and
    // pushes its description two columns right.
    for (const HelpLine& h : console_help)
        print_and_log("  %-24s %s\n", h.usage, h.what);
}
