/*
 * Builds book images in memory and reads them back with explicit shifts, lowest byte first,
 * whatever the host's byte order. An image is a 68-byte header followed by 32-byte records in
 * rising key order. Keys come from replaying moves on an engine board, and the resulting rows feed
 * the image builder.
 */
#include "tests/book_file.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <sstream>

#include "board/move.h"
#include "board/notation.h"
#include "tests/board_setup.h"

static void put32(std::string& out, uint32_t v) {
    for (int shift = 0; shift < 32; shift += 8)
        out.push_back(char((v >> shift) & 0xff));
}

static uint32_t get32(const std::string& in, size_t at) {
    uint32_t v = 0;
    for (int b = 3; b >= 0; b--)
        v = (v << 8) | uint8_t(in[at + b]);
    return v;
}

std::string book_bytes(std::vector<BookRow> rows, int depth, const char* version,
                       int64_t record_count) {
    // The list is a by-value copy, so sorting leaves the caller's order alone.
    std::sort(rows.begin(), rows.end(),
              [](const BookRow& a, const BookRow& b) { return a.key < b.key; });
    std::string out(32, '\0');
    memcpy(out.data(), version, std::min<size_t>(strlen(version), 32));
    // These 24 characters are zero-padded to 28, so the header comes to 32 + 28 + 4 + 4 = 68
    // bytes.
    std::string created = "Tue Dec 22 08:00:00 2026";
    created.resize(28, '\0');
    out += created;
    // The sentinel lies outside 32 bits, so 0 or -1 (stored as 0xffffffff) can still be forced.
    put32(out, uint32_t(record_count == COUNT_OF_ROWS ? int64_t(rows.size()) : record_count));
    put32(out, uint32_t(depth));
    for (const BookRow& r : rows) {
        put32(out, uint32_t(r.key));
        put32(out, uint32_t(r.key >> 32));
        for (uint32_t v : {r.played, r.white_wins, r.black_wins, r.draws, r.learn, r.flags})
            put32(out, v);
    }
    return out;
}

void write_book_file(const std::string& path, const std::vector<BookRow>& rows, int depth) {
    std::ofstream(path, std::ios::binary) << book_bytes(rows, depth);
}

std::vector<BookRow> read_book_rows(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    const std::string bytes = text.str();
    std::vector<BookRow> rows;
    // The header's count is ignored; a trailing partial record is dropped, and a missing file
    // gives no rows.
    for (size_t at = 68; at + 32 <= bytes.size(); at += 32) {
        BookRow r;
        r.key = uint64_t(get32(bytes, at + 4)) << 32 | get32(bytes, at);
        r.played = get32(bytes, at + 8);
        r.white_wins = get32(bytes, at + 12);
        r.black_wins = get32(bytes, at + 16);
        r.draws = get32(bytes, at + 20);
        r.learn = get32(bytes, at + 24);
        r.flags = get32(bytes, at + 28);
        rows.push_back(r);
    }
    return rows;
}

uint64_t key_after(const std::vector<std::string>& moves, const std::string& fen) {
    // The keys the engine draws first at start-up, whatever this process drew before.
    init_engine_tables_once();
    // The call above must come first: otherwise board_from_fen would make it and draw different
    // keys after this reset.
    reset_random();
    init_hash_keys();
    auto b = board_from_fen(fen);
    for (const std::string& text : moves) {
        Move m = read_move(*b->pos, text.c_str());
        EXPECT_NE(m, 0u) << text;
        make_move(*b->pos, m);
    }
    return current_key(*b->pos);
}

BookRow book_row(const std::vector<std::string>& moves, uint32_t white_wins, uint32_t black_wins,
                 uint32_t draws, uint32_t flags, uint32_t learn) {
    // Field order puts learn before flags, the reverse of the parameters.
    return {key_after(moves),
            white_wins + black_wins + draws,
            white_wins,
            black_wins,
            draws,
            learn,
            flags};
}
