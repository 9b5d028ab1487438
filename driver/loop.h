// The start of a game and the process's one loop over input, commands and thinking.
#pragma once

struct Engine;

constexpr const char* START_FEN = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -";

// Returns the engine to the start of a game: start position, empty game, counters cleared.
void new_game(Engine& engine);
// A position set up by hand (setboard, edit) starts a game that can be played, even after one
// that has ended: the game is on again, without a result, its counters cleared.
void start_set_up_game(Engine& engine);
// Reads and carries out input, thinks when a move is due; returns at end of input.
void main_loop(Engine& engine);
// Reads one line, whole however long, into driver.pending_line, trimmed; a line too long to be
// read is reported and left empty. False at end of input, and once the termination signal has
// come, when no line is waiting.
bool read_input_line();
