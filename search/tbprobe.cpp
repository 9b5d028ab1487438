#include "search/tbprobe.h"

#include <cstdio>
#include <cstring>

// Tables of one material are numbered from 1 in the order the folder listed them. Each number
// stands for a Gaviota table file, which holds both sides to move; a position index packs the
// squares of the position (the kings, then the other pieces in list order) with six bits each,
// and in its top two bits which of those pieces is the pawn that may be taken en passant.

namespace {

constexpr int MAX_TABLES = 256;
constexpr int MAX_OTHER_PIECES = TB_LARGEST_TABLE - 2;
// Cache of a fresh initialisation until the drivers give one.
constexpr size_t DEFAULT_CACHE_BYTES = 1048576;

struct TableEntry {
    uint32_t key;                // the count list, three bits a count
    int other_count;             // pieces besides the kings
    int type[MAX_OTHER_PIECES];  // piece types in index order
    int owner[MAX_OTHER_PIECES]; // 0 the first side, 1 the second
};

TableEntry tables[MAX_TABLES];
int table_count = 0;
size_t cache_bytes = DEFAULT_CACHE_BYTES;

uint32_t count_key(const int counts[TB_COUNTS]) {
    uint32_t key = 0;
    for (int i = 0; i < TB_COUNTS; i++)
        key = key << 3 | uint32_t(counts[i] & 7);
    return key;
}

// The count list of a table name such as "kqkr", or false when the text is no table name.
[[maybe_unused]] bool parse_material(const char* name, size_t length, int counts[TB_COUNTS]) {
    static const char letters[] = "pnbrq";
    memset(counts, 0, sizeof(int) * TB_COUNTS);
    if (length < 2 || name[0] != 'k')
        return false;
    int side = 0, pieces = 1;
    for (size_t i = 1; i < length; i++) {
        char c = name[i];
        if (c == 'k') {
            if (side == 1)
                return false;
            side = 1;
            pieces++;
            continue;
        }
        const char* kind = strchr(letters, c);
        if (!kind || !c)
            return false;
        counts[side * 5 + int(kind - letters)]++;
        pieces++;
    }
    return side == 1 && pieces <= TB_LARGEST_TABLE;
}

[[maybe_unused]] int piece_total(const int counts[TB_COUNTS]) {
    int total = 2;
    for (int i = 0; i < TB_COUNTS; i++)
        total += counts[i];
    return total;
}

[[maybe_unused]] void add_table(const int counts[TB_COUNTS]) {
    if (table_count >= MAX_TABLES)
        return;
    TableEntry& t = tables[table_count];
    t.key = count_key(counts);
    for (int i = 0; i < table_count; i++)
        if (tables[i].key == t.key)
            return;
    t.other_count = 0;
    for (int side = 0; side < 2; side++)
        for (int kind = 0; kind < 5; kind++)
            for (int n = 0; n < counts[side * 5 + kind]; n++) {
                t.type[t.other_count] = kind + 1;
                t.owner[t.other_count] = side;
                t.other_count++;
            }
    table_count++;
}

int find_key(uint32_t key) {
    for (int i = 0; i < table_count; i++)
        if (tables[i].key == key)
            return i + 1;
    return 0;
}

uint32_t position_index(const int* first, const int* second, int ep_square, int invert) {
    const int flip = invert ? 56 : 0;
    if (first[TB_KING_SLOT] >= 64 || second[TB_KING_SLOT] >= 64)
        return UINT32_MAX;
    uint32_t index = uint32_t(first[TB_KING_SLOT] ^ flip) | uint32_t(second[TB_KING_SLOT] ^ flip)
                                                                << 6;
    int ep = ep_square >= 0 && ep_square < 64 ? ep_square ^ flip : -1;
    // The pawn that just moved two squares stands beside the en-passant square: in front of it
    // for a square on the sixth rank (the first side to move), behind it on the third.
    int ep_pawn = ep < 0 ? -1 : ep >= 40 ? ep - 8 : ep + 8;
    uint32_t ep_code = 0;
    int placed = 0;
    for (int side = 0; side < 2; side++) {
        const int* list = side ? second : first;
        for (int slot = 0; slot < TB_KING_SLOT; slot++) {
            if (list[slot] < 0 || list[slot] >= 64)
                continue;
            if (placed == MAX_OTHER_PIECES)
                return UINT32_MAX;
            int square = list[slot] ^ flip;
            if (slot < 3 && square == ep_pawn && side == (ep >= 40 ? 1 : 0))
                ep_code = uint32_t(placed + 1);
            index |= uint32_t(square) << (12 + 6 * placed);
            placed++;
        }
    }
    return index | ep_code << 30;
}

} // namespace

int tb_table_count() {
    return table_count;
}

TbIndexFunction tb_index_function(int table, int side) {
    return tb_is_registered(table, side) ? position_index : nullptr;
}

bool tb_is_registered(int table, int side) {
    return table >= 1 && table <= table_count && (side == 0 || side == 1);
}

int tb_find_table(const int counts[TB_COUNTS]) {
    for (int i = 0; i < TB_COUNTS; i++)
        if (counts[i] < 0 || counts[i] > MAX_OTHER_PIECES)
            return 0;
    if (int t = find_key(count_key(counts)))
        return t;
    int swapped[TB_COUNTS];
    for (int i = 0; i < 5; i++) {
        swapped[i] = counts[i + 5];
        swapped[i + 5] = counts[i];
    }
    return -find_key(count_key(swapped));
}

#ifdef QUILLON_HAVE_GTB

#include <dirent.h>
#include <sys/stat.h>

#include <gtb-probe.h>

namespace {

const char** library_paths = nullptr;

// The compression scheme of a file name: 0 for ".gtb", 1 to 4 for ".gtb.cp1" to ".gtb.cp4";
// -1 for anything else. length receives the length of the material part of the name.
int table_scheme(const char* name, size_t& length) {
    const char* dot = strstr(name, ".gtb");
    if (!dot || dot == name)
        return -1;
    length = size_t(dot - name);
    const char* rest = dot + 4;
    if (!*rest)
        return 0;
    if (rest[0] == '.' && rest[1] == 'c' && rest[2] == 'p' && rest[3] >= '1' && rest[3] <= '4' &&
        !rest[4])
        return rest[3] - '0';
    return -1;
}

uint32_t read_u32(const unsigned char* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// Whether a compressed table file is whole: the probing library trusts the block list at the
// head of the file and reads wherever it points, so a file cut short or overwritten would make
// it read past its buffers. The block size is the 64-bit word at byte 8; at byte 32 stands the
// offset of the first block, and from byte 40 the offsets of every block and of the file's end,
// rising.
bool table_file_is_whole(FILE* f, long size) {
    constexpr long HEAD = 40;
    constexpr uint32_t MAX_BLOCK = 1u << 20;
    unsigned char head[HEAD + 4];
    if (size < HEAD + 8 || fread(head, 1, sizeof head, f) != sizeof head)
        return false;
    uint32_t block_size = read_u32(head + 8);
    uint32_t data_start = read_u32(head + 32);
    if (read_u32(head + 12) != 0 || block_size == 0 || block_size > MAX_BLOCK ||
        read_u32(head + 40) != data_start || data_start < HEAD + 8 || data_start > size ||
        (data_start - HEAD) % 4 != 0)
        return false;
    uint32_t previous = data_start;
    for (long at = HEAD + 4; at < long(data_start); at += 4) {
        unsigned char word[4];
        if (fread(word, 1, 4, f) != 4)
            return false;
        uint32_t offset = read_u32(word);
        // A compressed block is at most a little larger than the block it holds.
        if (offset <= previous || offset - previous > block_size + 4096 || offset > size)
            return false;
        previous = offset;
    }
    return long(previous) == size;
}

// Whether a directory entry is a table file to register: a regular file, and for the
// compressed schemes one whose block list is whole.
bool is_table_file(const char* folder, const char* name, int scheme) {
    char full[tb_MAXPATHLEN + 256];
    if (snprintf(full, sizeof full, "%s/%s", folder, name) >= int(sizeof full))
        return false;
    struct stat info;
    if (stat(full, &info) != 0 || !S_ISREG(info.st_mode) || info.st_size <= 0)
        return false;
    if (scheme == 0)
        return true;
    FILE* f = fopen(full, "rb");
    if (!f)
        return false;
    bool whole = table_file_is_whole(f, long(info.st_size));
    fclose(f);
    return whole;
}

// The compression scheme most of the folder's table files use; -1 when it has none.
int common_scheme(const char* path) {
    DIR* folder = opendir(path);
    if (!folder)
        return -1;
    int files[5] = {0, 0, 0, 0, 0};
    while (dirent* entry = readdir(folder)) {
        size_t length;
        int counts[TB_COUNTS];
        int scheme = table_scheme(entry->d_name, length);
        if (scheme >= 0 && parse_material(entry->d_name, length, counts) &&
            is_table_file(path, entry->d_name, scheme))
            files[scheme]++;
    }
    closedir(folder);
    int best = -1;
    for (int s = 0; s < 5; s++)
        if (files[s] > 0 && (best < 0 || files[s] > files[best]))
            best = s;
    return best;
}

// Registers the tables of this scheme with at most largest pieces.
void register_tables(const char* path, int scheme, int largest) {
    DIR* folder = opendir(path);
    if (!folder)
        return;
    while (dirent* entry = readdir(folder)) {
        size_t length;
        int counts[TB_COUNTS];
        if (table_scheme(entry->d_name, length) == scheme &&
            parse_material(entry->d_name, length, counts) && piece_total(counts) <= largest &&
            is_table_file(path, entry->d_name, scheme))
            add_table(counts);
    }
    closedir(folder);
}

// The largest table size the library could open, from its availability bits.
int available_pieces() {
    unsigned bits = tb_availability();
    if (bits & 16)
        return 5;
    if (bits & 4)
        return 4;
    if (bits & 1)
        return 3;
    return 0;
}

} // namespace

void tb_release() {
    if (tbcache_is_on())
        tbcache_done();
    if (tb_is_initialized())
        tb_done();
    if (library_paths)
        library_paths = tbpaths_done(library_paths);
    table_count = 0;
}

int tb_initialise(const char* path) {
    tb_release();
    if (!path || !*path || strlen(path) >= tb_MAXPATHLEN)
        return 0;
    int scheme = common_scheme(path);
    if (scheme < 0)
        return 0;
    library_paths = tbpaths_init();
    if (!library_paths)
        return 0;
    library_paths = tbpaths_add(library_paths, path);
    tb_init(0, scheme, library_paths);
    int largest = available_pieces();
    if (largest > TB_LARGEST_TABLE)
        largest = TB_LARGEST_TABLE;
    if (largest > 0)
        register_tables(path, scheme, largest);
    if (table_count == 0) {
        tb_release();
        return 0;
    }
    tbcache_init(cache_bytes, 0);
    int most = 0;
    for (int i = 0; i < table_count; i++)
        if (tables[i].other_count + 2 > most)
            most = tables[i].other_count + 2;
    return most;
}

bool tb_set_cache(size_t bytes) {
    if (table_count == 0)
        return false;
    if (tbcache_is_on())
        tbcache_done();
    if (tbcache_init(bytes, 0)) {
        cache_bytes = bytes;
        return true;
    }
    // Without a cache the library answers nothing: keep the tables with the default one.
    cache_bytes = DEFAULT_CACHE_BYTES;
    tbcache_init(cache_bytes, 0);
    return false;
}

int tb_probe_table(int table, int side, uint32_t index) {
    if (!tb_is_registered(table, side))
        return TB_UNKNOWN;
    const TableEntry& t = tables[table - 1];
    unsigned squares[2][TB_LARGEST_TABLE + 1];
    unsigned char pieces[2][TB_LARGEST_TABLE + 1];
    int used[2] = {1, 1};
    squares[0][0] = index & 63;
    squares[1][0] = index >> 6 & 63;
    pieces[0][0] = pieces[1][0] = tb_KING;
    uint64_t occupied = 1ull << squares[0][0];
    if (occupied & 1ull << squares[1][0])
        return TB_UNKNOWN;
    occupied |= 1ull << squares[1][0];
    unsigned ep_code = index >> 30;
    unsigned ep = tb_NOSQUARE;
    for (int i = 0; i < t.other_count; i++) {
        unsigned square = index >> (12 + 6 * i) & 63;
        int rank = int(square >> 3);
        if (occupied & 1ull << square)
            return TB_UNKNOWN;
        if (t.type[i] == tb_PAWN && (rank == 0 || rank == 7))
            return TB_UNKNOWN;
        occupied |= 1ull << square;
        int owner = t.owner[i];
        if (ep_code == unsigned(i + 1)) {
            // The pawn of the side that just moved, on its fourth rank.
            if (t.type[i] != tb_PAWN || owner == side || rank != (owner == 0 ? 3 : 4))
                return TB_UNKNOWN;
            ep = owner == 0 ? square - 8 : square + 8;
        }
        squares[owner][used[owner]] = square;
        pieces[owner][used[owner]] = (unsigned char)t.type[i];
        used[owner]++;
    }
    if (ep_code > unsigned(t.other_count))
        return TB_UNKNOWN;
    for (int s = 0; s < 2; s++) {
        squares[s][used[s]] = tb_NOSQUARE;
        pieces[s][used[s]] = tb_NOPIECE;
    }
    unsigned info = tb_UNKNOWN, plies = 0;
    if (!tb_probe_hard(unsigned(side), ep, tb_NOCASTLE, squares[0], squares[1], pieces[0],
                       pieces[1], &info, &plies))
        return TB_UNKNOWN;
    if (info == tb_DRAW)
        return 0;
    if (info != tb_WMATE && info != tb_BMATE)
        return TB_UNKNOWN;
    // The library counts plies to the mate; a win in p plies is a win in (p + 1) / 2 moves, a
    // loss in p plies (p even) a loss in p / 2.
    int moves = int((plies + 1) / 2);
    if (moves >= TB_WIN)
        return TB_UNKNOWN;
    bool side_wins = (info == tb_WMATE) == (side == 0);
    return side_wins ? TB_WIN - moves : -(TB_WIN - moves);
}

#else

// Built without the probing library: no folder has tables.

void tb_release() {
    table_count = 0;
}

int tb_initialise(const char*) {
    tb_release();
    return 0;
}

bool tb_set_cache(size_t bytes) {
    cache_bytes = bytes;
    return false;
}

int tb_probe_table(int, int, uint32_t) {
    return TB_UNKNOWN;
}

#endif
