// Shared by the tests of the endgame tables: the tests' own dice, random positions of a material,
// and the Gaviota library's own answer for a position.
#pragma once

#include <sys/stat.h>

#include <string>

#include "board/attacks.h"
#include "board/position.h"
#include "search/search.h"
#include "search/tablebase.h"
#include "search/tbprobe.h"
#include "test_search_support.h"

#ifdef QUILLON_HAVE_GTB
#include <gtb-probe.h>

// The Gaviota tables in the repository: every 3- and 4-piece table the tests use.
const std::string REPO_TABLES = std::string(QUILLON_TEST_DATA_DIR) + "/gtb";

inline bool folder_exists(const std::string& path) {
    struct stat info;
    return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// Pseudo-random numbers of the tests' own, so that the cases do not move the engine's generator.
struct Dice {
    uint64_t state;
    int roll(int n) {
        state = state * 6364136223846793005ull + 1442695040888963407ull;
        return int((state >> 33) % uint64_t(n));
    }
};

struct Material {
    const char* name;
    const char* white; // pieces besides the king, as "qr"
    const char* black;
};

inline int piece_of_letter(char c) {
    switch (c) {
    case 'p':
        return PAWN;
    case 'n':
        return KNIGHT;
    case 'b':
        return BISHOP;
    case 'r':
        return ROOK;
    default:
        return QUEEN;
    }
}

// A random legal position of the material with the side to move; ep is taken as given when the
// board allows it.
inline void random_position(Position& pos, Dice& dice, const Material& m, int side, int ep = 0) {
    for (;;) {
        int board[64] = {};
        auto place = [&](int code) {
            for (;;) {
                int s = dice.roll(64);
                if (board[s] || (piece_type(code) == PAWN && (s < 8 || s >= 56)))
                    continue;
                board[s] = code;
                return;
            }
        };
        place(WHITE_KING);
        place(BLACK_KING);
        for (const char* p = m.white; *p; p++)
            place(WHITE | piece_of_letter(*p));
        for (const char* p = m.black; *p; p++)
            place(BLACK | piece_of_letter(*p));
        setup_position(pos, board, side, 0, ep, 0);
        if (!in_check(pos, side ^ 1))
            return;
    }
}

// The library's answer for the position, on the probe's scale; false when it has none.
inline bool library_score(const Position& pos, int& score) {
    unsigned squares[2][8];
    unsigned char pieces[2][8];
    for (int c = 0; c < 2; c++) {
        int n = 0;
        for (int s = 0; s < 64; s++)
            if (pos.board[s] && piece_colour(pos.board[s]) == c) {
                squares[c][n] = unsigned(s);
                pieces[c][n] = (unsigned char)piece_type(pos.board[s]);
                n++;
            }
        squares[c][n] = tb_NOSQUARE;
        pieces[c][n] = tb_NOPIECE;
    }
    int ep = current_ep(pos);
    unsigned info = 0, plies = 0;
    if (!tb_probe_hard(unsigned(pos.side_to_move), ep ? unsigned(ep) : unsigned(tb_NOSQUARE), 0,
                       squares[0], squares[1], pieces[0], pieces[1], &info, &plies))
        return false;
    if (info == tb_DRAW) {
        score = 0;
        return true;
    }
    if (info != tb_WMATE && info != tb_BMATE)
        return false;
    int mate = MATE_SCORE - 2 * int((plies + 1) / 2);
    score = (info == tb_WMATE) == (pos.side_to_move == WHITE_SIDE) ? mate : -mate;
    return true;
}

struct TablebaseTest : SearchTest {
    void SetUp() override { SearchTest::SetUp(); }
    void TearDown() override {
        tb_release();
        tb_max_pieces = 0;
        SearchTest::TearDown();
    }
    void use_tables(const std::string& path) {
        if (!folder_exists(path))
            GTEST_SKIP() << "no tables at " << path;
        ASSERT_GE(start_tablebases(path.c_str()), 3) << path;
    }
};

#endif
