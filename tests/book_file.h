// Book files for the tests, written byte by byte without the engine's own writer, so that the
// tests need no book builder and check the file layout independently.
#pragma once

#include <climits>
#include <cstdint>
#include <string>
#include <vector>

// One record: the key of the position after a move, its games, learned weight and flags.
struct BookRow {
    uint64_t key;
    uint32_t played;
    uint32_t white_wins;
    uint32_t black_wins;
    uint32_t draws;
    uint32_t learn;
    uint32_t flags;
};

// Written as the header's record count: the number of rows.
constexpr int64_t COUNT_OF_ROWS = INT64_MIN;

// The bytes of a book with these rows sorted by key; record_count is the number of rows unless
// given, so that a damaged header can be written too.
std::string book_bytes(std::vector<BookRow> rows, int depth = 60, const char* version = "0.3",
                       int64_t record_count = COUNT_OF_ROWS);
void write_book_file(const std::string& path, const std::vector<BookRow>& rows, int depth = 60);

// The rows of a book file read back byte by byte (after the 68-byte header).
std::vector<BookRow> read_book_rows(const std::string& path);

// The position key after the moves (coordinate text, "e2e4") from the FEN, by the engine's
// Zobrist keys; the tables and keys are built on first use.
uint64_t key_after(const std::vector<std::string>& moves,
                   const std::string& fen = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -");

// A fresh record for the position after the moves: played, wins and draws as given, learn 1.00.
BookRow book_row(const std::vector<std::string>& moves, uint32_t white_wins, uint32_t black_wins,
                 uint32_t draws, uint32_t flags = 0, uint32_t learn = 50000);
