/*
 * Turns a board position into a table lookup and the answer into a search score. Each side's
 * square list and piece counts select a table, the squares become an index into it, and the value
 * found is rescaled. The probe itself checks neither tb_search_enabled nor tb_max_pieces;
 * tablebase_material_allows does. Tables must be started before a cache size is set.
 */
#include "search/tablebase.h"

#include "board/tables.h"
#include "core/output.h"
#include "search/search.h"
#include "search/tbprobe.h"

int tb_max_pieces = 0;
int tb_search_enabled = 0;

// Fills a square list from one side's bitboards, each kind in rising square order.
static void fill_square_list(const Position& pos, int colour, int list[TB_SLOTS], int counts[5]) {
    const Bitboard kinds[5] = {pos.pawns[colour], pos.knights[colour], pos.bishops[colour],
                               pos.rooks[colour], pos.queens[colour]};
    for (int i = 0; i < TB_SLOTS; i++)
        list[i] = TB_NO_SQUARE;
    for (int kind = 0; kind < 5; kind++) {
        Bitboard b = kinds[kind];
        int n = 0;
        while (b) {
            int s = pop_lowest(b);
            // Each kind has three slots: a fourth piece is left out of the list but still counted,
            // so tb_find_table sees the true number.
            if (n < 3)
                list[kind * 3 + n] = s;
            n++;
        }
        counts[kind] = n;
    }
    list[TB_KING_SLOT] = pos.king_square[colour];
}

bool probe_tablebase(const Position& pos, int& score, SearcherState& searcher) {
    // The prober's caches are not shared between threads: only the first searcher probes.
    if (searcher.helper)
        return false;
    // Counted before the castling test, so positions refused below still count as probes.
    searcher.tb_probes++;
    // The tables know nothing of castling.
    if (current_castling(pos))
        return false;
    int squares[2][TB_SLOTS];
    int counts[TB_COUNTS];
    fill_square_list(pos, WHITE_SIDE, squares[0], counts);
    fill_square_list(pos, BLACK_SIDE, squares[1], counts + 5);
    int table = tb_find_table(counts);
    if (table == 0)
        return false;
    const int* first = squares[0];
    const int* second = squares[1];
    int side = pos.side_to_move;
    int invert = 0;
    // A negative number is a table with the colours swapped. If only KQvK is registered, a black
    // queen against a bare white king makes Black the first side, and invert mirrors the ranks.
    if (table < 0) {
        table = -table;
        first = squares[1];
        second = squares[0];
        side ^= 1;
        invert = 1;
    }
    if (!tb_is_registered(table, side))
        return false;
    TbIndexFunction index_of = tb_index_function(table, side);
    int ep = current_ep(pos);
    uint32_t index = index_of(first, second, ep ? ep : TB_NO_EP, invert);
    int v = tb_probe_table(table, side, index);
    if (v == TB_UNKNOWN)
        return false;
    // A win in n moves, TB_WIN - n, becomes MATE_SCORE - 2n: the mate counted in plies.
    if (v > 0)
        v = 2 * v - TB_WIN;
    else if (v < 0)
        v = 2 * v + TB_WIN;
    searcher.tb_hits++;
    score = v;
    return true;
}

bool tablebase_material_allows(const Position& pos) {
    if (!tb_search_enabled)
        return false;
    int pieces = bit_count(pos.occupied);
    if (pieces > tb_max_pieces)
        return false;
    bool bare_king = pos.occupied_by[0] == (1ull << pos.king_square[0]) ||
                     pos.occupied_by[1] == (1ull << pos.king_square[1]);
    // King and queen against king, three pieces, passes; a bare king among five pieces does not.
    return !bare_king || pieces <= 4;
}

int start_tablebases(const char* path) {
    print_and_log("Initializing tablebases: %s\n", path);
    tb_max_pieces = tb_initialise(path);
    if (tb_max_pieces == 0)
        print_and_log("No endgame tables found\n");
    return tb_max_pieces;
}

void stop_tablebases() {
    tb_release();
    tb_max_pieces = 0;
}

void start_tablebase_cache(int bytes) {
    char text[32];
    print_and_log("Initializing tablebase cache: %s\n", size_text(text, bytes));
    // A negative size becomes zero, as size_t would make it huge.
    tb_set_cache(size_t(bytes > 0 ? bytes : 0));
}
