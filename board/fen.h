// Positions as FEN text.
#pragma once

#include <cstdio>

#include "board/move.h"
#include "board/position.h"

// Sets the position from FEN text (leading blanks allowed, fields after the fourth ignored) and
// empties the game. A text that cannot be read is reported on standard output and leaves the
// position and game as they were; returns whether the text was accepted.
bool read_fen(Position& pos, GameHistory& game, const char* text);
// Writes the four FEN fields followed by one blank, without line feed.
void write_fen(FILE* out, const Position& pos);
// The same text into a static buffer that the next call overwrites.
const char* fen_text(const Position& pos);
