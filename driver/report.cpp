/*
 * Writes what the search reports as text for the console, WinBoard or UCI. install_search_reports
 * hangs the functions on search_host; the search then calls them with a record of the event, and
 * driver.protocol decides the dialect. Longer lines are built piece by piece in a LineText through
 * add_text and printed whole, and an event may give a table row through print_and_log besides the
 * protocol's own line. Writing a line of moves in standard notation plays them on engine.pos and
 * takes them back, so nothing else may use that position meanwhile.
 */
#include "driver/report.h"

#include <cinttypes>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "board/move.h"
#include "board/movegen.h"
#include "board/notation.h"
#include "core/output.h"
#include "core/settings.h"
#include "driver/options.h"
#include "search/diagram.h"
#include "search/hash.h"
#include "search/timing.h"

// A line of output is put together here before it is printed in one piece.
struct LineText {
    // Terminated at text[length] after each add_text, so it holds at most 4095 characters. Users
    // start it with {}, which makes it empty and terminated.
    char text[4096];
    int length;
};

// Holds at most 15 characters and the terminator; a longer text is cut by the snprintf that fills
// it.
char current_move_text[16];

// Between two tables of one iteration, and after the table that ends an iteration.
static const char* const SEPARATOR = "  ------------------------------------"
                                     "------------------------------------\n";
static const char* const TABLE_END = "  ===================================="
                                     "====================================\n";

// Console lines wrap once this many columns of moves are used, onto an indented line.
static constexpr int WRAP_COLUMN = 49;
// The indent puts wrapped moves under the first ones: the table rows start with 2 + 2 + 1 + 2 + 1
// + 6 + 1 + 6 + 3 = 24 columns before the moves.
static constexpr const char* WRAP_TEXT = "\n                        ";
// Console and WinBoard thinking lines wait for the first second of a search.
static constexpr uint32_t QUIET_START = 100;

static int add_text(LineText& out, const char* format, ...) __attribute__((format(printf, 2, 3)));
static void add_san_line(LineText& out, Engine& engine, const Move* moves, int count, bool numbers);
static void add_winboard_moves(LineText& out, Engine& engine, const Move* moves, int count);
static void add_uci_moves(LineText& out, const Move* moves, int count);
static const char* san_by_side(Engine& engine, Move move);
static int move_number(const Engine& engine);
static bool quiet_start(const SearchProgress& p);
static int uci_mate_moves(int score);

// Appends the text and returns how many characters it takes; what does not fit is cut off.
static int add_text(LineText& out, const char* format, ...) {
    // One call adds at most 255 characters, however much room the line still has, so long texts
    // must come in several calls.
    char piece[256];
    va_list args;
    va_start(args, format);
    int n = vsnprintf(piece, sizeof piece, format, args);
    va_end(args);
    if (n < 0)
        return 0;
    // vsnprintf returns the length the full text would have had, which may be more than piece
    // holds; without the cut memcpy would read past its end.
    if (n >= int(sizeof piece))
        n = int(sizeof piece) - 1;
    // One byte stays reserved for the terminator. As length never passes 4095, room is never
    // negative; on a full line it is 0 and nothing more is copied.
    const int room = int(sizeof out.text) - 1 - out.length;
    const int copied = n < room ? n : room;
    memcpy(out.text + out.length, piece, size_t(copied));
    out.length += copied;
    out.text[out.length] = 0;
    // Returns the length of the piece, not of what was copied, so the column count of add_san_line
    // runs on even when the line is full.
    return n;
}

// The moves in standard notation, each in the position where it is played, with move numbers
// when asked, wrapped after WRAP_COLUMN columns; the position is left as it was.
static void add_san_line(LineText& out, Engine& engine, const Move* moves, int count,
                         bool numbers) {
    Position& pos = engine.pos;
    int number = move_number(engine);
    int column = 0;
    // A line that starts with Black's move shows the gap for White's: " 12. ..." with numbers, "
    // ..." without.
    if (pos.side_to_move == BLACK_SIDE) {
        if (numbers)
            column += add_text(out, " %d.", number);
        column += add_text(out, " ...");
    }
    for (int i = 0; i < count; i++) {
        const bool white = pos.side_to_move == WHITE_SIDE;
        // White's turn wraps four columns early when numbered, to leave space for the number: at
        // column 45 a White move goes to the next line, while a Black move still stays.
        if (column >= WRAP_COLUMN || (white && numbers && column + 4 >= WRAP_COLUMN)) {
            add_text(out, "%s", WRAP_TEXT);
            column = 0;
        }
        if (white && numbers)
            column += add_text(out, " %d.", number);
        // The notation depends on the position before the move, so the text must be made before
        // make_move plays it.
        column += add_text(out, " %s", move_to_san(pos, moves[i], output_dialect.uci));
        if (!white)
            number++;
        make_move(pos, moves[i]);
    }
    // Moves must be taken back last first, since each unmake_move expects the position right after
    // its own move. The search goes on with this same position.
    for (int i = count - 1; i >= 0; i--)
        unmake_move(pos, moves[i]);
}

// The moves as the WinBoard thinking line shows them: one line, numbered when asked.
static void add_winboard_moves(LineText& out, Engine& engine, const Move* moves, int count) {
    // The same walk over the shared position as in add_san_line, but without a column count,
    // because a thinking line must not be broken.
    Position& pos = engine.pos;
    const bool numbers = options.print_move_numbers != 0;
    int number = move_number(engine);
    if (numbers && pos.side_to_move == BLACK_SIDE)
        add_text(out, " %d. ...", number);
    for (int i = 0; i < count; i++) {
        const bool white = pos.side_to_move == WHITE_SIDE;
        if (numbers && white)
            add_text(out, " %d.", number);
        add_text(out, " %s", move_to_san(pos, moves[i], output_dialect.uci));
        if (!white)
            number++;
        make_move(pos, moves[i]);
    }
    for (int i = count - 1; i >= 0; i--)
        unmake_move(pos, moves[i]);
}

// Coordinates need no position, so unlike the two functions above this one plays nothing and takes
// no engine.
static void add_uci_moves(LineText& out, const Move* moves, int count) {
    add_text(out, " pv");
    for (int i = 0; i < count; i++)
        add_text(out, " %s", move_text(moves[i], true));
}

// " SAN" for White to move, " ... SAN" for Black.
static const char* san_by_side(Engine& engine, Move move) {
    // The static buffer is overwritten by the next call, so the result must be used before then
    // and two calls cannot share one printf.
    static char text[64];
    const char* san = move_to_san(engine.pos, move, output_dialect.uci);
    snprintf(text, sizeof text, engine.pos.side_to_move == WHITE_SIDE ? " %s" : " ... %s", san);
    return text;
}

static int move_number(const Engine& engine) {
    // Two plies make one move number: a count of 0 or 1 gives 1, a count of 2 or 3 gives 2.
    return game_ply_count(*engine.history) / 2 + 1;
}

// Console and WinBoard lines other than the new best line in analysis wait for a second.
static bool quiet_start(const SearchProgress& p) {
    return p.elapsed < QUIET_START;
}

// Moves to mate as UCI counts them, negative when the side to move is mated.
static int uci_mate_moves(int score) {
    // Half the distance to 32768, rounded down: 32765 gives 3 / 2 = 1, 32764 gives 2, and -32764
    // gives -2. It makes sense for mate scores only, so callers compare with MATE_THRESHOLD first;
    // a score of 0 would come out as -16384.
    return score > 0 ? (32768 - score) / 2 : -((score + 32768) / 2);
}

// A score of 32764 becomes 100002 and -32764 becomes -100002. A score exactly at the threshold, on
// either side, still passes through as centipawns.
int winboard_score(int score) {
    // xboard reads 100000 + N as mate in N moves and -100000 - N as mated in N.
    constexpr int WINBOARD_MATE = 100000;
    if (score > MATE_THRESHOLD)
        return WINBOARD_MATE + uci_mate_moves(score);
    // The mate count is already negative here, so adding it moves the result further from zero.
    if (score < -MATE_THRESHOLD)
        return -WINBOARD_MATE + uci_mate_moves(score);
    return score;
}

void show_search_start(Engine& engine, bool multipv) {
    // With several lines only the column heading is printed, without the diagram.
    if (!multipv) {
        print_and_log("\n");
        print_diagram_and_log(engine);
        print_and_log("\n");
    }
    print_and_log("  Depth   Time  Score    Best line\n");
}

void show_current_move(Engine& engine, const SearchProgress& p, Move move) {
    // Stored before the quiet-start return, so that the status line names the right move during
    // the first second too.
    snprintf(current_move_text, sizeof current_move_text, "%s",
             move_to_san(engine.pos, move, output_dialect.uci));
    if (p.elapsed < QUIET_START)
        return;
    const int plies = p.depth;
    if (driver.protocol == PROTOCOL_UCI) {
        printf("info depth %d seldepth %d nodes %" PRIu64, plies, p.selective_depth, p.nodes);
        printf(" hashfull %d nps %d", hash_full_per_mille(), p.nps);
        // move_index counts from 0, while UCI numbers the moves from 1.
        printf(" currmove %s currmovenumber %d\n", move_text(move, true), p.move_index + 1);
        fflush(stdout);
    } else if (driver.protocol == PROTOCOL_CONSOLE && options.output_enabled) {
        // Both forms take seven columns, so the rest of the line stays in place when the depth
        // reaches two digits. The line ends in a carriage return and not a newline: the next
        // output overwrites it, and its trailing blanks cover the end of a slightly longer move.
        printf(plies < 10 ? "   %d..." : "  %d...", plies);
        printf(" %6s  %2d/%-2d    %s   \r", time_text(p.start_time, wall_clock()), p.move_index + 1,
               p.move_count, current_move_text);
        fflush(stdout);
    }
}

void show_new_best(Engine& engine, const LineReport& line) {
    const SearchProgress& p = line.progress;
    if (!options.output_enabled)
        return;
    // UCI gets its lines from the start of the search, and so does analysis in any protocol.
    if (driver.protocol != PROTOCOL_UCI && !driver.analyse_mode && quiet_start(p))
        return;
    const uint32_t e = p.elapsed;
    const Move* pv = line.pv;
    const int length = line.pv_length;
    const int plies = p.depth;
    const int score = line.score;
    if (driver.protocol == PROTOCOL_UCI) {
        LineText out{};
        add_text(out, "info depth %d seldepth %d nodes %" PRIu64, plies, p.selective_depth,
                 p.nodes);
        // Times are kept in centiseconds and UCI wants milliseconds: 250 becomes 2500.
        add_text(out, " nps %d time %d", p.nps, int(e * 10));
        if (score > MATE_THRESHOLD || score < -MATE_THRESHOLD)
            add_text(out, " score mate %d", uci_mate_moves(score));
        else
            add_text(out, " score cp %d", score);
        add_uci_moves(out, pv, length);
        printf("%s\n", out.text);
        fflush(stdout);
    } else if (driver.protocol == PROTOCOL_WINBOARD && options.post_thinking) {
        // Here the time stays in centiseconds. The branch does not return, and neither does the
        // UCI one: the table row below is made for every protocol.
        LineText out{};
        add_text(out, "%d %d %d %" PRIu64 " ", plies, winboard_score(score), int(e), p.nodes);
        add_winboard_moves(out, engine, pv, length);
        printf("%s\n", out.text);
        fflush(stdout);
    }
    char score_buffer[SHORT_TEXT_SIZE];
    LineText out{};
    // The time comes from the record's elapsed time and not from the clock, so this row agrees
    // with the protocol line above it.
    add_text(out, "  %2d/%-2d %6s %6s   ", plies, p.selective_depth,
             time_text(p.start_time, p.start_time + e), score_text(score_buffer, score));
    add_san_line(out, engine, pv, length, options.print_move_numbers != 0);
    print_and_log("%s\n", out.text);
}

void show_iteration_end(Engine& engine, const LineReport& line) {
    const SearchProgress& p = line.progress;
    // Unlike show_new_best, this makes no exception for UCI or analysis: in the first second
    // nothing is printed.
    if (!options.output_enabled || quiet_start(p))
        return;
    const int length = line.pv_length;
    char score_buffer[SHORT_TEXT_SIZE];
    LineText out{};
    add_text(out, "  %2d--> %6s %6s   ", p.depth, time_text(p.start_time, wall_clock()),
             score_text(score_buffer, line.score));
    add_san_line(out, engine, line.pv, length, options.print_move_numbers != 0);
    // A row this short may be printed over the current-move line, which ended in a carriage
    // return; the blanks wipe out what would stick out behind it.
    if (length <= 2)
        add_text(out, "   ");
    print_and_log("%s\n", out.text);
}

void show_research(Engine& engine, const SearchProgress& p, Move move) {
    if (!options.output_enabled || quiet_start(p))
        return;
    // The move is about to be searched again, so "x.xx" fills the score column in place of a
    // number.
    print_and_log("  %2d/%-2d %6s   x.xx   %s    \n", p.depth, p.selective_depth,
                  time_text(p.start_time, wall_clock()), san_by_side(engine, move));
}

// The fail-high and fail-low lines differ only in their marks.
static void show_failing_move(Engine& engine, const LineReport& line, bool high) {
    const SearchProgress& p = line.progress;
    if (!options.output_enabled || quiet_start(p))
        return;
    const uint32_t e = p.elapsed;
    const int plies = p.depth;
    const int score = line.score;
    // Only the first move is used and pv_length is not looked at, so the record must hold at least
    // one move.
    const Move move = line.pv[0];
    if (driver.protocol == PROTOCOL_UCI) {
        printf("info depth %d seldepth %d", plies, p.selective_depth);
        printf(" nodes %" PRIu64, p.nodes);
        // A fail high proves only that the score is at least this much, hence lowerbound; a fail
        // low gives the upper bound.
        printf(high ? " score cp %d lowerbound" : " score cp %d upperbound", score);
        printf(" nps %d", p.nps);
        printf(" pv %s\n", move_text(move, true));
        fflush(stdout);
        // UCI is done here, whereas WinBoard goes on to the table row as well.
        return;
    }
    if (driver.protocol == PROTOCOL_WINBOARD && options.post_thinking) {
        printf("%d %d %d %" PRIu64 " %s\n", plies, winboard_score(score), int(e), p.nodes,
               move_to_san(engine.pos, move, output_dialect.uci));
        if (driver.analyse_mode)
            printf(high ? "++\n" : "--\n");
        fflush(stdout);
    }
    print_and_log(high ? "  %2d/%-2d %6s     ++   %s    \n" : "  %2d/%-2d %6s     --   %s     \n",
                  plies, p.selective_depth, time_text(p.start_time, p.start_time + e),
                  san_by_side(engine, move));
}

void show_fail_high(Engine& engine, const LineReport& line) {
    show_failing_move(engine, line, true);
}

void show_fail_low(Engine& engine, const LineReport& line) {
    show_failing_move(engine, line, false);
}

void show_multipv_table(Engine& engine, const MultiPvReport& table) {
    const SearchProgress& p = table.progress;
    const AnalysisLine* lines = table.lines;
    const int n = table.count;
    const int k = table.k;
    // A single line in the middle of an iteration gets no separator, so the table stays compact.
    if (n > 1 || table.iteration_end)
        print_and_log("%s", SEPARATOR);
    const int shown = n < k ? n : k;
    for (int j = 0; j < shown; j++) {
        const AnalysisLine& line = lines[j];
        int length = line.line_length;
        // Keeps the loops over the moves within MAX_PV_MOVES whatever length the record states.
        if (length > MAX_PV_MOVES)
            length = MAX_PV_MOVES;
        if (driver.protocol == PROTOCOL_UCI) {
            LineText out{};
            // The depth of an AnalysisLine is in units of ONE_PLY and must be divided, while the
            // depths in SearchProgress are plies already. Each line has its own depth, which may
            // differ from that of its neighbours.
            add_text(out, "info multipv %d depth %d seldepth %d", j + 1, line.depth / ONE_PLY,
                     p.selective_depth);
            add_text(out, " time %d", int(line.time * 10));
            if (line.score > MATE_THRESHOLD || line.score < -MATE_THRESHOLD)
                add_text(out, " score mate %d", uci_mate_moves(line.score));
            else
                add_text(out, " score cp %d", line.score);
            add_text(out, " nodes %" PRIu64 " nps %d", p.nodes, p.nps);
            add_uci_moves(out, line.line, length);
            printf("%s\n", out.text);
            fflush(stdout);
        }
        char score_buffer[SHORT_TEXT_SIZE];
        LineText out{};
        // line.time is a duration and not a clock reading, so it is measured from 0.
        add_text(out, "  %2d/%-2d %6s %6s   ", line.depth / ONE_PLY, p.selective_depth,
                 time_text(0, line.time), score_text(score_buffer, line.score));
        // The table leaves out move numbers whatever options.print_move_numbers says.
        add_san_line(out, engine, line.line, length, false);
        print_and_log("%s\n", out.text);
    }
    if (table.iteration_end)
        print_and_log("%s", TABLE_END);
}

void print_tablebase_statistics(const SearchSummary& summary) {
    if (options.tb_enabled)
        print_and_log("EGTB: probs %lu, hits %lu\n", (unsigned long)summary.tb_probes,
                      (unsigned long)summary.tb_hits);
    else
        print_and_log("EGTB: disabled\n");
    // Printed apart from the EGTB line, so both kinds of tablebase can show up in one summary.
    if (summary.syzygy_used)
        print_and_log("Syzygy: probes %llu, hits %llu\n", (unsigned long long)summary.syzygy_probes,
                      (unsigned long long)summary.syzygy_hits);
}

// The limits are tested before the conversion to int, which is undefined for a double out of
// range; the negated first test sends NaN to 0 as well. Truncation comes before the
// multiplication, so 57.9 gives 570 and not 579.
int cpu_load_per_mille(double percent) {
    // The CPU clock and the wall clock tick in centiseconds each, so over a short search the
    // CPU time can read more than the time that passed; one processor is at most fully busy.
    if (!(percent > 0.0))
        return 0;
    if (percent >= 100.0)
        return 1000;
    return int(percent) * 10;
}

void show_summary(const SearchSummary& summary) {
    const uint32_t e = summary.elapsed;
    const uint32_t cpu = summary.cpu_time;
    // A search too short to measure has e = 0 and would divide by zero. 150 centiseconds of CPU in
    // 200 give 75.0; with 700 in 200 the summary shows 350.00%, while the UCI line stops at 1000
    // per mille.
    const double load = e ? cpu * 100.0 / e : 0.0;
    const int nps = summary.nps;
    if (driver.protocol == PROTOCOL_UCI) {
        // UCI has one field for tablebase hits, so the two kinds are added up.
        printf("info nps %d nodes %" PRIu64 " cpuload %d tbhits %lu\n", nps, summary.nodes,
               cpu_load_per_mille(load), (unsigned long)(summary.tb_hits + summary.syzygy_hits));
        fflush(stdout);
    }
    print_and_log("\n\nTime: %s, cpu %2.2f%%, nodes %" PRIu64 ", nps %d\n",
                  time_text(summary.start_time, summary.start_time + e), load, summary.nodes, nps);
    print_hash_statistics();
    print_tablebase_statistics(summary);
    print_and_log("\n");
}

// The UCI status line, at most every three seconds.
static bool show_status(uint64_t, int nps) {
    // The result tells the caller whether a line was written. The interval between lines is not
    // measured here.
    if (driver.protocol != PROTOCOL_UCI)
        return false;
    printf("info hashfull %d nps %d\n", hash_full_per_mille(), nps);
    fflush(stdout);
    return true;
}

// Replaces any callbacks set earlier. show_status is local to this file and is reached only
// through the pointer set here.
void install_search_reports() {
    search_host.on_search_start = show_search_start;
    search_host.on_current_move = show_current_move;
    search_host.on_new_best = show_new_best;
    search_host.on_iteration_end = show_iteration_end;
    search_host.on_research = show_research;
    search_host.on_fail_high = show_fail_high;
    search_host.on_fail_low = show_fail_low;
    search_host.on_multipv_table = show_multipv_table;
    search_host.on_summary = show_summary;
    search_host.on_status = show_status;
}
