#include "search/syzygy.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "board/attacks.h"
#include "board/movegen.h"
#include "board/tables.h"
#include "core/settings.h"

SyzygyTables syzygy_tables = {};
SyzygySearch syzygy_search = {};

int syzygy_score(int wdl, bool rule50) {
    if (wdl == SYZYGY_WIN || (wdl == SYZYGY_CURSED_WIN && !rule50))
        return SYZYGY_WIN_SCORE;
    if (wdl == SYZYGY_LOSS || (wdl == SYZYGY_BLESSED_LOSS && !rule50))
        return -SYZYGY_WIN_SCORE;
    return 0;
}

#ifdef QUILLON_HAVE_FATHOM

#include <dirent.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <tbprobe.h>

// The library finds a folder's tables by their names and trusts every file it finds; it reads
// each table's header the first time it probes it, without a lock. So the engine checks every
// file itself and hands the library a private folder of links to the whole ones only, and then
// probes every table once while nothing else runs: from then on the win/draw/loss probes of the
// searchers read only what it set up then (a distance-to-zeroing table is probed at the root
// alone, before the helpers start). Its own messages about files (there are none for whole files)
// and about unmapping the tables it drops go to standard error, which is quietened while it starts.

namespace {

constexpr int MAX_FOLDER_TABLES = 4096;

struct FoundTable {
    char file_name[32];
    SyzygyName name;
};

FoundTable found[MAX_FOLDER_TABLES];
int found_count = 0;
bool library_started = false;
// The library's folder of links while its tables are in use: a distance-to-zeroing table it did
// not set up at the start is set up at the root's first probe of it.
char links_in_use[FILE_NAME_SIZE] = "";

// The library's view of a position.
struct TbBoard {
    uint64_t white, black, kings, queens, rooks, bishops, knights, pawns;
    unsigned ep;
    bool white_to_move;
};

TbBoard board_of(const Position& pos) {
    TbBoard b;
    b.white = pos.occupied_by[WHITE_SIDE];
    b.black = pos.occupied_by[BLACK_SIDE];
    b.kings = 1ull << pos.king_square[0] | 1ull << pos.king_square[1];
    b.queens = pos.queens[0] | pos.queens[1];
    b.rooks = pos.rooks[0] | pos.rooks[1];
    b.bishops = pos.bishops[0] | pos.bishops[1];
    b.knights = pos.knights[0] | pos.knights[1];
    b.pawns = pos.pawns[0] | pos.pawns[1];
    b.ep = unsigned(current_ep(pos));
    b.white_to_move = pos.side_to_move == WHITE_SIDE;
    return b;
}

int wdl_of(unsigned result) {
    switch (result) {
    case TB_LOSS:
        return SYZYGY_LOSS;
    case TB_BLESSED_LOSS:
        return SYZYGY_BLESSED_LOSS;
    case TB_CURSED_WIN:
        return SYZYGY_CURSED_WIN;
    case TB_WIN:
        return SYZYGY_WIN;
    default:
        return SYZYGY_DRAW;
    }
}

int find_table(const char* file_name) {
    for (int i = 0; i < found_count; i++)
        if (!strcmp(found[i].file_name, file_name))
            return i;
    return -1;
}

void say_text(void (*say)(const char*), const char* format, const char* a, const char* b) {
    char text[FILE_NAME_SIZE + 256];
    snprintf(text, sizeof text, format, a, b);
    say(text);
}

// Looks at every table file of one folder; the whole ones of names not seen yet join found.
void scan_folder(const char* folder, void (*say)(const char*)) {
    DIR* dir = opendir(folder);
    if (!dir) {
        say_text(say, "Cannot read the Syzygy folder %s: %s", folder, strerror(errno));
        return;
    }
    while (dirent* entry = readdir(dir)) {
        SyzygyName name;
        if (!read_syzygy_name(entry->d_name, name) || strlen(entry->d_name) >= 32 ||
            find_table(entry->d_name) >= 0)
            continue;
        char path[FILE_NAME_SIZE + 40];
        if (snprintf(path, sizeof path, "%s/%s", folder, entry->d_name) >= int(sizeof path))
            continue;
        const int check = check_syzygy_file(path, name);
        if (check != SYZYGY_FILE_WHOLE) {
            say_text(say, "Syzygy table %s left out: %s", path, syzygy_check_text(check));
            continue;
        }
        if (found_count == MAX_FOLDER_TABLES)
            break;
        FoundTable& t = found[found_count++];
        snprintf(t.file_name, sizeof t.file_name, "%s", entry->d_name);
        t.name = name;
        // The link needs the folder's full path.
        char* full = realpath(path, nullptr);
        if (!full) {
            found_count--;
            continue;
        }
        free(full);
    }
    closedir(dir);
}

// A legal position of the table's material with this side to move for its first probe: one
// without a capture or a promotion to make, so that the library answers from the table itself,
// and for a distance-to-zeroing table one that is no draw (a draw is answered without it).
// False when the tries find none (a material that is always drawn needs no such table).
bool position_of(const SyzygyName& name, int side, Position& pos) {
    uint64_t seed = 0x9e3779b97f4a7c15ull + uint64_t(side);
    for (int tries = 0; tries < 2000; tries++) {
        int board[64] = {};
        auto place = [&](int code) {
            for (;;) {
                seed = seed * 6364136223846793005ull + 1442695040888963407ull;
                const int s = int((seed >> 33) % 64);
                if (board[s] || (piece_type(code) == PAWN && (s < 8 || s >= 56)))
                    continue;
                board[s] = code;
                return;
            }
        };
        place(WHITE_KING);
        place(BLACK_KING);
        for (int kind = 0; kind < 5; kind++) {
            for (int n = 0; n < name.white[kind]; n++)
                place(WHITE | (kind + 1));
            for (int n = 0; n < name.black[kind]; n++)
                place(BLACK | (kind + 1));
        }
        setup_position(pos, board, side, 0, 0, 0);
        if (in_check(pos, side ^ 1) || in_check(pos, side))
            continue;
        Move moves[MAX_MOVES];
        if (gen_captures(pos, moves) != 0 || gen_legal(pos, moves) == 0)
            continue;
        if (name.wdl)
            return true;
        const TbBoard b = board_of(pos);
        const unsigned wdl = tb_probe_wdl(b.white, b.black, b.kings, b.queens, b.rooks, b.bishops,
                                          b.knights, b.pawns, 0, 0, 0, b.white_to_move);
        if (wdl != TB_RESULT_FAILED && wdl != TB_DRAW)
            return true;
    }
    return false;
}

Position scratch;

// Probes every table once, both sides to move, so that the library sets each of them up now:
// the win/draw/loss tables first, which the probes of the others read.
void set_up_every_table() {
    for (int pass = 0; pass < 2; pass++)
        for (int i = 0; i < found_count; i++) {
            const SyzygyName& name = found[i].name;
            if (name.wdl != (pass == 0))
                continue;
            for (int side = 0; side < 2; side++) {
                if (!position_of(name, side, scratch))
                    continue;
                const TbBoard b = board_of(scratch);
                if (name.wdl) {
                    tb_probe_wdl(b.white, b.black, b.kings, b.queens, b.rooks, b.bishops, b.knights,
                                 b.pawns, 0, 0, 0, b.white_to_move);
                } else {
                    unsigned results[TB_MAX_MOVES];
                    tb_probe_root(b.white, b.black, b.kings, b.queens, b.rooks, b.bishops,
                                  b.knights, b.pawns, 0, 0, 0, b.white_to_move, results);
                }
            }
        }
}

// The library's own start function. The Gaviota library, linked into the same program, has a
// function of the same name, which a call by that name reaches; the library's is looked up in
// the library itself (the build names its file; its usual name otherwise).
bool library_init(const char* folder) {
    using Init = bool (*)(const char*);
    static Init init = nullptr;
    if (!init) {
        const char* names[] = {QUILLON_FATHOM_LIBRARY, "libfathom.so.1", "libfathom.so"};
        for (const char* name : names) {
            void* handle = dlopen(name, RTLD_NOW | RTLD_NOLOAD);
            if (!handle)
                continue;
            init = reinterpret_cast<Init>(dlsym(handle, "tb_init"));
            dlclose(handle);
            if (init)
                break;
        }
    }
    return init && init(folder);
}

// The library's start on a folder, with its messages about files it unmaps kept off the
// standard error.
bool start_library(const char* folder) {
    fflush(stderr);
    const int saved = dup(2);
    const int quiet = open("/dev/null", O_WRONLY);
    if (saved >= 0 && quiet >= 0)
        dup2(quiet, 2);
    const bool started = library_init(folder);
    if (started)
        set_up_every_table();
    fflush(stderr);
    if (saved >= 0 && quiet >= 0)
        dup2(saved, 2);
    if (saved >= 0)
        close(saved);
    if (quiet >= 0)
        close(quiet);
    library_started = started;
    return started;
}

// A private folder of links to the whole tables, for the library, kept while they are in use.
// Returns false when it cannot be made.
bool link_folder(const char* const* folders, int folder_count, char* link_dir, size_t size) {
    const char* base = getenv("TMPDIR");
    if (!base || !*base)
        base = "/tmp";
    if (snprintf(link_dir, size, "%s/quillon-syzygy-XXXXXX", base) >= int(size) ||
        !mkdtemp(link_dir))
        return false;
    for (int i = 0; i < found_count; i++) {
        for (int f = 0; f < folder_count; f++) {
            char path[FILE_NAME_SIZE + 40];
            snprintf(path, sizeof path, "%s/%s", folders[f], found[i].file_name);
            char* full = realpath(path, nullptr);
            if (!full)
                continue;
            char link_path[FILE_NAME_SIZE + 80];
            snprintf(link_path, sizeof link_path, "%s/%s", link_dir, found[i].file_name);
            const int made = symlink(full, link_path);
            free(full);
            if (made == 0)
                break;
        }
    }
    return true;
}

void remove_link_folder(const char* link_dir) {
    if (!link_dir[0])
        return;
    for (int i = 0; i < found_count; i++) {
        char link_path[FILE_NAME_SIZE + 80];
        snprintf(link_path, sizeof link_path, "%s/%s", link_dir, found[i].file_name);
        unlink(link_path);
    }
    rmdir(link_dir);
}

// The library with no tables: started on an empty folder (it has no other way to drop them).
void empty_library() {
    if (!library_started)
        return;
    char link_dir[FILE_NAME_SIZE];
    const int saved_count = found_count;
    found_count = 0;
    if (link_folder(nullptr, 0, link_dir, sizeof link_dir)) {
        start_library(link_dir);
        remove_link_folder(link_dir);
    }
    found_count = saved_count;
}

} // namespace

// The links of the tables in use are removed at exit.
static void remove_links_in_use() {
    remove_link_folder(links_in_use);
    links_in_use[0] = 0;
}

void stop_syzygy() {
    empty_library();
    remove_links_in_use();
    found_count = 0;
    syzygy_tables = SyzygyTables{};
}

int start_syzygy(const char* paths, void (*say)(const char*)) {
    stop_syzygy();
    // The folders, split at ':'.
    char copy[FILE_NAME_SIZE];
    snprintf(copy, sizeof copy, "%s", paths ? paths : "");
    const char* folders[64];
    int folder_count = 0;
    for (char* p = copy; *p && folder_count < 64;) {
        char* end = strchr(p, ':');
        if (end)
            *end = 0;
        if (*p)
            folders[folder_count++] = p;
        if (!end)
            break;
        p = end + 1;
    }
    for (int f = 0; f < folder_count; f++)
        scan_folder(folders[f], say);
    SyzygyTables tables = {};
    for (int i = 0; i < found_count; i++) {
        if (found[i].name.wdl) {
            tables.wdl_tables++;
            if (found[i].name.pieces > tables.largest)
                tables.largest = found[i].name.pieces;
        } else {
            tables.dtz_tables++;
        }
    }
    char link_dir[FILE_NAME_SIZE];
    if (tables.wdl_tables > 0) {
        if (!link_folder(folders, folder_count, link_dir, sizeof link_dir)) {
            say_text(say, "Cannot make a folder for the Syzygy tables in %s: %s",
                     getenv("TMPDIR") ? getenv("TMPDIR") : "/tmp", strerror(errno));
        } else if (!start_library(link_dir)) {
            say_text(say, "The Syzygy probing library does not start%s%s", "", "");
            remove_link_folder(link_dir);
        } else {
            snprintf(links_in_use, sizeof links_in_use, "%s", link_dir);
            static bool cleanup_registered = false;
            if (!cleanup_registered)
                cleanup_registered = atexit(remove_links_in_use) == 0;
            syzygy_tables = tables;
        }
    }
    if (syzygy_tables.wdl_tables == 0)
        found_count = 0;
    char text[FILE_NAME_SIZE + 128];
    if (syzygy_tables.wdl_tables == 0) {
        snprintf(text, sizeof text, "No Syzygy tables found in %s", paths ? paths : "");
    } else {
        const int without = syzygy_tables.wdl_tables - syzygy_tables.dtz_tables;
        snprintf(text, sizeof text, "%d Syzygy table%s found in %s, up to %d pieces",
                 syzygy_tables.wdl_tables, syzygy_tables.wdl_tables == 1 ? "" : "s", paths,
                 syzygy_tables.largest);
        if (without > 0) {
            const size_t n = strlen(text);
            snprintf(text + n, sizeof text - n, ", %d without distance to zeroing", without);
        }
    }
    say(text);
    return syzygy_tables.largest;
}

bool syzygy_probe_wdl(const Position& pos, int& wdl) {
    if (current_castling(pos) || current_fifty(pos) ||
        bit_count(pos.occupied) > syzygy_tables.largest)
        return false;
    const TbBoard b = board_of(pos);
    const unsigned result = tb_probe_wdl(b.white, b.black, b.kings, b.queens, b.rooks, b.bishops,
                                         b.knights, b.pawns, 0, 0, b.ep, b.white_to_move);
    if (result == TB_RESULT_FAILED)
        return false;
    wdl = wdl_of(result);
    return true;
}

bool syzygy_probe_dtz(const Position& pos, int& wdl, int& dtz) {
    if (current_castling(pos) || bit_count(pos.occupied) > syzygy_tables.largest ||
        syzygy_tables.dtz_tables == 0)
        return false;
    const TbBoard b = board_of(pos);
    const unsigned root =
        tb_probe_root(b.white, b.black, b.kings, b.queens, b.rooks, b.bishops, b.knights, b.pawns,
                      unsigned(current_fifty(pos)), 0, b.ep, b.white_to_move, nullptr);
    if (root == TB_RESULT_FAILED || root == TB_RESULT_CHECKMATE || root == TB_RESULT_STALEMATE)
        return false;
    wdl = wdl_of(TB_GET_WDL(root));
    dtz = int(TB_GET_DTZ(root));
    return true;
}

bool syzygy_rank_root_moves(const Position& pos, bool rule50, const Move* moves, int count,
                            int* rank, int& best_class) {
    if (current_castling(pos) || bit_count(pos.occupied) > syzygy_tables.largest ||
        syzygy_tables.dtz_tables == 0)
        return false;
    const TbBoard b = board_of(pos);
    unsigned results[TB_MAX_MOVES];
    const unsigned root =
        tb_probe_root(b.white, b.black, b.kings, b.queens, b.rooks, b.bishops, b.knights, b.pawns,
                      unsigned(current_fifty(pos)), 0, b.ep, b.white_to_move, results);
    if (root == TB_RESULT_FAILED || root == TB_RESULT_CHECKMATE || root == TB_RESULT_STALEMATE)
        return false;
    best_class = -1;
    for (int i = 0; i < count; i++) {
        const Move m = moves[i];
        rank[i] = -1;
        for (int r = 0; r < TB_MAX_MOVES && results[r] != TB_RESULT_FAILED; r++) {
            const unsigned res = results[r];
            const int promotes = int(TB_GET_PROMOTES(res));
            // The library's promotions run queen, rook, bishop, knight from 1.
            const int promotion = promotes ? 5 - promotes : 0;
            if (int(TB_GET_FROM(res)) != move_from(m) || int(TB_GET_TO(res)) != move_to(m) ||
                promotion != move_promotion(m))
                continue;
            const int wdl = wdl_of(TB_GET_WDL(res));
            int dtz = int(TB_GET_DTZ(res));
            if (dtz > 399)
                dtz = 399;
            // Classes 0 loss, 1 draw, 2 win; the fifty-move rule makes a cursed win and a blessed
            // loss draws, which rank above the plain draws and below them.
            if (wdl == SYZYGY_WIN || (wdl == SYZYGY_CURSED_WIN && !rule50))
                rank[i] = 2000 + 999 - dtz;
            else if (wdl == SYZYGY_LOSS || (wdl == SYZYGY_BLESSED_LOSS && !rule50))
                rank[i] = dtz;
            else if (wdl == SYZYGY_CURSED_WIN)
                rank[i] = 1000 + 600 + 399 - dtz;
            else if (wdl == SYZYGY_BLESSED_LOSS)
                rank[i] = 1000 + dtz;
            else
                rank[i] = 1000 + 500;
            break;
        }
        // A move the library did not list: the answer is incomplete.
        if (rank[i] < 0)
            return false;
        if (syzygy_rank_class(rank[i]) > best_class)
            best_class = syzygy_rank_class(rank[i]);
    }
    return count > 0;
}

#else

// Built without the probing library: no folder has Syzygy tables.

void stop_syzygy() {
    syzygy_tables = SyzygyTables{};
}

int start_syzygy(const char* paths, void (*say)(const char*)) {
    stop_syzygy();
    char text[FILE_NAME_SIZE + 64];
    snprintf(text, sizeof text, "No Syzygy tables found in %s", paths ? paths : "");
    say(text);
    return 0;
}

bool syzygy_probe_wdl(const Position&, int&) {
    return false;
}

bool syzygy_probe_dtz(const Position&, int&, int&) {
    return false;
}

bool syzygy_rank_root_moves(const Position&, bool, const Move*, int, int*, int&) {
    return false;
}

#endif
