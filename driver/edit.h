// Setting up a position piece by piece, the WinBoard "edit" way.
#pragma once

#include "search/search.h"

// Reads edit commands from standard input until "." (the position is then rebuilt and shown)
// or the end of input. A square outside the board ends the process with status 1.
void edit_mode(Engine& engine);
