#include "testsuite/testsuite.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "board/fen.h"
#include "board/movegen.h"
#include "board/notation.h"
#include "core/output.h"
#include "core/settings.h"
#include "search/diagram.h"
#include "search/hash.h"
#include "search/ordering.h"
#include "search/root.h"
#include "search/search.h"
#include "search/timing.h"

// The position being tested and its solving streak, read by the search's solution check.
struct TestRun {
    TestLine test;
    int required_streak; // iteration ends in a row with a solution as best move
    int solved;
    int streak;
    uint32_t streak_start; // wall clock when the current streak began; 0: none
};

static TestRun run;

// One of the run's report files in the temporary folder: its stream while it is written, null
// when it is not used; failed once it could not be opened or written.
struct ReportFile {
    const char* name; // the path; empty when it did not fit
    const char* base; // the file's own name
    FILE* stream;
    bool failed;
};

static const char* find_operation(const char* line, const char* name);
static void read_id(const char* line, int number, char* id);
static bool is_operation_word(const char* word);
static bool is_solution(const TestRun& r, Move m);
static void open_report(ReportFile& file, bool rewrite);
static void write_report(ReportFile& file, const char* format, ...);
static void close_report(ReportFile& file);

// The operation "name " standing as a word of its own: at the start of the line or after a blank
// or ";". Returns where its name begins, or null.
static const char* find_operation(const char* line, const char* name) {
    const size_t length = strlen(name);
    for (const char* p = strstr(line, name); p; p = strstr(p + 1, name))
        if ((p == line || p[-1] == ' ' || p[-1] == ';') && p[length] == ' ')
            return p;
    return nullptr;
}

// The operand of "id": a quoted text up to its closing quote, else the word up to a blank or ";".
static void read_id(const char* line, int number, char* id) {
    id[0] = 0;
    if (const char* p = find_operation(line, "id")) {
        p += 2;
        while (*p == ' ')
            p++;
        size_t length;
        if (*p == '"') {
            p++;
            length = strcspn(p, "\"");
        } else {
            length = strcspn(p, " ;");
        }
        // Non-printing characters (a carriage return) end it too.
        size_t n = 0;
        while (n < length && isprint((unsigned char)p[n]))
            n++;
        if (n > size_t(TEST_ID_SIZE - 1))
            n = TEST_ID_SIZE - 1;
        memcpy(id, p, n);
        id[n] = 0;
    }
    if (!id[0])
        snprintf(id, TEST_ID_SIZE, "test %d", number);
}

// Some published suites leave out the ";" after the solution moves; a word that names another
// operation ends the list instead of being read as a move. None of these is a move text (the
// comment operations c0 .. c9 are left out: most of them are square names, that is pawn moves).
static bool is_operation_word(const char* word) {
    static const char* const names[] = {"id", "am", "bm", "acd", "acn",  "acs",  "ce",
                                        "dm", "pm", "pv", "sm",  "hmvc", "fmvn", "noop"};
    for (const char* name : names)
        if (strcmp(word, name) == 0)
            return true;
    return false;
}

int read_test_line(Position& pos, GameHistory& game, const char* line, int number, TestLine& out) {
    read_id(line, number, out.id);
    out.solution_count = 0;
    out.bad_word[0] = 0;
    const char* operation = find_operation(line, "bm");
    out.avoid_mode = 0;
    if (!operation) {
        operation = find_operation(line, "am");
        out.avoid_mode = 1;
    }
    if (!operation)
        return TEST_LINE_NO_OPERATION;
    // The reader reads the four board fields and ignores the operations after them.
    if (!read_playable_fen(pos, game, line))
        return TEST_LINE_BAD_POSITION;
    if (count_legal_moves(pos) == 0)
        return TEST_LINE_NO_LEGAL_MOVE;

    const char* p = operation + 2;
    while (*p && *p != ';' && isprint((unsigned char)*p)) {
        if (*p == ' ') {
            p++;
            continue;
        }
        size_t length = 0;
        while (p[length] && p[length] != ' ' && p[length] != ';' &&
               isprint((unsigned char)p[length]))
            length++;
        if (length > size_t(MAX_SOLUTION_WORD))
            return TEST_LINE_LONG_WORD;
        char word[MAX_SOLUTION_WORD + 1];
        memcpy(word, p, length);
        word[length] = 0;
        p += length;
        if (is_operation_word(word))
            break;
        if (out.solution_count == MAX_SOLUTIONS)
            return TEST_LINE_TOO_MANY_MOVES;
        Move m = read_move(pos, word);
        if (!m) {
            snprintf(out.bad_word, sizeof out.bad_word, "%s", word);
            return TEST_LINE_BAD_MOVE;
        }
        out.solutions[out.solution_count++] = m;
    }
    // An operation without any move has an empty word for its solution.
    if (out.solution_count == 0)
        return TEST_LINE_BAD_MOVE;
    return TEST_LINE_OK;
}

const char* test_file_folder() {
    const char* folder = getenv("TMPDIR");
    return folder && folder[0] ? folder : "/tmp";
}

static bool is_solution(const TestRun& r, Move m) {
    for (int i = 0; i < r.test.solution_count; i++)
        if (r.test.solutions[i] == m)
            return true;
    return false;
}

void check_test_solution(Engine& engine, int iteration_end) {
    const SearchStack& st = engine.stack;
    const Move m = st.pv_length[0] > 0 ? st.pv_table[0][0] : 0;
    const bool listed = is_solution(run, m);
    if (run.test.avoid_mode) {
        run.solved = 1;
        if (listed) {
            run.solved = 0;
            run.streak = 0;
            run.streak_start = 0;
            return;
        }
    } else {
        run.solved = 0;
        if (!listed) {
            run.streak = 0;
            run.streak_start = 0;
            return;
        }
        run.solved = 1;
    }
    if (iteration_end)
        run.streak++;
    if (run.streak_start == 0)
        run.streak_start = wall_clock();
    // Avoiding a move is never proved early: the search always uses its whole time.
    if (!run.test.avoid_mode && run.streak == run.required_streak)
        request_stop();
}

// Says why a report file is not used, and leaves it unused: the run goes on without it.
static void refuse_report(ReportFile& file, const char* why) {
    fprintf(stderr, "%s: not used, %s\n", file.name[0] ? file.name : file.base, why);
    file.failed = true;
}

static void report_system_error(ReportFile& file) {
    perror(file.name);
    file.failed = true;
}

// Opens a report file in the shared temporary folder, where anyone may have put something under
// its name first. It is created if it is not there; a name that is a symbolic link, anything but
// a regular file, a file of another user or one with a second name is left alone, since writing
// would land in a file the run does not own. A lock held for the whole run keeps a second run
// at the same time out of it instead of writing between the first run's lines. rewrite empties
// the file once it is ours (the failures file); else lines are appended (the results file).
static void open_report(ReportFile& file, bool rewrite) {
    file.stream = nullptr;
    file.failed = false;
    if (!file.name[0]) {
        refuse_report(file, "the temporary folder's name is too long");
        return;
    }
    // Not blocking: a named pipe standing there would wait for a reader.
    const int fd = open(
        file.name,
        O_WRONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | (rewrite ? 0 : O_APPEND), 0666);
    if (fd < 0) {
        const int error = errno;
        struct stat there;
        const bool seen = lstat(file.name, &there) == 0;
        if (seen && S_ISLNK(there.st_mode)) {
            refuse_report(file, "it is a symbolic link");
        } else if (seen && !S_ISREG(there.st_mode) && !S_ISDIR(there.st_mode)) {
            refuse_report(file, "it is not a regular file");
        } else {
            errno = error;
            report_system_error(file);
        }
        return;
    }
    struct stat st;
    const char* why = nullptr;
    if (fstat(fd, &st) != 0)
        why = strerror(errno);
    else if (!S_ISREG(st.st_mode))
        why = "it is not a regular file";
    else if (st.st_uid != geteuid())
        why = "it belongs to another user";
    else if (st.st_nlink != 1)
        why = "it has another name (a hard link)";
    else if (flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK)
        why = "another test run is writing it";
    if (why) {
        close(fd);
        refuse_report(file, why);
        return;
    }
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    if ((rewrite && ftruncate(fd, 0) != 0) || !(file.stream = fdopen(fd, rewrite ? "w" : "a"))) {
        report_system_error(file);
        close(fd);
    }
}

// Writes and flushes one entry; a file that cannot take it (a full disk) is reported once and
// not written again.
static void write_report(ReportFile& file, const char* format, ...) {
    if (!file.stream)
        return;
    va_list args;
    va_start(args, format);
    const bool written = vfprintf(file.stream, format, args) >= 0 && fflush(file.stream) == 0;
    va_end(args);
    if (!written) {
        report_system_error(file);
        fclose(file.stream);
        file.stream = nullptr;
    }
}

static void close_report(ReportFile& file) {
    if (file.stream && fclose(file.stream) != 0)
        report_system_error(file);
    file.stream = nullptr;
}

// The suite file, opened before the failures file is emptied. When the failures file of an
// earlier run is run again as the suite, its text is read into memory first (into copy, to be
// freed after the suite is closed), since emptying the file for this run's failures would leave
// nothing to test.
static FILE* open_suite(const char* file, const char* failures_name, char*& copy) {
    copy = nullptr;
    FILE* suite = fopen(file, "r");
    struct stat suite_st, failures_st;
    if (!suite || fstat(fileno(suite), &suite_st) != 0 || !S_ISREG(suite_st.st_mode) ||
        stat(failures_name, &failures_st) != 0 || suite_st.st_dev != failures_st.st_dev ||
        suite_st.st_ino != failures_st.st_ino || suite_st.st_size == 0)
        return suite;
    size_t size = 0;
    FILE* text = open_memstream(&copy, &size);
    if (!text) {
        fclose(suite);
        return nullptr;
    }
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, suite)) > 0)
        fwrite(buffer, 1, n, text);
    const bool read_whole = !ferror(suite);
    fclose(suite);
    if (fclose(text) != 0 || !read_whole) {
        free(copy);
        copy = nullptr;
        errno = read_whole ? ENOMEM : EIO;
        return nullptr;
    }
    return size ? fmemopen(copy, size, "r") : fopen(file, "r");
}

// "DIR/NAME" into path; an empty path when it does not fit.
static void file_in_folder(char* path, size_t size, const char* name) {
    int n = snprintf(path, size, "%s/%s", test_file_folder(), name);
    if (n < 0 || size_t(n) >= size)
        path[0] = 0;
}

int run_test_suite(const char* file, int seconds, int extra_plies, StartGame start_game) {
    const uint32_t run_start = wall_clock();
    print_and_log("Testing %s, %d seconds, extra ply %d\n", file, seconds, extra_plies);
    static char results_name[PATH_MAX], failures_name[PATH_MAX];
    ReportFile results{results_name, "quillon.test", nullptr, false};
    ReportFile failures{failures_name, "failed.epd", nullptr, false};
    file_in_folder(results_name, sizeof results_name, results.base);
    file_in_folder(failures_name, sizeof failures_name, failures.base);
    print_and_log("Results to %s, failed positions to %s\n", results_name, failures_name);
    open_report(results, false);
    char* suite_copy;
    FILE* suite = open_suite(file, failures_name, suite_copy);
    const int suite_error = errno;
    open_report(failures, true);
    if (!suite) {
        errno = suite_error;
        perror(file);
        free(suite_copy);
        close_report(results);
        close_report(failures);
        return 1;
    }

    // A budget the clock's centisecond count cannot hold is its largest value.
    const uint32_t budget = seconds <= 0                       ? 0
                            : seconds >= int(UINT32_MAX / 100) ? UINT32_MAX
                                                               : uint32_t(seconds) * 100;

    Engine* engine = create_engine_record();
    // The runner's record searches with a pawn cache of its own, of the size the table split gives.
    allocate_pawn_cache(engine->eval.pawn_cache,
                        size_t(hash_split.pawn_entries) * sizeof(PawnHashEntry));
    start_game(*engine);
    Position& pos = engine->pos;
    run.required_streak = extra_plies;
    write_report(results, "Testing %s (%d seconds)\n", file, seconds);
    engine->test_suite_mode = 1;
    engine->solution_check = check_test_solution;

    int number = 0, searched = 0, solved = 0;
    unsigned long total_nodes = 0;
    uint64_t solving_time = 0;
    uint32_t last_search_start = run_start;
    char* line = nullptr;
    size_t line_size = 0;
    // Lines are read whole, however long, so that no line is cut into a second position.
    while (getline(&line, &line_size, suite) >= 0) {
        if (line[0] == '*')
            continue;
        trim_line_end(line);
        if (!line[0])
            continue;
        number++;
        TestLine& test = run.test;
        const int status = read_test_line(pos, *engine->history, line, number, test);
        if (status == TEST_LINE_NO_OPERATION || status == TEST_LINE_TOO_MANY_MOVES ||
            status == TEST_LINE_LONG_WORD) {
            const char* why = status == TEST_LINE_NO_OPERATION ? "no bm or am operation"
                              : status == TEST_LINE_TOO_MANY_MOVES
                                  ? "more than 20 solution moves"
                                  : "a solution word longer than 19 characters";
            print_and_log("Skipping %s: %s\n\n", test.id, why);
            continue;
        }
        if (status == TEST_LINE_BAD_MOVE) {
            print_diagram_and_log(*engine);
            print_and_log("Invalid move: %s\n", test.bad_word);
            exit(1);
        }
        if (status == TEST_LINE_BAD_POSITION || status == TEST_LINE_NO_LEGAL_MOVE) {
            // Nothing to search: the position counts as tried and not solved.
            const char* why =
                status == TEST_LINE_NO_LEGAL_MOVE ? "no legal move" : "position refused";
            searched++;
            print_and_log("Testing: %s   %s  Not solved (%d/%d)\n", test.id, why, solved, searched);
            write_report(results, " %s: %s Failed\n", test.id, why);
            write_report(failures, "%s\n", line);
            print_and_log("\n");
            continue;
        }

        print_and_log("Testing: %s   %s:", test.id, test.avoid_mode ? "Avoid" : "Solution");
        for (int i = 0; i < test.solution_count; i++)
            print_and_log(" %s", move_to_san(pos, test.solutions[i], output_dialect.uci));
        print_and_log("\n");

        clear_hash();
        // The first position's search would pay for bringing the tables into memory.
        touch_search_tables(*engine);
        pos.key_stack[pos.key] = compute_key(pos);
        clear_move_ordering(*engine);
        print_diagram_and_log(*engine);
        // The suite's searches keep no score from one position to the next.
        SearchLimits limits;
        memset(&limits, 0, sizeof limits);
        limits.depth = options.max_depth;
        limits.time_allotted = limits.time_max = budget;
        run.solved = run.streak = 0;
        run.streak_start = 0;

        const SearchResult result = think(*engine, limits);
        const int score = result.score;
        const uint32_t now = wall_clock();
        const uint32_t nodes = uint32_t(result.nodes);
        const uint32_t start = result.start_time;
        char san[32];
        snprintf(san, sizeof san, "%s", move_to_san(pos, result.best_move, output_dialect.uci));

        searched++;
        total_nodes += nodes;
        const uint32_t end = run.solved ? run.streak_start : now;
        if (run.solved)
            solved++;
        solving_time += end - start;
        last_search_start = start;

        char score_buffer[SHORT_TEXT_SIZE];
        print_and_log("Best move: %s (%s)  %s ", san, score_text(score_buffer, score),
                      run.solved ? "Solved" : "Not solved");
        print_and_log("(%d/%d)\n", solved, searched);
        write_report(results, " %s: %ld nodes %s %s %s\n", test.id, long(nodes),
                     time_text(start, end), san, run.solved ? "Solved" : "Failed");
        if (!run.solved)
            write_report(failures, "%s\n", line);
        print_and_log("\n");
    }
    // A suite that could not be read to its end (a folder, a read error) is no finished run.
    const bool suite_read = !ferror(suite);
    if (!suite_read)
        perror(file);
    free(line);

    if (searched > 0) {
        uint32_t now = wall_clock();
        if (now == last_search_start)
            now++;
        uint32_t run_time = now - run_start;
        if (run_time == 0)
            run_time = 1;
        char run_text[32];
        snprintf(run_text, sizeof run_text, "%s", time_text(run_start, now));
        print_and_log("Time: %s, Average: %s, Nodes: %lu, nps: %d\n", run_text,
                      time_text(0, uint32_t(solving_time / uint64_t(searched))), total_nodes,
                      int(total_nodes / run_time * 100));
        print_and_log("Summary: %d/%d\n", solved, searched);
    }
    fclose(suite);
    free(suite_copy);
    close_report(results);
    close_report(failures);
    free_engine_record(engine);
    return suite_read && !results.failed && !failures.failed ? 0 : 1;
}
