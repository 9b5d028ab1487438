/*
 * Sends the program's text to standard output, the log file or both, and holds the small helpers
 * for memory, number texts and the board diagram. The printing functions differ in when they let
 * text reach the console, and share write_both, which flushes after each write. The log is one
 * file-wide stream, null while closed, so logging calls are valid before open_log and after
 * close_log.
 */
#include "driver/output.h"

#include <cstdarg>
#include <cstdlib>
#include <cstring>

#include "board/fen.h"
#include "driver/options.h"
#include "search/search.h"

static FILE* log_stream = nullptr;

static void write_both(bool to_console, bool to_log, const char* format, va_list args);
static int diagram_text(char* out, size_t room, const Engine& engine);

// Writes the formatted text to standard output and/or the log, flushing each.
static void write_both(bool to_console, bool to_log, const char* format, va_list args) {
    if (to_console) {
        va_list copy;
        // vfprintf uses up the argument list it is given, and the same arguments may be needed
        // again for the log, so each output works on its own copy.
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
    // With output off, nothing goes to the log either; print_always differs in this.
    if (!options.output_enabled)
        return;
    va_list args;
    va_start(args, format);
    // Under UCI or WinBoard the text goes to the log alone, which keeps free text out of the
    // protocol stream.
    write_both(driver.protocol == PROTOCOL_CONSOLE, true, format, args);
    va_end(args);
}

void print_always(const char* format, ...) {
    va_list args;
    va_start(args, format);
    write_both(options.output_enabled != 0, true, format, args);
    va_end(args);
}

// Does not return; alloc_or_die relies on that. A message longer than 1023 characters is cut.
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
    // Closing first keeps a second call from leaking the earlier stream. If the open then fails,
    // logging simply stays off.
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
    // The block comes zeroed. A request for 0 bytes becomes 1, because calloc(0) may return null,
    // which would look like running out of memory.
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

void release(void* block) {
    free(block);
}

char* size_text(char* buffer, int64_t bytes) {
    // Divisions truncate: 33554432 gives "32M", 1536 gives "1K" and 1000 gives "1000".
    if (bytes >= 1048576)
        snprintf(buffer, SHORT_TEXT_SIZE, "%dM", int(bytes / 1048576));
    else if (bytes < 1024)
        snprintf(buffer, SHORT_TEXT_SIZE, "%d", int(bytes));
    else
        snprintf(buffer, SHORT_TEXT_SIZE, "%dK", int(bytes / 1024));
    return buffer;
}

char* score_text(char* buffer, int score) {
    // Scores beyond 30000 either way print as a halved distance from 32768: 32765 gives "#01" and
    // -32764 gives "-#02". Others are hundredths, so 125 gives "1.25".
    if (score >= 30001)
        snprintf(buffer, SHORT_TEXT_SIZE, "#%02d", (32768 - score) / 2);
    else if (score < -30000)
        snprintf(buffer, SHORT_TEXT_SIZE, "-#%02d", (score + 32768) / 2);
    else
        snprintf(buffer, SHORT_TEXT_SIZE, "%.2f", score / 100.0);
    return buffer;
}

// Fills out with the diagram text; returns its length. room must hold 1024 characters.
static int diagram_text(char* out, size_t room, const Engine& engine) {
    static const char* const white_cells[7] = {"   |", " P |", " N |", " B |",
                                               " R |", " Q |", " K |"};
    static const char* const black_cells[7] = {"   |", " *p|", " *n|", " *b|",
                                               " *r|", " *q|", " *k|"};
    static const char* const rule = "      +---+---+---+---+---+---+---+---+\n";
    const Position& pos = engine.pos;
    // Two plies share a number: counts of 3 and 4 both give 2.
    int n = snprintf(out, room, "(%d) %s to move:\n%s", (game_ply_count(*engine.history) + 1) / 2,
                     pos.side_to_move ? "Black" : "White", rule);
    // Rank 8 comes first, so White sits at the bottom. The finished text takes roughly 740
    // characters; room - n depends on it fitting, as snprintf returns the length it wanted to
    // write.
    for (int rank = 7; rank >= 0; rank--) {
        n += snprintf(out + n, room - n, "    %d |", rank + 1);
        for (int file = 0; file < 8; file++) {
            int code = pos.board[make_square(file, rank)];
            const char* cell = "   |";
            if (is_piece_code(code))
                cell =
                    (code & BLACK) ? black_cells[piece_type(code)] : white_cells[piece_type(code)];
            n += snprintf(out + n, room - n, "%s", cell);
        }
        n += snprintf(out + n, room - n, "\n%s", rule);
    }
    n += snprintf(out + n, room - n, "        a   b   c   d   e   f   g   h\n\n");
    return n;
}

// Writes straight to the given stream, bypassing output_enabled and the log, and flushes it even
// when diagrams are off.
void print_diagram_to(FILE* out, const Engine& engine) {
    if (options.print_diagram) {
        char text[1024];
        diagram_text(text, sizeof text, engine);
        fputs(text, out);
    }
    fflush(out);
}

void print_diagram_and_log(const Engine& engine) {
    if (!options.print_diagram)
        return;
    char text[1024];
    diagram_text(text, sizeof text, engine);
    print_and_log("%s", text);
}

void print_fen_and_log(const Engine& engine) {
    print_and_log("%s\n", fen_text(engine.pos));
}
