// Whether a Syzygy table file is whole: its name, its magic, the material its header encodes
// and the length its header implies, checked before the probing library maps it. The library
// trusts every offset a header gives, so a file cut short or overwritten would have it read past
// the file's end.
#pragma once

#include <cstddef>
#include <cstdint>

// Pieces (kings included) of the largest Syzygy tables there are.
constexpr int SYZYGY_MAX_PIECES = 7;

// What a table file name says: "KQvKR.rtbw" is the win/draw/loss table (wdl) of king and queen
// against king and rook; white[] and black[] count pawns, knights, bishops, rooks, queens.
struct SyzygyName {
    bool wdl; // .rtbw; false for the distance-to-zeroing table, .rtbz
    int white[5];
    int black[5];
    int pieces; // kings included
};

// Reads a file name; false for anything that is no standard Syzygy table name of at most
// SYZYGY_MAX_PIECES pieces.
bool read_syzygy_name(const char* file_name, SyzygyName& name);

constexpr int SYZYGY_FILE_WHOLE = 0;
constexpr int SYZYGY_FILE_UNREADABLE = 1;
constexpr int SYZYGY_FILE_NOT_STANDARD = 2; // the magic of another variant or of no table at all
constexpr int SYZYGY_FILE_OTHER_MATERIAL = 3;
constexpr int SYZYGY_FILE_DAMAGED = 4; // a header that describes no table
constexpr int SYZYGY_FILE_CUT_SHORT = 5;
constexpr int SYZYGY_FILE_TOO_LONG = 6;

// Why a file of this name is not whole, or SYZYGY_FILE_WHOLE: data holds its first available
// bytes (the whole file, or at least its header part) and size is its length.
int check_syzygy_data(const SyzygyName& name, const uint8_t* data, size_t available, uint64_t size);
// The same for the file at path; SYZYGY_FILE_UNREADABLE when it cannot be opened or read.
int check_syzygy_file(const char* path, const SyzygyName& name);
// A few words on a check's result for a message: "cut short", "damaged", ...
const char* syzygy_check_text(int result);
