/*
 * Answers which moves a Polyglot book holds for a position. polyglot_book_moves hashes the
 * position with polyglot_key, has find_polyglot_entries search the sorted file for that key, and
 * passes each hit through polyglot_move, which matches it against the legal moves. The open stream
 * and its entry count, set by open_polyglot_book, are the shared state that bounds the reads. A
 * failed read travels up as -1, distinct from 0 for a position without entries.
 */
#include "book/polyglot.h"

#include <sys/types.h>

#include <cerrno>
#include <cstring>
#include <strings.h>

#include "board/movegen.h"
#include "core/output.h"

static uint64_t read_big_endian(const unsigned char* bytes, int n);
static int polyglot_kind(int code);
static bool ep_capture_possible(const Position& pos, int ep);

// The first byte ends up highest: 01 02 gives 258. More than 8 bytes would push the first ones out
// of v.
static uint64_t read_big_endian(const unsigned char* bytes, int n) {
    uint64_t v = 0;
    for (int i = 0; i < n; i++)
        v = (v << 8) | bytes[i];
    return v;
}

bool is_polyglot_name(const char* name) {
    const size_t n = strlen(name);
    return n >= 4 && strcasecmp(name + n - 4, ".bin") == 0;
}

// Piece kinds of the key: black pawn 0, white pawn 1, black knight 2 ... white king 11.
static int polyglot_kind(int code) {
    return 2 * (piece_type(code) - 1) + (piece_colour(code) == WHITE_SIDE ? 1 : 0);
}

// The en-passant square counts only when a pawn of the side to move could take on it.
static bool ep_capture_possible(const Position& pos, int ep) {
    const int us = pos.side_to_move;
    // The pawn that can be taken stands one step behind the en-passant square: with White to move
    // and e6 as that square it is on e5, and a white pawn on d5 or f5 counts.
    const int pushed = ep - pawn_step(us);
    const int own_pawn = colour_flag(us) | PAWN;
    if (pushed < 0 || pushed > 63)
        return false;
    // Without the file tests, the neighbour of an a-file or h-file square would be a square on
    // another rank.
    const int file = file_of(pushed);
    return (file > 0 && pos.board[pushed - 1] == own_pawn) ||
           (file < 7 && pos.board[pushed + 1] == own_pawn);
}

uint64_t polyglot_key(const Position& pos) {
    uint64_t key = 0;
    // Each kind owns 64 consecutive numbers, so the last one used here is 64 * 11 + 63 = 767, just
    // below the castling offset.
    for (int s = 0; s < 64; s++)
        if (is_piece_code(pos.board[s]))
            key ^= POLYGLOT_RANDOM[64 * polyglot_kind(pos.board[s]) + s];
    const int rights = current_castling(pos);
    // The order matters: index i picks the random number, so swapping two rights would change the
    // keys and miss the book's entries.
    static const int right_bits[4] = {WHITE_OO, WHITE_OOO, BLACK_OO, BLACK_OOO};
    for (int i = 0; i < 4; i++)
        if (rights & right_bits[i])
            key ^= POLYGLOT_RANDOM[POLYGLOT_CASTLE_OFFSET + i];
    const int ep = current_ep(pos);
    if (ep != 0 && ep_capture_possible(pos, ep))
        key ^= POLYGLOT_RANDOM[POLYGLOT_EP_OFFSET + file_of(ep)];
    if (pos.side_to_move == WHITE_SIDE)
        key ^= POLYGLOT_RANDOM[POLYGLOT_TURN_OFFSET];
    return key;
}

bool open_polyglot_book(PolyglotBook& book, const char* name) {
    // Cleared first, so each failing return leaves no file set. Nothing is closed here: a book
    // still open must be closed before the call.
    book = {nullptr, 0};
    FILE* file = fopen(name, "rb");
    if (!file) {
        print_and_log("Cannot open opening book: %s: %s\n", name, strerror(errno));
        return false;
    }
    off_t size = -1;
    if (fseeko(file, 0, SEEK_END) == 0)
        size = ftello(file);
    if (size < 0) {
        print_and_log("Invalid book file: %s: %s\n", name, strerror(errno));
        fclose(file);
        return false;
    }
    // A 40-byte file leaves 8 bytes over and is refused; an empty file passes with 0 entries, and
    // searches in it find nothing.
    if (size % POLYGLOT_ENTRY_SIZE != 0) {
        print_and_log("Invalid Polyglot book: %s: %lld bytes are no whole number of %d-byte "
                      "entries\n",
                      name, (long long)size, POLYGLOT_ENTRY_SIZE);
        fclose(file);
        return false;
    }
    book.file = file;
    book.entry_count = size / POLYGLOT_ENTRY_SIZE;
    print_and_log("Polyglot book, %lld entries\n", (long long)book.entry_count);
    return true;
}

void close_polyglot_book(PolyglotBook& book) {
    if (book.file)
        fclose(book.file);
    book = {nullptr, 0};
}

bool read_polyglot_entry(PolyglotBook& book, int64_t i, PolyglotEntry& entry) {
    if (!book.file || i < 0 || i >= book.entry_count)
        return false;
    unsigned char bytes[POLYGLOT_ENTRY_SIZE];
    if (fseeko(book.file, off_t(i) * POLYGLOT_ENTRY_SIZE, SEEK_SET) != 0 ||
        fread(bytes, 1, sizeof bytes, book.file) != sizeof bytes)
        return false;
    entry.key = read_big_endian(bytes, 8);
    entry.move = uint16_t(read_big_endian(bytes + 8, 2));
    entry.weight = uint16_t(read_big_endian(bytes + 10, 2));
    entry.learn = uint32_t(read_big_endian(bytes + 12, 4));
    return true;
}

int find_polyglot_entries(PolyglotBook& book, uint64_t key, PolyglotEntry* out, int max) {
    // The first entry whose key is not below the position's.
    int64_t lo = 0, hi = book.entry_count;
    PolyglotEntry entry;
    // Entries before lo have smaller keys, those from hi on do not. With keys 3 5 5 9 and 5
    // wanted, mid goes 2, 1, 0 and lo ends at 1, the first of the equal keys.
    while (lo < hi) {
        const int64_t mid = lo + (hi - lo) / 2;
        if (!read_polyglot_entry(book, mid, entry))
            return -1;
        if (entry.key < key)
            lo = mid + 1;
        else
            hi = mid;
    }
    int n = 0;
    for (int64_t i = lo; i < book.entry_count && n < max; i++) {
        if (!read_polyglot_entry(book, i, entry))
            return -1;
        if (entry.key != key)
            break;
        out[n++] = entry;
    }
    return n;
}

Move polyglot_move(Position& pos, uint16_t move) {
    int from = (move >> 6) & 63;
    int to = move & 63;
    const int promotion = (move >> 12) & 7;
    // Castling is written as the king taking its own rook.
    const int king = pos.board[from];
    // A king on e1 with its own rook on h1 as target becomes e1 to g1, and with a1 it becomes e1
    // to c1, the squares compared below.
    if (piece_type(king) == KING && (from == E1 || from == E8) &&
        pos.board[to] == (king & (WHITE | BLACK)) + ROOK) {
        if (to == from + 3)
            to = from + 2;
        else if (to == from - 4)
            to = from - 2;
    }
    Move moves[MAX_MOVES];
    const int n = filter_legal(pos, moves, gen_all(pos, moves));
    for (int k = 0; k < n; k++)
        if (move_from(moves[k]) == from && move_to(moves[k]) == to &&
            move_promotion(moves[k]) == promotion)
            return moves[k];
    return 0;
}

int polyglot_book_moves(PolyglotBook& book, Position& pos, PolyglotMove* out) {
    PolyglotEntry entries[MAX_MOVES];
    const int found = find_polyglot_entries(book, polyglot_key(pos), entries, MAX_MOVES);
    if (found < 0)
        return -1;
    int n = 0;
    for (int k = 0; k < found; k++) {
        const Move m = polyglot_move(pos, entries[k].move);
        if (m == 0)
            continue;
        // Two entries can name one move, such as castling written as e1h1 and as e1g1. Without
        // this check gather_polyglot_candidates would take the later weight, as its last match
        // wins.
        bool listed = false;
        for (int j = 0; j < n && !listed; j++)
            listed = out[j].move == m;
        if (!listed)
            out[n++] = {m, entries[k].weight};
    }
    return n;
}
