// Building a book from PGN: the games are replayed up to a ply limit on a second engine record,
// the positions counted in a bounded pool, spilled to sorted temporary files, merged, filtered
// by the number of games and written as the final sorted book.
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "board/fen.h"
#include "board/movegen.h"
#include "board/notation.h"
#include "book/book.h"
#include "core/output.h"
#include "search/diagram.h"
#include "search/ordering.h"
#include "search/timing.h"

namespace {

// The builder's scratch state: the record the games are replayed on, the pool and its index.
struct BookBuilder {
    Engine* scratch;
    BookRecord* pool;
    int32_t* index; // pool position + 1 per slot, 0 for none
    int pool_size;
    int used;
    int depth;  // written into the headers: the depth asked, within 0 .. BOOK_MAX_DEPTH
    int result; // of the current game: 0 none yet, 1 White won, 2 Black won, 3 draw, 4 unused
    int ply;
    int games;        // games begun so far ("1." words); the current game's number
    bool counted_any; // a position of some game has been counted
    bool broken;      // an invalid move was met; the rest of the game is not replayed
};

// The PGN file being read, with the line its reader stands on, for the reports.
struct PgnInput {
    FILE* file;
    int line;      // of the next character, from 1
    int word_line; // where the last word read began
};

// One open temporary file during a merge.
struct MergeSource {
    FILE* file;
    int remaining; // records not yet used, the current one included
    bool has_current;
    BookRecord current;
};

constexpr int BOOK_WORD_SIZE = 256; // 255 characters and the NUL
constexpr int BOOK_TAG_LINE = 256;
constexpr int PROGRESS_GAMES = 1000;
constexpr int BOOK_NAME_BUFFER = 4200;
constexpr const char* START_POSITION = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -";

} // namespace

// Temporary files written so far and not yet merged away: book.tmp.0 .. book.tmp.(n-1).
static int temp_book_count = 0;
// The build's own folder beside the book, which holds its temporary files and the new book until
// it is complete; empty outside a build (the files are then in the working directory). No other
// build and no file of the user can share it, and it is removed when the build ends, also when
// it ends with an error.
static char build_folder[BOOK_NAME_BUFFER] = "";
// The book name as the user gave it, for the reports of a failed build.
static const char* building_book = "";

static void report_book_kept();
[[noreturn]] static void build_failure(const char* step, const char* file,
                                       const char* operation = nullptr);
static int next_char(PgnInput& in);
static bool read_word(PgnInput& in, char* word);
static void skip_nested(PgnInput& in, char open, char close);
static void skip_rest_of_line(PgnInput& in);
static void start_position(BookBuilder& b);
static void read_tag(PgnInput& in, BookBuilder& b, const char* word);
static bool refuse_book_name(const char* pgn_name, const char* book_name, FILE* in);
static bool build_from(BookBuilder& b, PgnInput& in, const char* pgn_name, const char* book_name,
                       int min_played);
static void count_move(BookBuilder& b, const char* word, int line);
static void report_invalid_move(BookBuilder& b, Move m, int line);
static BookRecord* record_for(BookBuilder& b, uint64_t key);
static void spill_pool(BookBuilder& b);
static bool write_record(FILE* f, const BookRecord& r);
static bool write_header(FILE* f, const BookHeader& h);
static bool read_record(FILE* f, BookRecord& r);
static void set_created_now(BookHeader& h);
static void temp_name(char* name, size_t size, int n);
static void build_path(char* path, size_t size, const char* file);
static void make_build_folder(const char* book_name);
static void remove_build_folder();
static bool key_less(const BookRecord& a, const BookRecord& b);
static void add_counts(BookRecord& into, const BookRecord& from);

// The last line of a failed build on standard error, when there is an old book: it was not
// touched.
static void report_book_kept() {
    struct stat old_book;
    if (stat(building_book, &old_book) == 0 && S_ISREG(old_book.st_mode))
        fprintf(stderr, "The book %s is left as it was\n", building_book);
}

// A step of the build that failed on a file, reported on standard error with the step, the file
// and the system's text; status 1, and the build's folder goes. A failed record read or write
// also gives the short line of the book's file routines ("book: fwrite: ...") on standard
// output and in the log.
[[noreturn]] static void build_failure(const char* step, const char* file, const char* operation) {
    const int error = errno;
    if (operation)
        print_and_log("book: %s: %s\n", operation, strerror(error));
    fflush(stdout);
    fprintf(stderr, "Cannot build %s: %s %s: %s\n", building_book, step, file, strerror(error));
    report_book_kept();
    exit(1);
}

static bool key_less(const BookRecord& a, const BookRecord& b) {
    return book_record_key(a) < book_record_key(b);
}

static void add_counts(BookRecord& into, const BookRecord& from) {
    into.played += from.played;
    into.white_wins += from.white_wins;
    into.black_wins += from.black_wins;
    into.draws += from.draws;
    into.flags |= from.flags;
}

static bool write_record(FILE* f, const BookRecord& r) {
    unsigned char bytes[BOOK_RECORD_SIZE];
    encode_book_record(r, bytes);
    return fwrite(bytes, BOOK_RECORD_SIZE, 1, f) == 1;
}

static bool write_header(FILE* f, const BookHeader& h) {
    unsigned char bytes[BOOK_HEADER_SIZE];
    encode_book_header(h, bytes);
    return fseek(f, 0, SEEK_SET) == 0 && fwrite(bytes, BOOK_HEADER_SIZE, 1, f) == 1;
}

static bool read_record(FILE* f, BookRecord& r) {
    unsigned char bytes[BOOK_RECORD_SIZE];
    if (fread(bytes, BOOK_RECORD_SIZE, 1, f) != 1)
        return false;
    decode_book_record(bytes, r);
    return true;
}

static void set_created_now(BookHeader& h) {
    const time_t now = time(nullptr);
    memset(h.created, 0, sizeof h.created);
    snprintf(h.created, sizeof h.created, "%.24s", ctime(&now));
}

static void build_path(char* path, size_t size, const char* file) {
    if (build_folder[0])
        snprintf(path, size, "%s/%s", build_folder, file);
    else
        snprintf(path, size, "%s", file);
}

static void temp_name(char* name, size_t size, int n) {
    char file[32];
    snprintf(file, sizeof file, "book.tmp.%d", n);
    build_path(name, size, file);
}

// A new folder "BOOK.tmp-XXXXXX" in the book's own folder, so that the finished book can be
// renamed over the old one; one that cannot be made ends the build (status 1).
static void make_build_folder(const char* book_name) {
    static bool cleanup_registered = false;
    if (!cleanup_registered) {
        atexit(remove_build_folder);
        cleanup_registered = true;
    }
    char folder[BOOK_NAME_BUFFER];
    if (snprintf(folder, sizeof folder, "%s.tmp-XXXXXX", book_name) >= int(sizeof folder)) {
        errno = ENAMETOOLONG;
        build_failure("creating a folder beside", book_name);
    }
    if (!mkdtemp(folder))
        build_failure("creating the folder", folder);
    strcpy(build_folder, folder);
}

// Removes the build's folder with whatever is left in it; the folder is the build's alone.
static void remove_build_folder() {
    if (!build_folder[0])
        return;
    if (DIR* d = opendir(build_folder)) {
        while (const dirent* e = readdir(d)) {
            if (!strcmp(e->d_name, ".") || !strcmp(e->d_name, ".."))
                continue;
            char path[BOOK_NAME_BUFFER + 300];
            snprintf(path, sizeof path, "%s/%s", build_folder, e->d_name);
            remove(path);
        }
        closedir(d);
    }
    rmdir(build_folder);
    build_folder[0] = 0;
}

static int next_char(PgnInput& in) {
    const int c = getc(in.file);
    if (c == '\n')
        in.line++;
    return c;
}

// The next run of non-blank characters; a longer run keeps its first 255. False at end of file
// (or when the file cannot be read further).
static bool read_word(PgnInput& in, char* word) {
    int c = next_char(in);
    while (c != EOF && isspace(c))
        c = next_char(in);
    if (c == EOF)
        return false;
    in.word_line = in.line;
    int n = 0;
    while (c != EOF && !isspace(c)) {
        if (n < BOOK_WORD_SIZE - 1)
            word[n++] = char(c);
        c = next_char(in);
    }
    word[n] = 0;
    return true;
}

// Skips characters up to the close that ends the opened one, nested pairs counted.
static void skip_nested(PgnInput& in, char open, char close) {
    int depth = 1;
    while (depth > 0) {
        const int c = next_char(in);
        if (c == EOF)
            return;
        if (c == open)
            depth++;
        else if (c == close)
            depth--;
    }
}

static void skip_rest_of_line(PgnInput& in) {
    for (int n = 0; n < BOOK_TAG_LINE; n++) {
        const int c = next_char(in);
        if (c == EOF || c == '\n')
            return;
    }
}

static void start_position(BookBuilder& b) {
    Engine& e = *b.scratch;
    memset(&e.pos, 0, sizeof e.pos);
    memset(e.history, 0, sizeof *e.history);
    read_fen(e.pos, *e.history, START_POSITION);
    b.ply = 0;
    b.broken = false;
}

static void read_tag(PgnInput& in, BookBuilder& b, const char* word) {
    if (!strcmp(word, "[Result")) {
        char value[BOOK_WORD_SIZE] = "";
        read_word(in, value);
        if (!strcmp(value, "\"1-0\"]"))
            b.result = 1;
        else if (!strcmp(value, "\"0-1\"]"))
            b.result = 2;
        else if (!strcmp(value, "\"1/2-1/2\"]"))
            b.result = 3;
        else if (!strcmp(value, "\"*\"]"))
            b.result = 4;
        else {
            // One bad tag loses its game, not the whole build. A tag comes before the first
            // move of its game, so the game it belongs to is the next one to begin.
            print_and_log("Parse error: %s (game %d, line %d)\n", value, b.games + 1, in.word_line);
            b.result = 4;
        }
        return;
    }
    // Games from a set-up position are not used.
    if (!strcmp(word, "[FEN")) {
        print_and_log("SN\n");
        b.result = 4;
    }
    skip_rest_of_line(in);
}

// The game's number and the line, so that the move can be found in a large collection; a move
// before the file's first "1." belongs to its first game.
static void report_invalid_move(BookBuilder& b, Move m, int line) {
    print_diagram_and_log(*b.scratch);
    print_and_log("Invalid move: %s (game %d, line %d)\n", move_text(m, false),
                  std::max(b.games, 1), line);
    b.broken = true;
}

// The pool record of the key: the one its index slot points to, or a fresh one.
static BookRecord* record_for(BookBuilder& b, uint64_t key) {
    int32_t& slot = b.index[key % uint64_t(BOOK_INDEX_SLOTS)];
    if (slot > 0 && book_record_key(b.pool[slot - 1]) == key)
        return &b.pool[slot - 1];
    BookRecord& r = b.pool[b.used];
    r = {uint32_t(key), uint32_t(key >> 32), 0, 0, 0, 0, BOOK_LEARN_UNIT, 0};
    b.used++;
    slot = b.used;
    return &r;
}

static void spill_pool(BookBuilder& b) {
    write_temp_book(b.pool, b.used, b.depth);
    memset(b.pool, 0, sizeof(BookRecord) * size_t(b.pool_size));
    b.used = 0;
}

static void count_move(BookBuilder& b, const char* word, int line) {
    Position& pos = b.scratch->pos;
    int marks = 0;
    for (const char* c = word; *c; c++)
        marks += (*c == '!') - (*c == '?');
    // The position stacks hold a game of this many plies.
    if (b.broken || pos.key >= STACK_SIZE - 2)
        return;
    // Only a legal move is made: the reader's word for a text such as Ne2 in the start position
    // is a knight taking its own pawn, which the plausibility test lets through and which would
    // leave the board corrupted; a move that leaves its own king attacked is refused too.
    const Move m = read_move(pos, word);
    if (m == 0 || !move_is_valid(pos, m) || !is_legal_move(*b.scratch, m)) {
        report_invalid_move(b, m, line);
        return;
    }
    make_move(pos, m);
    b.counted_any = true;
    BookRecord* r = record_for(b, current_key(pos));
    if (marks == -2)
        r->flags |= BOOK_MARK_BAD;
    else if (marks == -1)
        r->flags |= BOOK_MARK_DUBIOUS;
    else if (marks == 1)
        r->flags |= BOOK_MARK_GOOD;
    else if (marks == 2)
        r->flags |= BOOK_MARK_VERY_GOOD;
    r->played++;
    if (b.result == 1)
        r->white_wins++;
    else if (b.result == 2)
        r->black_wins++;
    else if (b.result == 3)
        r->draws++;
    if (b.used == b.pool_size)
        spill_pool(b);
}

void write_temp_book(BookRecord* records, int n, int depth) {
    char name[BOOK_NAME_BUFFER + 32];
    temp_name(name, sizeof name, temp_book_count++);
    FILE* f = fopen(name, "wb");
    if (!f)
        build_failure("creating the temporary file", name);
    std::sort(records, records + n, key_less);
    BookHeader h = {};
    strcpy(h.version, BOOK_VERSION);
    strcpy(h.created, "1999");
    h.record_count = n;
    h.depth = depth;
    if (!write_header(f, h))
        build_failure("writing the temporary file", name);
    for (int i = 0; i < n;) {
        BookRecord r = records[i];
        int j = i + 1;
        for (; j < n && book_record_key(records[j]) == book_record_key(r); j++) {
            add_counts(r, records[j]);
            h.record_count--;
        }
        if (!write_record(f, r))
            build_failure("writing the temporary file", name, "fwrite");
        i = j;
    }
    if (!write_header(f, h))
        build_failure("writing the temporary file", name);
    // The last records leave the buffer only here: a full disk shows at the close.
    if (fclose(f) != 0)
        build_failure("writing the temporary file", name, "fwrite");
}

int merge_temp_books() {
    const int c = temp_book_count;
    if (c < 2)
        return -1;
    const int k = std::min(c, BOOK_MERGE_FILES);
    print_and_log("Merging");
    for (int i = c - 1; i >= c - k; i--)
        print_and_log(" book.tmp.%d", i);
    print_and_log("\n");

    MergeSource sources[BOOK_MERGE_FILES];
    BookHeader first = {};
    char name[BOOK_NAME_BUFFER + 32];
    char merged[BOOK_NAME_BUFFER + 32];
    build_path(merged, sizeof merged, "book.tmp");
    for (int s = 0; s < k; s++) {
        temp_name(name, sizeof name, c - 1 - s);
        temp_book_count--;
        MergeSource& m = sources[s];
        m.file = fopen(name, "rb");
        unsigned char bytes[BOOK_HEADER_SIZE];
        if (!m.file || fread(bytes, BOOK_HEADER_SIZE, 1, m.file) != 1)
            build_failure("reading the temporary file", name);
        BookHeader h;
        decode_book_header(bytes, h);
        if (s == 0)
            first = h;
        m.remaining = std::max(h.record_count, 0);
        m.has_current = false;
    }
    FILE* out = fopen(merged, "w+b");
    if (!out)
        build_failure("creating the merged file", merged);
    if (!write_header(out, first))
        build_failure("writing the merged file", merged);

    int written = 0;
    for (;;) {
        bool any = false;
        for (int s = 0; s < k; s++) {
            MergeSource& m = sources[s];
            if (m.remaining > 0 && !m.has_current) {
                if (read_record(m.file, m.current))
                    m.has_current = true;
                else if (ferror(m.file)) {
                    temp_name(name, sizeof name, c - 1 - s);
                    build_failure("reading the temporary file", name, "fread");
                } else
                    m.remaining = 0; // a file shorter than its header says ends here
            }
            any = any || m.remaining > 0;
        }
        if (!any)
            break;
        for (int j = 0; j < k; j++) {
            for (int l = j + 1; l < k; l++) {
                MergeSource& a = sources[j];
                MergeSource& d = sources[l];
                if (a.remaining > 0 && d.remaining > 0 && a.has_current && d.has_current &&
                    book_record_key(a.current) == book_record_key(d.current)) {
                    add_counts(a.current, d.current);
                    d.remaining--;
                    d.has_current = false;
                    if (d.remaining > 0) {
                        if (read_record(d.file, d.current))
                            d.has_current = true;
                        else if (ferror(d.file)) {
                            temp_name(name, sizeof name, c - 1 - l);
                            build_failure("reading the temporary file", name, "fread");
                        } else
                            d.remaining = 0;
                    }
                }
            }
        }
        int best = -1;
        for (int s = 0; s < k; s++)
            if (sources[s].remaining > 0 && sources[s].has_current &&
                (best < 0 || key_less(sources[s].current, sources[best].current)))
                best = s;
        if (best < 0)
            continue;
        if (!write_record(out, sources[best].current))
            build_failure("writing the merged file", merged, "fwrite");
        sources[best].remaining--;
        sources[best].has_current = false;
        written++;
    }
    set_created_now(first);
    first.record_count = written;
    if (!write_header(out, first))
        build_failure("writing the merged file", merged);
    if (fclose(out) != 0)
        build_failure("writing the merged file", merged, "fwrite");
    for (int s = 0; s < k; s++)
        fclose(sources[s].file);

    for (int i = c - k; i <= c - 1; i++) {
        temp_name(name, sizeof name, i);
        if (remove(name) != 0)
            build_failure("removing the temporary file", name);
    }
    temp_name(name, sizeof name, c - k);
    remove(name);
    if (rename(merged, name) != 0)
        build_failure("renaming the merged file to", name);
    temp_book_count = c - k + 1;
    return 0;
}

void filter_book(const char* source, const char* destination, int min_played) {
    print_and_log("Removing moves played lesser then %d times\n", min_played);
    FILE* out = fopen(destination, "w+b");
    if (!out)
        build_failure("creating the new book", destination);
    FILE* in = fopen(source, "r+b");
    if (!in)
        build_failure("reading the merged file", source);
    unsigned char bytes[BOOK_HEADER_SIZE];
    if (fread(bytes, BOOK_HEADER_SIZE, 1, in) != 1)
        build_failure("reading the merged file", source);
    if (fwrite(bytes, BOOK_HEADER_SIZE, 1, out) != 1)
        build_failure("writing the new book", destination, "fwrite");
    BookHeader h;
    decode_book_header(bytes, h);
    uint64_t prev = 0;
    int written = 0;
    BookRecord r;
    while (read_record(in, r)) {
        if (book_record_key(r) <= prev) {
            print_and_log("Duplicated hashkeys\n");
            fclose(out);
            fclose(in);
            remove(destination);
            fflush(stdout);
            report_book_kept();
            exit(1);
        }
        if (r.played >= uint32_t(min_played)) {
            if (!write_record(out, r))
                build_failure("writing the new book", destination, "fwrite");
            written++;
        }
        prev = book_record_key(r);
    }
    if (ferror(in))
        build_failure("reading the merged file", source, "fread");
    set_created_now(h);
    h.record_count = written;
    if (!write_header(out, h))
        build_failure("writing the new book", destination, "fwrite");
    fclose(in);
    if (fclose(out) != 0)
        build_failure("writing the new book", destination, "fwrite");
}

// A book name the build must not write: an existing file that is no regular file (a folder, a
// device such as /dev/null, which renaming the new book over it would replace), or the PGN file
// itself, under any of its names. Reported; true when refused.
static bool refuse_book_name(const char* pgn_name, const char* book_name, FILE* in) {
    struct stat book_file, pgn_file;
    if (stat(book_name, &book_file) != 0)
        return false; // a new book, or one the build will fail to write and say so
    if (S_ISDIR(book_file.st_mode)) {
        fprintf(stderr, "Cannot build %s: it is a folder\n", book_name);
        return true;
    }
    if (!S_ISREG(book_file.st_mode)) {
        fprintf(stderr, "Cannot build %s: it is not a regular file\n", book_name);
        return true;
    }
    if (fstat(fileno(in), &pgn_file) == 0 && pgn_file.st_dev == book_file.st_dev &&
        pgn_file.st_ino == book_file.st_ino) {
        fprintf(stderr, "Cannot build %s: it is the PGN file %s itself\n", book_name, pgn_name);
        return true;
    }
    return false;
}

// The input checks, the replay of the games and the end of the build that writes the book.
static bool build_from(BookBuilder& b, PgnInput& in, const char* pgn_name, const char* book_name,
                       int min_played) {
    struct stat input;
    if (fstat(fileno(in.file), &input) == 0 && S_ISDIR(input.st_mode)) {
        fprintf(stderr, "%s: %s\n", pgn_name, strerror(EISDIR));
        return false;
    }
    if (refuse_book_name(pgn_name, book_name, in.file))
        return false;
    // A book that is a link is rebuilt where the link points, and keeps its permissions.
    char target[PATH_MAX];
    struct stat old_book;
    const bool book_exists = stat(book_name, &old_book) == 0;
    if (book_exists && realpath(book_name, target))
        book_name = target;
    make_build_folder(book_name);
    uint32_t t = wall_clock();
    char word[BOOK_WORD_SIZE];
    bool first_word = true;
    while (read_word(in, word)) {
        // A byte-order mark before the first word is no part of the games.
        if (first_word && !strncmp(word, "\xEF\xBB\xBF", 3))
            memmove(word, word + 3, strlen(word + 3) + 1);
        first_word = false;
        const size_t length = strlen(word);
        if (length == 0)
            continue;
        switch (word[0]) {
        case '$':
            continue;
        case '(':
            if (word[length - 1] != ')' && (length < 2 || word[length - 2] != ')'))
                skip_nested(in, '(', ')');
            continue;
        case '{':
            if (word[length - 1] != '}' && (length < 2 || word[length - 2] != '}'))
                skip_nested(in, '{', '}');
            continue;
        case '[':
            read_tag(in, b, word);
            continue;
        default:
            break;
        }
        const char* move = word;
        if (isdigit(uint8_t(word[0]))) {
            if (word[0] == '1' && word[1] == '.' && word[2] != '.') {
                b.games++;
                if (b.games % PROGRESS_GAMES == 0) {
                    const uint32_t now = wall_clock();
                    print_and_log("Games %d, positions %d, %s(sec)\n", b.games, b.used,
                                  time_text(t, now));
                    t = now;
                }
                start_position(b);
            }
            if (!strcmp(word, "1/2-1/2") || !strcmp(word, "1-0") || !strcmp(word, "0-1"))
                continue;
            if (const char* dot = strrchr(word, '.'))
                move = dot + 1;
        }
        while (*move == '*')
            move++;
        if (!*move)
            continue;
        if (b.ply < b.depth && b.result != 4)
            count_move(b, move, in.word_line);
        b.ply++;
    }
    // The reader stops at the end of the file and at a read that fails.
    if (ferror(in.file)) {
        fprintf(stderr, "%s: %s\n", pgn_name, strerror(errno));
        return false;
    }
    // A folder's or a device's text, a program or an empty file: an empty book would replace
    // the old one for nothing.
    if (!b.counted_any) {
        fprintf(stderr, "Cannot build %s: %s holds no games to count\n", building_book, pgn_name);
        return false;
    }
    write_temp_book(b.pool, b.used, b.depth);
    print_and_log("\n");

    while (merge_temp_books() == 0) {
    }
    // The finished book replaces the old one only when it is complete.
    char merged[BOOK_NAME_BUFFER + 32], finished[BOOK_NAME_BUFFER + 32];
    temp_name(merged, sizeof merged, 0);
    build_path(finished, sizeof finished, "book.bok");
    filter_book(merged, finished, min_played);
    if (book_exists)
        chmod(finished, old_book.st_mode & 07777);
    if (rename(finished, book_name) != 0)
        build_failure("moving the new book over", book_name);
    return true;
}

bool build_book(const char* pgn_name, const char* book_name, int depth, int min_played,
                int pool_size) {
    print_and_log("Creating book %s %d\n", book_name, depth);
    building_book = book_name;
    BookBuilder b = {};
    b.scratch = create_engine_record();
    b.pool_size = std::clamp(pool_size, 1, BOOK_POOL_RECORDS);
    b.pool = static_cast<BookRecord*>(alloc_or_die(sizeof(BookRecord) * size_t(b.pool_size)));
    b.index = static_cast<int32_t*>(alloc_or_die(sizeof(int32_t) * size_t(BOOK_INDEX_SLOTS)));
    // No game is replayed further than the position's stacks hold, whatever the depth asked.
    b.depth = std::clamp(depth, 0, BOOK_MAX_DEPTH);
    temp_book_count = 0;
    start_position(b);

    bool built = false;
    PgnInput in = {fopen(pgn_name, "rb"), 1, 1};
    if (!in.file) {
        fprintf(stderr, "%s: %s\n", pgn_name, strerror(errno));
    } else {
        built = build_from(b, in, pgn_name, book_name, min_played);
        fclose(in.file);
    }
    if (!built)
        report_book_kept();
    remove_build_folder();
    release(b.index);
    release(b.pool);
    free_engine_record(b.scratch);
    building_book = "";
    return built;
}
