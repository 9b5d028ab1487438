// Positions as FEN text.
#pragma once

#include <cstdio>

#include "board/move.h"
#include "board/position.h"

// Sets the position from FEN text (leading blanks allowed, fields after the fourth ignored) and
// empties the game. A text that cannot be read (a placement other than eight ranks of eight
// squares in piece letters and digits, a side to move other than "w" or "b", a castling letter
// or en-passant square that is none) is reported on standard output and leaves the position and
// game as they were; returns whether the text was accepted. Boards beyond play (no king, the
// side not to move in check) are accepted.
bool read_fen(Position& pos, GameHistory& game, const char* text);
// The same, but a board no search could start from is refused too, with "Illegal position (%s):
// %s\n" and the position and game kept; for positions that come from outside to be played.
bool read_playable_fen(Position& pos, GameHistory& game, const char* text);
// read_playable_fen that keeps its complaint to itself, for callers that report it their way.
bool read_playable_fen_quietly(Position& pos, GameHistory& game, const char* text);
// The complaint about the last text the reader refused ("Bad epd format: ..."), without a line
// feed; empty after a read that succeeded.
const char* fen_refusal();
// Why no search could start from this board with this side to move (a side without exactly one
// king, or the side not to move in check), or nullptr when it is playable.
const char* setup_problem(const int board[64], int side);
// The same question for a set-up position.
const char* position_problem(const Position& pos);
// Writes the four FEN fields followed by one blank, without line feed.
void write_fen(FILE* out, const Position& pos);
// The same text into a static buffer that the next call overwrites.
const char* fen_text(const Position& pos);
