#include "search/syzygy_file.h"

#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

// The layout of a table file, as far as its length goes. After four bytes of magic and one of
// flags (split: a table for each side to move; pawns), each pawn file the table is split by
// (a to d with pawns, one otherwise) lists the order of its groups and, per side, the pieces in
// index order. Then, aligned to two bytes, per file and side, the compression's parameters: a
// flag byte (a single value, or the block and index sizes, the Huffman code's shortest and
// longest lengths with their lowest codes, and the symbol tree), for distance-to-zeroing tables
// followed by their value maps. Then per file and side the sparse index (six bytes an entry, one
// per span of positions), the block lengths (two bytes per block), and, each aligned to 64
// bytes, the compressed blocks; then padding to 64 bytes and a trailer of 16.

namespace {

const uint8_t WDL_MAGIC[4] = {0x71, 0xe8, 0x23, 0x5d};
const uint8_t DTZ_MAGIC[4] = {0xd7, 0x66, 0x0c, 0xa5};

constexpr int FLAG_MAPPED = 2;
constexpr int FLAG_WIDE = 16;
constexpr int FLAG_SINGLE_VALUE = 128;

constexpr uint64_t TRAILER_BYTES = 16;

// Headers are small; a file whose header part is larger than this is no table.
constexpr size_t HEADER_LIMIT = 8u << 20;

// Piece letters in the order of the count arrays.
const char PIECE_LETTERS[] = "PNBRQ";

uint64_t binomial(int n, int k) {
    if (k < 0 || n < 0 || k > n)
        return 0;
    uint64_t r = 1;
    for (int i = 1; i <= k; i++)
        r = r * uint64_t(n - k + i) / uint64_t(i);
    return r;
}

// Positions of the leading pawns' group with count pawns, the first on file f (a to d): the
// leading pawn on its file from the second rank up, the others on the squares it leaves them.
// Squares are numbered as the encoding takes them: a2, h2, a3, h3, ..., a7, h7, b2, g2, ...
uint64_t lead_pawns_size(int count, int f) {
    int free_squares[64] = {};
    int available = 47;
    for (int file = 0; file < 4; file++)
        for (int rank = 1; rank <= 6; rank++) {
            free_squares[rank * 8 + file] = available--;
            free_squares[rank * 8 + (7 - file)] = available--;
        }
    uint64_t size = 0;
    for (int rank = 1; rank <= 6; rank++)
        size += binomial(free_squares[rank * 8 + f], count - 1);
    return size;
}

// A cursor over the file's bytes that says when it would leave them.
struct Reader {
    const uint8_t* data;
    size_t size;
    size_t at;
    bool past_end;
    bool take(size_t n) {
        if (past_end || n > size - at) {
            past_end = true;
            return false;
        }
        at += n;
        return true;
    }
    int byte() {
        if (past_end || at >= size) {
            past_end = true;
            return 0;
        }
        return data[at++];
    }
    unsigned u16() {
        int lo = byte();
        return unsigned(lo) | unsigned(byte()) << 8;
    }
    uint32_t u32() {
        uint32_t lo = u16();
        return lo | uint32_t(u16()) << 16;
    }
};

struct PartSizes {
    bool single_value;
    uint64_t block_bytes;
    uint64_t sparse_entries;
    uint64_t block_lengths;
    uint64_t blocks;
    int flags;
};

struct TableShape {
    int pieces;
    bool pawns;
    bool both_have_pawns;
    int lead_pawns; // pawns of the side with fewer, or the only side with pawns
    bool unique_piece;
    int files; // 4 with pawns, else 1
    int sides; // 2 for a split win/draw/loss table
};

// The number of positions the part of one file and side encodes, from its piece list and
// group order; 0 for a list that encodes nothing.
uint64_t part_positions(const TableShape& t, const int* pieces, const int order[2], int f) {
    int group_length[SYZYGY_MAX_PIECES + 1] = {};
    int n = 0;
    int first_length = t.pawns ? 0 : t.unique_piece ? 3 : 2;
    group_length[0] = 1;
    for (int i = 1; i < t.pieces; i++) {
        if (--first_length > 0 || pieces[i] == pieces[i - 1])
            group_length[n]++;
        else
            group_length[++n] = 1;
    }
    n++;
    // The groups' places in the index: the leading group at order[0], the other side's pawns at
    // order[1] when both sides have them, the rest after one another.
    const int fixed = t.both_have_pawns ? 2 : 1;
    if (order[0] >= n ||
        (t.both_have_pawns ? order[1] >= n || order[1] == order[0] : order[1] != 0xf))
        return 0;
    if (t.both_have_pawns && group_length[1] > 6)
        return 0;
    int free_squares = 64 - group_length[0] - (t.both_have_pawns ? group_length[1] : 0);
    uint64_t size = 1;
    int next = fixed;
    for (int k = 0; k < n; k++) {
        uint64_t factor;
        if (k == order[0])
            factor = t.pawns ? lead_pawns_size(group_length[0], f) : t.unique_piece ? 31332 : 462;
        else if (t.both_have_pawns && k == order[1])
            factor = binomial(48 - group_length[0], group_length[1]);
        else {
            if (next >= n)
                return 0;
            factor = binomial(free_squares, group_length[next]);
            free_squares -= group_length[next++];
        }
        if (factor == 0 || size > UINT64_MAX / factor)
            return 0;
        size *= factor;
    }
    return next == n ? size : 0;
}

bool read_part_sizes(Reader& r, uint64_t positions, PartSizes& p) {
    p = PartSizes{};
    p.flags = r.byte();
    if (p.flags & FLAG_SINGLE_VALUE) {
        p.single_value = true;
        r.byte();
        return !r.past_end;
    }
    int block_bits = r.byte();
    int span_bits = r.byte();
    int padding = r.byte();
    p.blocks = r.u32();
    int longest = r.byte();
    int shortest = r.byte();
    if (r.past_end || block_bits > 31 || span_bits < 1 || span_bits > 31 || shortest < 1 ||
        longest < shortest || longest > 32 || positions == 0)
        return false;
    p.block_bytes = uint64_t(1) << block_bits;
    const uint64_t span = uint64_t(1) << span_bits;
    p.sparse_entries = (positions + span - 1) / span;
    p.block_lengths = p.blocks + uint64_t(padding);
    // The lowest code of each length, two bytes each, then the symbol tree: three bytes a
    // symbol, padded to an even count.
    r.take(size_t(longest - shortest + 1) * 2);
    unsigned symbols = r.u16();
    if (r.past_end || symbols == 0 || symbols > 4096)
        return false;
    r.take(size_t(symbols) * 3 + (symbols & 1));
    return !r.past_end;
}

// The value maps of a distance-to-zeroing table: four lists per mapped pawn file.
void skip_value_maps(Reader& r, const int flags[4], int files) {
    for (int f = 0; f < files && !r.past_end; f++) {
        if (!(flags[f] & FLAG_MAPPED))
            continue;
        if (flags[f] & FLAG_WIDE) {
            r.take(r.at & 1);
            for (int i = 0; i < 4; i++)
                r.take(size_t(r.u16()) * 2);
        } else {
            for (int i = 0; i < 4; i++)
                r.take(size_t(r.byte()));
        }
    }
    r.take(r.at & 1);
}

int piece_type_count(const int* pieces, int n, int type) {
    int count = 0;
    for (int i = 0; i < n; i++)
        count += (pieces[i] & 7) == type;
    return count;
}

} // namespace

bool read_syzygy_name(const char* file_name, SyzygyName& name) {
    name = SyzygyName{};
    const char* dot = strrchr(file_name, '.');
    if (!dot || (strcmp(dot, ".rtbw") && strcmp(dot, ".rtbz")))
        return false;
    name.wdl = dot[4] == 'w';
    int* side = name.white;
    int kings = 0;
    for (const char* p = file_name; p < dot; p++) {
        if (*p == 'K') {
            kings++;
            if (kings > 2 || (kings == 2 && p[-1] != 'v') || (kings == 1 && p != file_name))
                return false;
            name.pieces++;
        } else if (*p == 'v') {
            if (side == name.black || kings != 1)
                return false;
            side = name.black;
        } else {
            const char* letter = strchr(PIECE_LETTERS, *p);
            if (!letter || !*p)
                return false;
            side[letter - PIECE_LETTERS]++;
            name.pieces++;
        }
    }
    return kings == 2 && side == name.black && name.pieces <= SYZYGY_MAX_PIECES;
}

int check_syzygy_data(const SyzygyName& name, const uint8_t* data, size_t available,
                      uint64_t size) {
    // A header that runs past what was read of a longer file is no header.
    const int past_header = available < size ? SYZYGY_FILE_DAMAGED : SYZYGY_FILE_CUT_SHORT;
    if (available < 5)
        return SYZYGY_FILE_CUT_SHORT;
    if (memcmp(data, name.wdl ? WDL_MAGIC : DTZ_MAGIC, 4) != 0)
        return SYZYGY_FILE_NOT_STANDARD;
    TableShape t{};
    t.pieces = name.pieces;
    const int white_pawns = name.white[0], black_pawns = name.black[0];
    t.pawns = white_pawns + black_pawns > 0;
    t.both_have_pawns = white_pawns > 0 && black_pawns > 0;
    for (int k = 0; k < 5; k++)
        t.unique_piece = t.unique_piece || name.white[k] == 1 || name.black[k] == 1;
    t.files = t.pawns ? 4 : 1;
    bool symmetric = memcmp(name.white, name.black, sizeof name.white) == 0;
    t.sides = name.wdl && !symmetric ? 2 : 1;

    Reader r{data, available, 4, false};
    const int flags = r.byte();
    if (bool(flags & 2) != t.pawns || (name.wdl && bool(flags & 1) != (t.sides == 2)))
        return SYZYGY_FILE_OTHER_MATERIAL;

    // Piece lists and group orders, per file and side.
    uint64_t positions[4][2] = {};
    for (int f = 0; f < t.files; f++) {
        int order_byte = r.byte();
        int second_order = t.both_have_pawns ? r.byte() : 0xff;
        int pieces[2][SYZYGY_MAX_PIECES];
        for (int k = 0; k < t.pieces; k++) {
            int b = r.byte();
            pieces[0][k] = b & 0xf;
            pieces[1][k] = b >> 4;
        }
        if (r.past_end)
            return past_header;
        for (int i = 0; i < t.sides; i++) {
            // The pieces are those of the name, with either colour first.
            for (int type = 1; type <= 5; type++) {
                const int wanted = name.white[type - 1] + name.black[type - 1];
                if (piece_type_count(pieces[i], t.pieces, type) != wanted)
                    return SYZYGY_FILE_OTHER_MATERIAL;
            }
            if (piece_type_count(pieces[i], t.pieces, 6) != 2)
                return SYZYGY_FILE_OTHER_MATERIAL;
            if (t.pawns) {
                // The leading pawns are those of the side with fewer (or the only side's).
                int lead = !black_pawns || (white_pawns && black_pawns >= white_pawns)
                               ? white_pawns
                               : black_pawns;
                int first_pawns = 0;
                while (first_pawns < t.pieces && (pieces[i][first_pawns] & 7) == 1 &&
                       (pieces[i][first_pawns] & 8) == (pieces[i][0] & 8))
                    first_pawns++;
                if (first_pawns != lead)
                    return SYZYGY_FILE_OTHER_MATERIAL;
            }
            const int order[2] = {i ? order_byte >> 4 : order_byte & 0xf,
                                  t.both_have_pawns ? (i ? second_order >> 4 : second_order & 0xf)
                                                    : 0xf};
            positions[f][i] = part_positions(t, pieces[i], order, f);
            if (positions[f][i] == 0)
                return SYZYGY_FILE_DAMAGED;
        }
    }
    r.take(r.at & 1);

    PartSizes parts[4][2];
    int part_flags[4] = {};
    for (int f = 0; f < t.files; f++)
        for (int i = 0; i < t.sides; i++) {
            if (!read_part_sizes(r, positions[f][i], parts[f][i]))
                return r.past_end ? past_header : SYZYGY_FILE_DAMAGED;
            if (i == 0)
                part_flags[f] = parts[f][i].flags;
        }
    if (!name.wdl)
        skip_value_maps(r, part_flags, t.files);
    if (r.past_end)
        return past_header;

    // What follows the header: the sparse indexes, the block lengths and the blocks.
    uint64_t end = r.at;
    for (int f = 0; f < t.files; f++)
        for (int i = 0; i < t.sides; i++)
            if (!parts[f][i].single_value)
                end += parts[f][i].sparse_entries * 6;
    for (int f = 0; f < t.files; f++)
        for (int i = 0; i < t.sides; i++)
            if (!parts[f][i].single_value)
                end += parts[f][i].block_lengths * 2;
    for (int f = 0; f < t.files; f++)
        for (int i = 0; i < t.sides; i++) {
            end = (end + 63) & ~uint64_t(63);
            end += parts[f][i].blocks * parts[f][i].block_bytes;
        }
    // The last blocks are padded to 64 bytes too, and a 16-byte trailer ends the file.
    end = ((end + 63) & ~uint64_t(63)) + TRAILER_BYTES;
    return end == size  ? SYZYGY_FILE_WHOLE
           : end > size ? SYZYGY_FILE_CUT_SHORT
                        : SYZYGY_FILE_TOO_LONG;
}

int check_syzygy_file(const char* path, const SyzygyName& name) {
    struct stat info;
    if (stat(path, &info) != 0 || !S_ISREG(info.st_mode))
        return SYZYGY_FILE_UNREADABLE;
    FILE* f = fopen(path, "rb");
    if (!f)
        return SYZYGY_FILE_UNREADABLE;
    const size_t size = size_t(info.st_size);
    const size_t wanted = size < HEADER_LIMIT ? size : HEADER_LIMIT;
    uint8_t* head = static_cast<uint8_t*>(malloc(wanted ? wanted : 1));
    int result = SYZYGY_FILE_UNREADABLE;
    if (head && fread(head, 1, wanted, f) == wanted) {
        result = check_syzygy_data(name, head, wanted, size);
    }
    free(head);
    fclose(f);
    return result;
}

const char* syzygy_check_text(int result) {
    switch (result) {
    case SYZYGY_FILE_WHOLE:
        return "whole";
    case SYZYGY_FILE_UNREADABLE:
        return "cannot be read";
    case SYZYGY_FILE_NOT_STANDARD:
        return "not a table of standard chess";
    case SYZYGY_FILE_OTHER_MATERIAL:
        return "holds another material";
    case SYZYGY_FILE_DAMAGED:
        return "damaged";
    case SYZYGY_FILE_CUT_SHORT:
        return "cut short";
    default:
        return "longer than its table";
    }
}
