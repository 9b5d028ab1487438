// Messages to the console and the log, fatal errors and the memory helpers.
#pragma once

#include <cstddef>

// Console dialect: standard output and log; other dialects: log only.
void print_and_log(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Standard output in every dialect, and the log.
void print_always(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Prints the message and ends the process with exit status 1.
[[noreturn]] void fatal_error(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Zeroed memory or the fatal "malloc: ran out of memory".
void* alloc_or_die(size_t bytes);
char* copy_text_or_die(const char* text);
void release(void* block);
