// The fuzz targets' entry functions. Each takes one input as libFuzzer hands it over and returns
// null when the engine handled it soundly, or a description of what went wrong. The libFuzzer
// programs (one per target) abort on a description; the regression test feeds every fixture
// through the same functions.
#pragma once

#include <cstddef>
#include <cstdint>

using FuzzEntry = const char* (*)(const uint8_t* data, size_t size);

// The FEN/EPD position reader: a text it accepts gives a consistent position that writes back as
// a FEN reading to the same position; a text it refuses leaves the position as it was.
const char* fuzz_fen(const uint8_t* data, size_t size);
// The move-text reader. The first line is a FEN (the start position when it does not read), each
// further line a move text read in the position reached so far: reading changes nothing, a legal
// move's SAN and coordinate texts read back to it, the drivers' legality test agrees with the
// generator, and legal moves are played.
const char* fuzz_move(const uint8_t* data, size_t size);
// The configuration file reader: the settings stay within their fields, and the print-out of what
// was read reads back to the same print-out.
const char* fuzz_config(const uint8_t* data, size_t size);
// The command interpreter and main loop fed the input as lines, after the dialect's own opening
// ("uci", or "xboard" and "protover 2"), with a small book of the engine's own format open; a
// search reads the next line once it has run 150 nodes and stops after about 300. Only the
// sanitizers, the checked build's assertions and the board's consistency afterwards judge it.
const char* fuzz_uci(const uint8_t* data, size_t size);
const char* fuzz_winboard(const uint8_t* data, size_t size);
const char* fuzz_console(const uint8_t* data, size_t size);
// The test suite's line reader on every line of the input, and the SAN print-out of the
// solutions it read.
const char* fuzz_epd(const uint8_t* data, size_t size);

// The book file reader and move choice on arbitrary file bytes: a book move it chooses is legal
// and leaves the position as it was, and learning from a won and a lost game keeps the position.
const char* fuzz_book(const uint8_t* data, size_t size);
// The book builder's PGN reader on arbitrary text, with a pool of a few records so that the
// temporary files are spilled and merged: the book it writes is sorted, complete and of the
// format, and no temporary file is left.
const char* fuzz_pgn(const uint8_t* data, size_t size);

// The Polyglot book reader on arbitrary file bytes (a book named *.bin): the moves it finds for a
// position and the one it chooses are legal, and choosing leaves the position as it was.
const char* fuzz_polyglot(const uint8_t* data, size_t size);

struct FuzzTarget {
    const char* name;
    FuzzEntry entry;
};

// Every target by name, as the fixtures' folders are named.
extern const FuzzTarget fuzz_targets[];
extern const int fuzz_target_count;
