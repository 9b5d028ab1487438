// Choosing a book move: every legal move's resulting position is looked up, weighted by the games'
// results for the mover, the learned weight and the marks, and one is drawn at random.
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "board/fen.h"
#include "board/movegen.h"
#include "board/notation.h"
#include "book/book.h"
#include "core/output.h"
#include "search/timing.h"

namespace {

struct BookCandidate {
    Move move;
    BookRecord record;
    int32_t weight; // 0 when the position is not in the book
};

} // namespace

static int64_t weight_of(const BookRecord& r, int mover, bool draw_by_rule);
static void print_candidate(Position& pos, const BookCandidate& c, uint64_t total, bool chosen);
static void print_polyglot_candidate(Position& pos, const BookCandidate& c, uint64_t total,
                                     bool chosen);
static double percent_of(uint64_t a, uint64_t b);
static int gather_candidates(Position& pos, BookCandidate* candidates, uint64_t& total);
static int gather_polyglot_candidates(Position& pos, BookCandidate* candidates, uint64_t& total);
static void sort_by_weight(BookCandidate* candidates, int n);

double percent(uint32_t a, uint32_t b) {
    return b == 0 ? 0.0 : double(a) / double(b) * 100.0;
}

static double percent_of(uint64_t a, uint64_t b) {
    return b == 0 ? 0.0 : double(a) / double(b) * 100.0;
}

// draws + 2 x the mover's wins, scaled by the learned weight, the marks and the last result.
static int64_t weight_of(const BookRecord& r, int mover, bool draw_by_rule) {
    if (draw_by_rule)
        return 0;
    int64_t w = int64_t(r.draws) + 2 * int64_t(mover == WHITE_SIDE ? r.white_wins : r.black_wins);
    w = int64_t(double(w) * double(r.learn) / double(BOOK_LEARN_UNIT));
    if (r.flags & BOOK_MARK_GOOD)
        w *= 2;
    if (r.flags & BOOK_MARK_VERY_GOOD)
        w *= 10;
    if (r.flags & BOOK_MARK_DUBIOUS)
        w /= 2;
    if (r.flags & BOOK_MARK_BAD)
        w = 0;
    switch (r.flags & BOOK_RESULT_MASK) {
    case BOOK_RESULT_WON:
        w *= 2;
        break;
    case BOOK_RESULT_LOST:
        w /= 8;
        break;
    case BOOK_RESULT_NONE:
    case BOOK_RESULT_DRAW:
        break;
    default:
        print_and_log("corrupted book file\n");
    }
    // A weight is a 32-bit count; a record with absurd counts must not wrap it.
    return w > INT32_MAX ? INT32_MAX : w;
}

static void print_candidate(Position& pos, const BookCandidate& c, uint64_t total, bool chosen) {
    const BookRecord& r = c.record;
    const char* mark = "";
    if (r.flags & BOOK_MARK_GOOD)
        mark = "!";
    if (r.flags & BOOK_MARK_VERY_GOOD)
        mark = "!!";
    if (r.flags & BOOK_MARK_DUBIOUS)
        mark = "?";
    if (r.flags & BOOK_MARK_BAD)
        mark = "??";
    const char* last = " ";
    switch (r.flags & BOOK_RESULT_MASK) {
    case BOOK_RESULT_NONE:
        break;
    case BOOK_RESULT_WON:
        last = "+";
        break;
    case BOOK_RESULT_LOST:
        last = "-";
        break;
    case BOOK_RESULT_DRAW:
        last = "=";
        break;
    default:
        print_and_log("corrupted book file\n");
    }
    const bool white = pos.side_to_move == WHITE_SIDE;
    const uint32_t won = white ? r.white_wins : r.black_wins;
    const uint32_t lost = white ? r.black_wins : r.white_wins;
    const uint32_t drawn = r.draws;
    const uint32_t games = won + lost + drawn;
    char name[32];
    snprintf(name, sizeof name, "%s%s", move_to_san(pos, c.move, output_dialect.uci), mark);
    print_and_log("%s", chosen ? "*" : " ");
    print_and_log(" %-6s %7d   %6.2f%%   %6.2f%%    %s %6.2f  %6.2f%%  %6.2f%%  %6.2f\n", name,
                  int(r.played), percent_of(uint64_t(c.weight), total),
                  percent(2 * won + drawn, 2 * games), last, double(r.learn) / BOOK_LEARN_UNIT,
                  percent(won, games), percent(lost, games), percent(drawn, games));
}

// A Polyglot entry has a weight and nothing else: the row shows it as "Played" and its share.
static void print_polyglot_candidate(Position& pos, const BookCandidate& c, uint64_t total,
                                     bool chosen) {
    print_and_log("%s", chosen ? "*" : " ");
    print_and_log(" %-6s %7d   %6.2f%%\n", move_to_san(pos, c.move, output_dialect.uci),
                  int(c.record.played), percent_of(uint64_t(c.weight), total));
}

// Every legal move of the position, in generation order, with its record and weight (0 when the
// position after it is not in the book); their count, or -1 when the book failed and was closed.
static int gather_candidates(Position& pos, BookCandidate* candidates, uint64_t& total) {
    Move moves[MAX_MOVES];
    const int n = filter_legal(pos, moves, gen_all(pos, moves));
    if (n == 0)
        return 0;
    BookHeader header;
    if (!read_book_header(header)) {
        print_and_log("book: fread: %s\n", strerror(errno));
        close_book();
        return -1;
    }
    const int mover = pos.side_to_move;
    for (int k = 0; k < n; k++) {
        BookCandidate& c = candidates[k];
        c = {moves[k], {}, 0};
        make_move(pos, c.move);
        const int i = find_book_record(pos, 0, header.record_count);
        bool usable = book.file != nullptr;
        if (usable && i >= 0) {
            usable = read_book_record(i, c.record);
            if (usable && book_record_key(c.record) != current_key(pos)) {
                // The book is not what its header says: it is given up, the engine searches.
                print_and_log("\nSearch failed\n");
                close_book();
                usable = false;
            }
            if (usable) {
                c.weight = int32_t(weight_of(c.record, mover, is_draw_by_rule(pos)));
                total += uint64_t(c.weight);
            }
        }
        unmake_move(pos, c.move);
        if (!usable)
            return -1;
    }
    return n;
}

// The same for a Polyglot book: the weight is the entry's, and "played" shows it too.
static int gather_polyglot_candidates(Position& pos, BookCandidate* candidates, uint64_t& total) {
    Move moves[MAX_MOVES];
    const int n = filter_legal(pos, moves, gen_all(pos, moves));
    if (n == 0)
        return 0;
    PolyglotMove found[MAX_MOVES];
    const int in_book = polyglot_book_moves(book.polyglot, pos, found);
    if (in_book < 0) {
        print_and_log("book: fread: %s\n",
                      ferror(book.polyglot.file) ? strerror(errno) : "unexpected end of file");
        close_book();
        return -1;
    }
    for (int k = 0; k < n; k++) {
        BookCandidate& c = candidates[k];
        c = {moves[k], {}, 0};
        for (int j = 0; j < in_book; j++)
            if (found[j].move == c.move) {
                c.weight = int32_t(found[j].weight);
                c.record.played = found[j].weight;
            }
        total += uint64_t(c.weight);
    }
    return n;
}

// Largest weight first, with a selection sort from the back.
static void sort_by_weight(BookCandidate* candidates, int n) {
    for (int p = n - 1; p >= 1; p--) {
        int q = p;
        for (int i = 0; i < p; i++)
            if (candidates[i].weight < candidates[q].weight)
                q = i;
        const BookCandidate swap = candidates[q];
        candidates[q] = candidates[p];
        candidates[p] = swap;
    }
}

int list_book_moves(Engine& engine, BookMoveInfo* out) {
    if (!book_is_open() || position_problem(engine.pos))
        return 0;
    BookCandidate candidates[MAX_MOVES];
    uint64_t total = 0;
    const bool polyglot = book.polyglot.file != nullptr;
    const int n = polyglot ? gather_polyglot_candidates(engine.pos, candidates, total)
                           : gather_candidates(engine.pos, candidates, total);
    if (n <= 0)
        return 0;
    sort_by_weight(candidates, n);
    int listed = 0;
    for (int k = 0; k < n; k++)
        if (candidates[k].weight > 0)
            out[listed++] = {candidates[k].move, uint32_t(candidates[k].weight),
                             candidates[k].record.played};
    return listed;
}

Move choose_book_move(Engine& engine) {
    Position& pos = engine.pos;
    const uint32_t t0 = wall_clock();
    // A board no search may start from (a side without its one king, the side not to move in
    // check) has no moves to look up either: they could not be played on it.
    if (!book_is_open() || position_problem(pos))
        return 0;
    BookCandidate candidates[MAX_MOVES];
    uint64_t total = 0;
    const bool polyglot = book.polyglot.file != nullptr;
    const int n = polyglot ? gather_polyglot_candidates(pos, candidates, total)
                           : gather_candidates(pos, candidates, total);
    if (n <= 0)
        return 0;

    Move chosen = 0;
    if (total > 0) {
        const uint32_t t = wall_clock();
        uint32_t r = 0;
        for (uint32_t draws = ((t % 20) + 2) / 2; draws > 0; draws--)
            r = random32();
        const uint64_t pick = uint64_t(r) % total;
        uint64_t sum = 0;
        for (int k = 0; k < n && !chosen; k++) {
            sum += uint64_t(candidates[k].weight);
            if (sum > pick)
                chosen = candidates[k].move;
        }

        sort_by_weight(candidates, n);
        print_and_log("  Move    Played   Prop[%%]  Score[%%]  Last Learn");
        print_and_log("     +        -        =\n");
        for (int k = 0; k < n; k++) {
            if (candidates[k].weight == 0)
                continue;
            if (polyglot)
                print_polyglot_candidate(pos, candidates[k], total, candidates[k].move == chosen);
            else
                print_candidate(pos, candidates[k], total, candidates[k].move == chosen);
        }
    }
    // A Polyglot book is searched without the cache.
    if (polyglot)
        print_and_log("Book: time %s sec\n", time_text(t0, wall_clock()));
    else
        print_and_log("Book: cache %.2f%%, time %s sec\n",
                      percent(book.cache_hits, book.cache_probes), time_text(t0, wall_clock()));
    return chosen;
}
