#include "driver/line_input.h"

#include <cerrno>
#include <cstring>

#include "core/output.h"
#include "driver/termination.h"

// A refused line is named by its first word, cut to this many characters.
constexpr int REFUSED_WORD_LENGTH = 32;

static void report_refused_line(const char* start, size_t length);

void reserve_line(LineBuffer& line, size_t bytes) {
    if (bytes <= line.size)
        return;
    size_t size = line.size ? line.size : size_t(LINE_BUFFER_SIZE);
    while (size < bytes)
        size *= 2;
    char* text = static_cast<char*>(alloc_or_die(size));
    if (line.text)
        memcpy(text, line.text, line.size);
    release(line.text);
    line.text = text;
    line.size = size;
}

void copy_line(LineBuffer& line, const char* text) {
    const size_t n = strlen(text);
    reserve_line(line, n + 1);
    memcpy(line.text, text, n + 1);
}

void release_line(LineBuffer& line) {
    release(line.text);
    line.text = nullptr;
    line.size = 0;
}

int read_whole_line(FILE* in, LineBuffer& line, size_t* length) {
    reserve_line(line, LINE_BUFFER_SIZE);
    // Input is unbuffered, so each character is its own read either way; reading them one by
    // one keeps a zero byte inside a line from hiding the line's end.
    size_t n = 0, total = 0;
    int c;
    for (;;) {
        c = getc(in);
        // The termination signal interrupts a read that waits for the rest of a line.
        if (c == EOF && ferror(in) && errno == EINTR) {
            clearerr(in);
            continue;
        }
        if (c == EOF || c == '\n')
            break;
        total++;
        if (total > MAX_LINE_LENGTH)
            continue;
        reserve_line(line, n + 2);
        line.text[n++] = char(c);
    }
    line.text[n] = '\0';
    if (c == EOF && total == 0)
        return LINE_END;
    if (total > MAX_LINE_LENGTH) {
        if (length)
            *length = total;
        return LINE_REFUSED;
    }
    return LINE_READ;
}

// The line is said to be refused in every dialect: at the console and in the log, to a UCI
// interface as an "info string", to a WinBoard interface in its error form with the first word.
static void report_refused_line(const char* start, size_t length) {
    print_and_log("Line too long (%zu characters, at most %zu), ignored\n", length,
                  MAX_LINE_LENGTH);
    if (driver.protocol == PROTOCOL_UCI) {
        printf("info string Line too long (%zu characters, at most %zu), ignored\n", length,
               MAX_LINE_LENGTH);
    } else if (driver.protocol == PROTOCOL_WINBOARD) {
        start += strspn(start, " \t\r\v\f");
        const size_t word = strcspn(start, " \t\r\v\f");
        printf("Error (line too long): %.*s\n",
               int(word < REFUSED_WORD_LENGTH ? word : REFUSED_WORD_LENGTH), start);
    }
    fflush(stdout);
}

int read_protocol_line(LineBuffer& line) {
    // Once the termination signal has come, only a line already sent is read.
    if (!wait_for_input())
        return LINE_END;
    size_t length = 0;
    const int result = read_whole_line(stdin, line, &length);
    if (result == LINE_REFUSED) {
        report_refused_line(line.text, length);
        line.text[0] = '\0';
    }
    return result;
}
