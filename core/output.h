// Messages to the console and the log, fatal errors, the memory helpers and small text routines.
// The bottom of the program: every layer may use it, and it uses nothing of theirs.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

// Room enough for any text of size_text and score_text.
constexpr int SHORT_TEXT_SIZE = 32;

// The dialect of the program's text, which the driver sets whenever the protocol changes: in the
// console dialect print_and_log writes to standard output as well as the log, and in UCI's the
// callers write moves in its coordinates.
struct OutputDialect {
    bool console;
    bool uci;
};
extern OutputDialect output_dialect;

// Console dialect: standard output and log; other dialects: log only. Nothing with -q.
void print_and_log(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Standard output in every dialect (unless -q), and the log even with -q.
void print_always(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Prints the message through print_and_log with a line feed and ends the process with status 1.
[[noreturn]] void fatal_error(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Opens the log for appending; an empty name means no log. A failure is reported as perror
// would and the engine goes on without a log.
void open_log(const char* name);
void close_log();
bool log_is_open();

// Zeroed memory or the fatal "malloc: ran out of memory".
void* alloc_or_die(size_t bytes);
// A new copy of the text, or the same fatal error.
char* copy_text_or_die(const char* text);
// Frees what alloc_or_die and copy_text_or_die gave; null is allowed.
void release(void* block);
// Zeroed memory for a large table probed at random (the hash table, the pawn cache), or the fatal
// "malloc: ran out of memory". From 2 MB up it comes straight from the system, which zeroes it,
// aligned to 2 MB and marked for huge pages where the system has them: a probe then seldom
// misses the address cache as well as the data cache.
void* alloc_table_or_die(size_t bytes);
// Frees what alloc_table_or_die gave for the same number of bytes; null is allowed.
void release_table(void* block, size_t bytes);
// Writes every page of a block once, its bytes kept: the system hands out a page of a new table
// at its first touch, and that cost (a tenth of a second and more for a large table) is then
// paid here rather than by whoever probes the table first.
void touch_table(void* block, size_t bytes);

// Bytes as "%dM", "%dK" or "%d" (truncated) into buffer; returns buffer.
char* size_text(char* buffer, int64_t bytes);
// Centipawns as pawns "%.2f", or a mate distance "#%02d" / "-#%02d"; returns buffer.
char* score_text(char* buffer, int score);
// Removes the characters at the end of a line that are not printable (line feed, carriage return,
// tab and other controls, bytes above 126); blanks stay. Every reader of lines, protocol and EPD,
// uses it.
void trim_line_end(char* line);
