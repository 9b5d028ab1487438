// The UCI commands and the best-move line.
#pragma once

#include "driver/protocol.h"
#include "search/search.h"

// "uci": switches to UCI for good and writes the identification block.
void uci_command(Engine& engine, const CommandWords& words, const char* line);
// "isready": "readyok".
void uci_isready(Engine& engine, const CommandWords& words, const char* line);
// "setoption name NAME [value VALUE]".
void uci_setoption(Engine& engine, const CommandWords& words, const char* line);
// "position startpos|fen FEN [moves M...]".
void uci_position(Engine& engine, const CommandWords& words, const char* line);
// "go" with its search limits; the main loop starts the search.
void uci_go(Engine& engine, const CommandWords& words, const char* line);
// "ucinewgame": the next position belongs to a new game; the search forgets the last one.
void uci_newgame(Engine& engine, const CommandWords& words, const char* line);

// True when a "go" is waiting for its search in the UCI dialect: such a search owes the
// interface a best-move line even when a line arrives before it starts.
bool uci_search_is_due();

// Writes the best-move line of the last search ("bestmove 0000" when there is no move). A search
// from "go infinite" or "go ponder" that ended by itself first waits for "stop" or "ponderhit".
void uci_send_best_move(Engine& engine);
