#include "driver/output.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

void print_and_log(const char* format, ...) {
    va_list args;
    va_start(args, format);
    vprintf(format, args);
    va_end(args);
}

void print_always(const char* format, ...) {
    va_list args;
    va_start(args, format);
    vprintf(format, args);
    va_end(args);
}

void fatal_error(const char* format, ...) {
    va_list args;
    va_start(args, format);
    vprintf(format, args);
    va_end(args);
    printf("\n");
    fflush(stdout);
    exit(1);
}

void* alloc_or_die(size_t bytes) {
    void* block = calloc(1, bytes ? bytes : 1);
    if (!block)
        fatal_error("malloc: ran out of memory");
    return block;
}

char* copy_text_or_die(const char* text) {
    size_t n = strlen(text) + 1;
    char* copy = static_cast<char*>(alloc_or_die(n));
    memcpy(copy, text, n);
    return copy;
}

void release(void* block) { free(block); }
