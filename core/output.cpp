#include "core/output.h"

#include <cctype>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#if defined(__unix__)
#include <sys/mman.h>
#endif

#include "core/settings.h"

OutputDialect output_dialect = {true, false};

static FILE* log_stream = nullptr;

static void write_both(bool to_console, bool to_log, const char* format, va_list args);

// Writes the formatted text to standard output and/or the log, flushing each.
static void write_both(bool to_console, bool to_log, const char* format, va_list args) {
    if (to_console) {
        // Each vfprintf uses up the list it is given, so each output works on its own copy.
        va_list copy;
        va_copy(copy, args);
        vfprintf(stdout, format, copy);
        va_end(copy);
        fflush(stdout);
    }
    if (to_log && log_stream) {
        va_list copy;
        va_copy(copy, args);
        vfprintf(log_stream, format, copy);
        va_end(copy);
        fflush(log_stream);
    }
}

void print_and_log(const char* format, ...) {
    if (!options.output_enabled)
        return;
    va_list args;
    va_start(args, format);
    write_both(output_dialect.console, true, format, args);
    va_end(args);
}

void print_always(const char* format, ...) {
    va_list args;
    va_start(args, format);
    write_both(options.output_enabled != 0, true, format, args);
    va_end(args);
}

void fatal_error(const char* format, ...) {
    char message[1024];
    va_list args;
    va_start(args, format);
    vsnprintf(message, sizeof message, format, args);
    va_end(args);
    print_and_log("%s\n", message);
    fflush(stdout);
    exit(1);
}

void open_log(const char* name) {
    if (!name || !name[0])
        return;
    // Closing first keeps at most one log open; if fopen then fails, the stream stays null.
    close_log();
    log_stream = fopen(name, "a");
    if (!log_stream)
        perror(name);
}

void close_log() {
    if (log_stream)
        fclose(log_stream);
    log_stream = nullptr;
}

bool log_is_open() {
    return log_stream != nullptr;
}

void* alloc_or_die(size_t bytes) {
    // calloc may return null for zero bytes, which would pass for exhausted memory, so one byte is
    // asked for.
    void* block = calloc(1, bytes ? bytes : 1);
    if (!block)
        fatal_error("malloc: ran out of memory");
    return block;
}

#if defined(__unix__)
static constexpr size_t HUGE_PAGE_BYTES = size_t(2) << 20;

// Rounds up to whole huge pages: 3 MB becomes 4 MB, 2 MB stays. Allocation and release must agree
// on this length.
static size_t huge_page_span(size_t bytes) {
    return (bytes + HUGE_PAGE_BYTES - 1) & ~(HUGE_PAGE_BYTES - 1);
}
#endif

void* alloc_table_or_die(size_t bytes) {
#if defined(__unix__)
    if (bytes >= HUGE_PAGE_BYTES) {
        // One huge page more than needed, then the ends cut off so that the table starts on a
        // huge-page boundary.
        const size_t span = huge_page_span(bytes);
        // Near the top of size_t the rounding or the extra page wraps to a small number, which
        // would map too little.
        if (span < bytes || span + HUGE_PAGE_BYTES < span)
            fatal_error("malloc: ran out of memory");
        void* mapped = mmap(nullptr, span + HUGE_PAGE_BYTES, PROT_READ | PROT_WRITE,
                            MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (mapped == MAP_FAILED)
            fatal_error("malloc: ran out of memory");
        const uintptr_t base = uintptr_t(mapped);
        // With a 4 MB span mapped at 5 MB, the mapping ends at 11 MB and start is 6 MB: 5 to 6 and
        // 10 to 11 are unmapped.
        const uintptr_t start = (base + HUGE_PAGE_BYTES - 1) & ~uintptr_t(HUGE_PAGE_BYTES - 1);
        if (start > base)
            munmap(mapped, start - base);
        const uintptr_t end = base + span + HUGE_PAGE_BYTES;
        if (end > start + span)
            munmap(reinterpret_cast<void*>(start + span), end - (start + span));
#ifdef MADV_HUGEPAGE
        // Only a hint: its result is ignored, as the table works with ordinary pages too.
        madvise(reinterpret_cast<void*>(start), span, MADV_HUGEPAGE);
#endif
        return reinterpret_cast<void*>(start);
    }
#endif
    return alloc_or_die(bytes);
}

void release_table(void* block, size_t bytes) {
    if (!block)
        return;
#if defined(__unix__)
    if (bytes >= HUGE_PAGE_BYTES) {
        munmap(block, huge_page_span(bytes));
        return;
    }
#endif
    release(block);
}

void touch_table(void* block, size_t bytes) {
    // Pages of 4 KB or more: a store every 4 KB reaches each of them. A byte is read and written
    // back, so that a table in use keeps its entries; the store is what makes the page the
    // table's own (a read alone would only map the system's shared page of zeros).
    constexpr size_t STEP = 4096;
    volatile char* p = static_cast<volatile char*>(block);
    if (!p || bytes == 0)
        return;
    for (size_t i = 0; i < bytes; i += STEP)
        p[i] = p[i];
    // The last page, where the block does not start on a page.
    p[bytes - 1] = p[bytes - 1];
}

char* copy_text_or_die(const char* text) {
    size_t n = strlen(text) + 1;
    char* copy = static_cast<char*>(alloc_or_die(n));
    memcpy(copy, text, n);
    return copy;
}

void release(void* block) {
    free(block);
}

char* size_text(char* buffer, int64_t bytes) {
    if (bytes >= 1048576)
        snprintf(buffer, SHORT_TEXT_SIZE, "%dM", int(bytes / 1048576));
    else if (bytes < 1024)
        snprintf(buffer, SHORT_TEXT_SIZE, "%d", int(bytes));
    else
        snprintf(buffer, SHORT_TEXT_SIZE, "%dK", int(bytes / 1024));
    return buffer;
}

// Beyond 30000 either way, half the distance to 32768 is shown: 32764 gives "#02", -32764 gives
// "-#02".
char* score_text(char* buffer, int score) {
    if (score >= 30001)
        snprintf(buffer, SHORT_TEXT_SIZE, "#%02d", (32768 - score) / 2);
    else if (score < -30000)
        snprintf(buffer, SHORT_TEXT_SIZE, "-#%02d", (score + 32768) / 2);
    else
        snprintf(buffer, SHORT_TEXT_SIZE, "%.2f", score / 100.0);
    return buffer;
}

void trim_line_end(char* line) {
    size_t n = strlen(line);
    while (n > 0 && !isprint((unsigned char)line[n - 1]))
        line[--n] = '\0';
}
