// The opening book: the book file and its records, the choice of a book move, and learning from
// game results. The file is never held in memory; records are read one by one through a cached
// binary search and written back in place.
#pragma once

#include <cstdint>
#include <cstdio>

#include "board/move.h"
#include "book/polyglot.h"
#include "search/search.h"

// The only book version this engine reads and writes.
constexpr const char* BOOK_VERSION = "0.3";
// On disk: a 68-byte header, then 32-byte records sorted by key; every integer is little-endian.
constexpr int BOOK_HEADER_SIZE = 68;
constexpr int BOOK_RECORD_SIZE = 32;
// A range of at most this many records is scanned in one read instead of being halved.
constexpr int BOOK_SCAN_RECORDS = 512;
constexpr int BOOK_CACHE_SLOTS = 10000;
// Learned weights in units of 1/50000: 1.00 in a new book, kept between 0.25 and 4.00.
constexpr uint32_t BOOK_LEARN_UNIT = 50000;
constexpr uint32_t BOOK_LEARN_MIN = 12500;
constexpr uint32_t BOOK_LEARN_MAX = 200000;

// Bits 0-2 of BookRecord::flags: the last learned result for the side that made the move.
constexpr uint32_t BOOK_RESULT_MASK = 7;
constexpr uint32_t BOOK_RESULT_NONE = 0;
constexpr uint32_t BOOK_RESULT_WON = 1;
constexpr uint32_t BOOK_RESULT_LOST = 2;
constexpr uint32_t BOOK_RESULT_DRAW = 4;
// Bits 3-6: annotation marks of the move.
constexpr uint32_t BOOK_MARK_GOOD = 8;       // "!"
constexpr uint32_t BOOK_MARK_VERY_GOOD = 16; // "!!"
constexpr uint32_t BOOK_MARK_DUBIOUS = 32;   // "?"
constexpr uint32_t BOOK_MARK_BAD = 64;       // "??"

struct BookHeader {
    char version[32]; // NUL-terminated, NUL-padded
    char created[28]; // ctime text without its line feed
    int32_t record_count;
    int32_t depth; // plies the book was cut at when it was built
};

// The position after a book move, with the games that reached it.
struct BookRecord {
    uint32_t key_low;
    uint32_t key_high;
    uint32_t played;
    uint32_t white_wins;
    uint32_t black_wins;
    uint32_t draws;
    uint32_t learn;
    uint32_t flags;
};

// Key of a record index met at a midpoint of the binary search.
struct BookCacheSlot {
    int32_t index;
    uint32_t key_low;
    uint32_t key_high;
};

// The open book file and its search cache; one process-wide record. A book whose name ends in
// ".bin" is a Polyglot book instead: then polyglot is open, file is null, and the book is read
// only.
struct BookState {
    FILE* file; // null: no book of the engine's own format
    int read_only;
    BookCacheSlot* cache; // BOOK_CACHE_SLOTS slots, zeroed when the book is opened
    uint32_t cache_probes;
    uint32_t cache_hits;
    PolyglotBook polyglot;
};
extern BookState book;

// Opens the book for the run; 0, or -1 with book_enabled off and no book open. A missing,
// unreadable, truncated or foreign file is reported and the engine plays without it. A name
// ending in ".bin" is opened as a Polyglot book.
int open_book(const char* name, int& book_enabled);
// Closes the book (end of run, tests).
void close_book();
// Either kind of book.
bool book_is_open();

// The header of the open book; false (reported) when it cannot be read.
bool read_book_header(BookHeader& header);
// Index of the record with the position's key among records lo .. hi-1, or -1. A failing read
// is reported and closes the book, so that the game goes on without it.
int find_book_record(const Position& pos, int lo, int hi);
// Record i; false (reported, book closed) when it cannot be read.
bool read_book_record(int i, BookRecord& record);
// Writes record i in place; false (reported, book closed) when it cannot be written.
bool write_book_record(int i, const BookRecord& record);

// The file layout, also used by whoever writes a whole book: 68 and 32 little-endian bytes.
void encode_book_header(const BookHeader& header, unsigned char* bytes);
void decode_book_header(const unsigned char* bytes, BookHeader& header);
void encode_book_record(const BookRecord& record, unsigned char* bytes);
void decode_book_record(const unsigned char* bytes, BookRecord& record);
inline uint64_t book_record_key(const BookRecord& r) {
    return (uint64_t(r.key_high) << 32) | r.key_low;
}

// a / b as a percentage, 0 when b is 0.
double percent(uint32_t a, uint32_t b);
// Chooses a book move for the position, printing the candidates and the cache line; 0 when the
// book has none. The position is unchanged afterwards. A damaged book is reported and closed. A
// board no search may start from is not looked up: 0, and nothing printed.
Move choose_book_move(Engine& engine);

// A book move of the position and what the listing shows of it: its weight in the choice and,
// in the "Played" column, the games that reached it (a Polyglot book: the entry's weight).
struct BookMoveInfo {
    Move move;
    uint32_t weight;
    uint32_t played;
};
// The moves of the position that the book would choose from (weight above 0), largest weight
// first, without choosing or printing; their count (0 on a board no search may start from). A
// damaged book is reported and closed.
int list_book_moves(Engine& engine, BookMoveInfo* out);

// After a decided game: raises the learned weight of the book moves of engine_side after a win,
// lowers it after a loss, and writes the changed records in place. The position must be the
// game's final one and is again when this returns.
void learn_from_game(Engine& engine, int engine_side);

// The builder's pool of counted positions and its direct-mapped index.
constexpr int BOOK_POOL_RECORDS = 100000;
constexpr int BOOK_INDEX_SLOTS = 1000000;
// The depth a header may carry: no game is replayed further than the position's stacks hold.
constexpr int BOOK_MAX_DEPTH = STACK_SIZE;
// A merge folds at most this many temporary files, the newest ones.
constexpr int BOOK_MERGE_FILES = 20;

// Builds book_name from the games of the PGN file: the first depth plies of every game are
// counted, positions reached in fewer than min_played games are dropped. The temporary files
// "book.tmp.%d" and "book.tmp" are written in a folder of the build's own beside the book, which
// is removed when the build ends; the old book is replaced only by a complete new one. A game
// with an unknown Result tag is reported and left out. A smaller pool (tests) makes the
// temporary files come sooner. False, with the reason on standard error and the old book
// untouched, when the PGN file cannot be opened or read, is a folder, holds no game that could
// be counted, or is the book itself, and when the book name is a folder or no regular file.
// Ends the process with status 1 when a file of the build cannot be written.
bool build_book(const char* pgn_name, const char* book_name, int depth, int min_played,
                int pool_size = BOOK_POOL_RECORDS);
// Sorts the n records, folds equal keys and writes them as the next "book.tmp.%d".
void write_temp_book(BookRecord* records, int n, int depth);
// Merges the newest temporary files (at most BOOK_MERGE_FILES) into one; -1 when fewer than two.
int merge_temp_books();
// Copies the records of source played in at least min_played games to destination.
void filter_book(const char* source, const char* destination, int min_played);
