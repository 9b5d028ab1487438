// The WinBoard and console commands, and moves typed or sent by the interface.
#pragma once

#include "driver/protocol.h"
#include "search/search.h"

// A move in coordinate form as word 0: played when legal, reported otherwise.
void move_command(Engine& engine, const CommandWords& words, const char* line);

// At the console, word 0 that names no command: played as a move when it reads as a legal move
// in the position (Nf3, exd5, O-O, e8=Q), refused with "Illegal move: WORD" when it is written
// as a move but is none here; false, and nothing changed, for any other word.
bool typed_move_command(Engine& engine, const CommandWords& words, const char* line);

// Transposition table, killers and history empty; no ponder result kept ("reset", "new").
void clear_search_memory(Engine& engine);

// The commands; each gets the words of its line and the whole line.
void cores_command(Engine& engine, const CommandWords& words, const char* line);
void undo_command(Engine& engine, const CommandWords& words, const char* line);
// Two moves back, as two "undo".
void remove_command(Engine& engine, const CommandWords& words, const char* line);
// "Hint: %s" with the expected reply, when there is one.
void hint_command(Engine& engine, const CommandWords& words, const char* line);
void xboard_command(Engine& engine, const CommandWords& words, const char* line);
void protover_command(Engine& engine, const CommandWords& words, const char* line);
// "memory N": the hash memory in megabytes.
void memory_command(Engine& engine, const CommandWords& words, const char* line);
void egtpath_command(Engine& engine, const CommandWords& words, const char* line);
// "option NAME[=VALUE]" from the interface's engine settings dialog.
void option_command(Engine& engine, const CommandWords& words, const char* line);
void ping_command(Engine& engine, const CommandWords& words, const char* line);
void fritz_command(Engine& engine, const CommandWords& words, const char* line);
void level_command(Engine& engine, const CommandWords& words, const char* line);
void force_command(Engine& engine, const CommandWords& words, const char* line);
void go_command(Engine& engine, const CommandWords& words, const char* line);
void reset_command(Engine& engine, const CommandWords& words, const char* line);
void new_command(Engine& engine, const CommandWords& words, const char* line);
void name_command(Engine& engine, const CommandWords& words, const char* line);
void rating_command(Engine& engine, const CommandWords& words, const char* line);
void white_command(Engine& engine, const CommandWords& words, const char* line);
void black_command(Engine& engine, const CommandWords& words, const char* line);
void display_command(Engine& engine, const CommandWords& words, const char* line);
void hard_command(Engine& engine, const CommandWords& words, const char* line);
void easy_command(Engine& engine, const CommandWords& words, const char* line);
void book_command(Engine& engine, const CommandWords& words, const char* line);
// "bk" (the interface's Book menu): the book moves of the position with their shares of the
// choice and what the book counted for them, each line starting with a tab, then an empty line;
// "\tNo book move" when there is none.
void bk_command(Engine& engine, const CommandWords& words, const char* line);
void book_switch_command(Engine& engine, const CommandWords& words, const char* line);
void book_state_command(Engine& engine, const CommandWords& words, const char* line);
void post_command(Engine& engine, const CommandWords& words, const char* line);
void nopost_command(Engine& engine, const CommandWords& words, const char* line);
void time_command(Engine& engine, const CommandWords& words, const char* line);
void otim_command(Engine& engine, const CommandWords& words, const char* line);
void depth_command(Engine& engine, const CommandWords& words, const char* line);
void st_command(Engine& engine, const CommandWords& words, const char* line);
void edit_command(Engine& engine, const CommandWords& words, const char* line);
void setboard_command(Engine& engine, const CommandWords& words, const char* line);
void analyze_command(Engine& engine, const CommandWords& words, const char* line);
void best_command(Engine& engine, const CommandWords& words, const char* line);
void ponder_command(Engine& engine, const CommandWords& words, const char* line);
void draw_command(Engine& engine, const CommandWords& words, const char* line);
void result_command(Engine& engine, const CommandWords& words, const char* line);
void exit_command(Engine& engine, const CommandWords& words, const char* line);
void ponderhit_command(Engine& engine, const CommandWords& words, const char* line);
// "accepted", "rejected", "ics", ".", "?", "computer", "random", "stop" when idle: accepted,
// nothing to do.
void nothing_command(Engine& engine, const CommandWords& words, const char* line);
