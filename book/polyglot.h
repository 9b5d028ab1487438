// Polyglot opening books (".bin"): 16-byte entries sorted by a key of their own, each a move of
// the position with a weight. The file is searched in place, never loaded whole, and never
// written.
#pragma once

#include <cstdint>
#include <cstdio>

#include "board/move.h"
#include "board/position.h"

constexpr int POLYGLOT_RANDOM_COUNT = 781;
// Offsets into the random numbers: pieces, castling rights, en-passant file, White to move.
constexpr int POLYGLOT_CASTLE_OFFSET = 768;
constexpr int POLYGLOT_EP_OFFSET = 772;
constexpr int POLYGLOT_TURN_OFFSET = 780;
extern const uint64_t POLYGLOT_RANDOM[POLYGLOT_RANDOM_COUNT];

// On disk: key (8 bytes), move (2), weight (2), learn (4), every integer highest byte first.
constexpr int POLYGLOT_ENTRY_SIZE = 16;

struct PolyglotEntry {
    uint64_t key;
    uint16_t move; // to square in bits 0-5, from square 6-11, promotion piece 12-14
    uint16_t weight;
    uint32_t learn;
};

// An open Polyglot book.
struct PolyglotBook {
    FILE* file; // null: none open
    int64_t entry_count;
};

// A legal move of the position found in the book, with its weight.
struct PolyglotMove {
    Move move;
    uint32_t weight;
};

// True when the book file name ends in ".bin" (in any case): such a book is read as a Polyglot
// book.
bool is_polyglot_name(const char* name);

// The Polyglot key of the position: its pieces, castling rights, the en-passant file when a pawn
// of the side to move stands beside the pawn that has just made its double step, and the side to
// move.
uint64_t polyglot_key(const Position& pos);

// Opens name for reading as a Polyglot book. A file that cannot be opened, or whose size is not
// a whole number of entries (truncated, or no Polyglot book at all), is reported and refused:
// false, and nothing is open.
bool open_polyglot_book(PolyglotBook& book, const char* name);
void close_polyglot_book(PolyglotBook& book);

// Reads entry i; false when it cannot be read.
bool read_polyglot_entry(PolyglotBook& book, int64_t i, PolyglotEntry& entry);
// The entries with this key, in the file's order, at most max of them: their count, or -1 when
// the file cannot be read. A binary search for the first one, then a read of those that follow.
int find_polyglot_entries(PolyglotBook& book, uint64_t key, PolyglotEntry* out, int max);

// The legal move of the position that an entry's move field names (castling written as the king
// taking its own rook), 0 when it names none.
Move polyglot_move(Position& pos, uint16_t move);

// The book's legal moves for the position with their weights, in the file's order; entries that
// name no legal move are passed over, and a move listed twice keeps its first weight. Returns
// the count (at most MAX_MOVES), or -1 when the file cannot be read.
int polyglot_book_moves(PolyglotBook& book, Position& pos, PolyglotMove* out);
