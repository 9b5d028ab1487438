// The Syzygy tables in the search: the root keeps the moves that hold the tables' result (the
// moves Debian's fathom lists for the positions), the tree probes after captures and pawn moves
// and stores the answer, and nothing is probed with castling rights or without tables.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>

#include "board/notation.h"
#include "search/alphabeta.h"
#include "search/hash.h"
#include "search/root.h"
#include "search/syzygy.h"
#include "test_search_support.h"

namespace {

#ifdef QUILLON_HAVE_FATHOM

const std::string SYZYGY = std::string(QUILLON_TEST_DATA_DIR) + "/syzygy";

void quiet(const char*) {}

struct SyzygyTest : SearchTest {
    void SetUp() override {
        SearchTest::SetUp();
        ASSERT_EQ(start_syzygy(SYZYGY.c_str(), quiet), 4);
    }
    void TearDown() override {
        stop_syzygy();
        SearchTest::TearDown();
    }
    // The root moves a search of the position starts from, in coordinates.
    std::vector<std::string> root_moves(const char* fen, int fifty = 0) {
        set_fen(fen);
        pos().fifty_stack[pos().fifty] = fifty;
        prepare_search(*engine, limits);
        rank_root_by_syzygy(*engine);

        build_root_moves(*engine, ONE_PLY + ROOT_DEPTH_BONUS);
        std::vector<std::string> moves;
        for (int i = 0; i < engine->root_move_count; i++)
            moves.push_back(move_text(engine->root_moves[i].move, true));
        return moves;
    }
};

// The quickest to zero of fathom's WinningMoves, or its DrawingMoves where nothing wins, are the
// root moves, the move that zeroes the count first; a position with castling rights, or with more
// pieces than the tables hold, keeps every legal move.
TEST_F(SyzygyTest, RootKeepsTheMovesThatHoldTheResult) {
    struct Case {
        const char* fen;
        const char* kept;  // fathom's WinningMoves, or its DrawingMoves where nothing wins
        const char* first; // the move ranked first, or nullptr
    } cases[] = {
        {"8/8/8/8/8/2k5/8/1K1Q2r1 w - - 0 1", "Qxg1", "d1g1"},
        {"4k3/8/8/8/8/8/8/3QK2r w - - 0 1", "Kd2, Ke2", nullptr},
        // Fathom's WinningMoves are Kb1, Qb1, Qc1, Qe1, Qf1, Qh1, Qb3, Qa4, Qh5, Qd6, Qd7 and Qd8;
        // of them Qh1 zeroes first (fathom: 50 plies after it, 52 after Kb1, 56 after Qb1), and a
        // win keeps only its quickest moves.
        {"8/8/8/8/4k3/8/6r1/K2Q4 w - - 0 1", "Qh1", "d1h1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fen);
        std::vector<std::string> moves = root_moves(c.fen);
        std::set<std::string> got(moves.begin(), moves.end()), kept;
        std::string list = c.kept;
        for (size_t at = 0; at < list.size();) {
            size_t end = list.find(", ", at);
            std::string san = list.substr(at, end == std::string::npos ? end : end - at);
            Move m = read_move(pos(), san.c_str());
            ASSERT_NE(m, 0u) << san;
            kept.insert(move_text(m, true));
            at = end == std::string::npos ? list.size() : end + 2;
        }
        EXPECT_EQ(got, kept);
        if (c.first) {
            EXPECT_EQ(moves.front(), c.first);
        }
    }
    // More pieces than the tables hold, and castling rights: every legal move stays.
    for (const char* fen :
         {"4k3/8/8/8/8/2n5/1q6/R3K2R w KQ - 0 1", "4k3/8/8/8/8/8/8/R3K3 w Q - 0 1"}) {
        const size_t moves = root_moves(fen).size();
        EXPECT_EQ(moves, size_t(count_legal_moves(pos()))) << fen;
        EXPECT_EQ(syzygy_root.count, -1) << fen;
    }
}

// A win keeps only its quickest moves, whatever the fifty-move count: in the position Bd6 zeroes
// in 26 plies by the tables, Kd3 and Kd4 in 28, and only Bd6 is searched. Even a win that zeroes
// the count only on the hundredth ply is kept where nothing wins sooner (the tables round many
// distances to an even number of plies).
TEST_F(SyzygyTest, RootKeepsTheWinsSafelyInsideTheFiftyMoves) {
    const char* fen = "8/8/8/8/8/4K3/1k1N3B/8 w - - 0 1";
    // A win keeps only its quickest moves: Bd6 at any count.
    EXPECT_EQ(root_moves(fen, 71), std::vector<std::string>{"h2d6"});
    EXPECT_EQ(root_moves(fen, 72), std::vector<std::string>{"h2d6"});
    // At a count of 98 the quickest win zeroes on the hundredth ply: it is kept alone.
    EXPECT_EQ(root_moves("8/8/8/8/2N2B2/1K6/8/1k6 w - - 0 1", 98),
              std::vector<std::string>{"c4a3"});
}

// After a capture into the tables the node is the table's answer: a win just below the mate
// range, stored exact at the deepest draft and counted; with SyzygyProbeLimit below the pieces
// or without tables the node is searched.
TEST_F(SyzygyTest, TreeProbesAfterACaptureAndStoresTheAnswer) {
    set_fen("8/8/8/8/8/2k5/8/1K1Q2r1 w - - 0 1");
    prepare_node_search(6 * ONE_PLY);
    make_move(pos(), move("d1g1"));
    int v = alpha_beta(*engine, 2 * ONE_PLY, 1, -MATE_SCORE, MATE_SCORE, 1);
    EXPECT_EQ(v, -SYZYGY_WIN_SCORE);
    EXPECT_EQ(engine->searcher.syzygy_probes, 1u);
    EXPECT_EQ(engine->searcher.syzygy_hits, 1u);
    int alpha = -MATE_SCORE;
    EXPECT_EQ(probe_hash(*engine, DEFAULT_MAX_DEPTH, 1, alpha, MATE_SCORE), HASH_CUTOFF);
    EXPECT_EQ(alpha, v);
    for (int setting = 0; setting < 2; setting++) {
        clear_hash();
        if (setting == 0)
            options.syzygy_probe_limit = 2;
        else
            stop_syzygy();
        prepare_node_search(6 * ONE_PLY);
        v = alpha_beta(*engine, 2 * ONE_PLY, 1, -MATE_SCORE, MATE_SCORE, 1);
        EXPECT_EQ(engine->searcher.syzygy_probes, 0u) << setting;
        EXPECT_GT(v, -MATE_THRESHOLD) << setting;
        EXPECT_NE(v, -SYZYGY_WIN_SCORE) << setting;
    }
}

// Every material of the 3- and 4-piece tables with each side to move, and a pawn that may be taken
// en passant (with and without the square): the win/draw/loss and the distance to zeroing the
// probes give are Debian's fathom's for the position (tools/syzygy_cases.py made the table; see
// tests/data/README.md).
TEST_F(SyzygyTest, ProbesAgreeWithFathom) {
    struct Case {
        const char* fen;
        int wdl;
        int dtz;
    } cases[] = {
        {"3k4/8/8/8/4K3/B7/8/8 w - - 0 1", SYZYGY_DRAW, 0},
        {"8/6B1/8/8/k7/8/1K6/8 b - - 0 1", SYZYGY_DRAW, 0},
        {"8/6N1/6K1/8/8/8/5k2/8 w - - 0 1", SYZYGY_DRAW, 0},
        {"8/8/5k2/8/8/5K2/6N1/8 b - - 0 1", SYZYGY_DRAW, 0},
        {"8/8/8/8/2P5/7K/3k4/8 w - - 0 1", SYZYGY_WIN, 1},
        {"8/8/8/8/PK6/8/2k5/8 b - - 0 1", SYZYGY_LOSS, 2},
        {"8/1Q6/8/8/8/8/k7/2K5 w - - 0 1", SYZYGY_WIN, 1},
        {"4k3/8/8/8/8/4Q3/7K/8 b - - 0 1", SYZYGY_LOSS, 16},
        {"8/8/5R2/8/1k6/8/6K1/8 w - - 0 1", SYZYGY_WIN, 25},
        {"8/8/4k3/8/8/4R3/8/K7 b - - 0 1", SYZYGY_LOSS, 30},
        {"2B4B/8/7K/8/1k6/8/8/8 w - - 0 1", SYZYGY_WIN, 30},
        {"8/8/8/8/1B6/8/3K4/1k1B4 b - - 0 1", SYZYGY_LOSS, 11},
        {"8/3N4/8/4K3/5B2/8/2k5/8 w - - 0 1", SYZYGY_WIN, 40},
        {"6BN/8/8/8/8/8/k7/3K4 b - - 0 1", SYZYGY_LOSS, 51},
        {"8/8/7B/6K1/5P2/8/8/3k4 w - - 0 1", SYZYGY_WIN, 1},
        {"8/6P1/1K4B1/8/8/k7/8/8 b - - 0 1", SYZYGY_LOSS, 2},
        {"8/8/b1k5/7B/8/4K3/8/8 w - - 0 1", SYZYGY_DRAW, 0},
        {"8/8/8/5K2/8/5b2/7B/5k2 b - - 0 1", SYZYGY_DRAW, 0},
        {"3k4/8/8/n7/8/8/7K/1B6 w - - 0 1", SYZYGY_DRAW, 0},
        {"6B1/8/3n4/4K3/8/4k3/8/8 b - - 0 1", SYZYGY_DRAW, 0},
        {"8/8/7K/4B3/8/8/3p1k2/8 w - - 0 1", SYZYGY_LOSS, 4},
        {"8/8/8/8/5K2/8/3B3p/5k2 b - - 0 1", SYZYGY_WIN, 1},
        {"8/k2N4/8/8/8/8/N7/7K w - - 0 1", SYZYGY_DRAW, 0},
        {"5N2/8/8/8/4N3/8/8/K3k3 b - - 0 1", SYZYGY_DRAW, 0},
        {"4k3/6P1/8/8/5N1K/8/8/8 w - - 0 1", SYZYGY_WIN, 1},
        {"6K1/8/8/1P6/8/6k1/8/5N2 b - - 0 1", SYZYGY_LOSS, 2},
        {"8/8/8/8/6N1/6K1/8/6nk w - - 0 1", SYZYGY_WIN, 1},
        {"8/8/N2k4/n7/6K1/8/8/8 b - - 0 1", SYZYGY_DRAW, 0},
        {"8/8/4N3/4K3/8/p7/8/2k5 w - - 0 1", SYZYGY_LOSS, 2},
        {"8/2NK4/8/8/5k2/8/4p3/8 b - - 0 1", SYZYGY_WIN, 1},
        {"1k6/5K2/1P6/8/8/8/3P4/8 w - - 0 1", SYZYGY_WIN, 1},
        {"8/4k3/8/8/1P6/5PK1/8/8 b - - 0 1", SYZYGY_LOSS, 2},
        {"8/8/8/6p1/8/5K2/2k3P1/8 w - - 0 1", SYZYGY_WIN, 1},
        {"8/8/8/1K6/3P2p1/8/8/7k b - - 0 1", SYZYGY_WIN, 1},
        {"8/k7/4Q3/8/2B5/8/4K3/8 w - - 0 1", SYZYGY_WIN, 5},
        {"6B1/6K1/8/7k/8/8/8/7Q b - - 0 1", SYZYGY_LOSS, 8},
        {"8/8/8/8/1N2k3/8/8/5KQ1 w - - 0 1", SYZYGY_WIN, 9},
        {"1k6/8/8/8/1N3Q2/8/8/1K6 b - - 0 1", SYZYGY_LOSS, 8},
        {"4k3/8/5K2/4P3/8/6Q1/8/8 w - - 0 1", SYZYGY_WIN, 1},
        {"8/8/8/8/2Q3K1/7P/8/1k6 b - - 0 1", SYZYGY_LOSS, 2},
        {"8/5K2/Q1Q5/8/1k6/8/8/8 w - - 0 1", SYZYGY_WIN, 1},
        {"8/8/4k2Q/Q5K1/8/8/8/8 b - - 0 1", SYZYGY_LOSS, 4},
        {"8/8/5Q2/2k5/1R6/5K2/8/8 w - - 0 1", SYZYGY_WIN, 1},
        {"6QR/1k6/8/8/8/8/8/K7 b - - 0 1", SYZYGY_LOSS, 6},
        {"b1k5/8/8/8/4K3/8/1Q6/8 w - - 0 1", SYZYGY_WIN, 11},
        {"8/8/8/8/Q1k3b1/8/8/7K b - - 0 1", SYZYGY_LOSS, 2},
        {"8/2k5/7K/7Q/8/8/6n1/8 w - - 0 1", SYZYGY_WIN, 3},
        {"8/8/4n3/8/8/8/k7/3KQ3 b - - 0 1", SYZYGY_LOSS, 4},
        {"6Q1/4p3/3k4/8/8/8/8/6K1 w - - 0 1", SYZYGY_WIN, 7},
        {"8/1Q6/4k3/8/6p1/8/5K2/8 b - - 0 1", SYZYGY_LOSS, 6},
        {"3q4/1K6/7Q/8/3k4/8/8/8 w - - 0 1", SYZYGY_WIN, 3},
        {"8/8/7k/Q7/8/2K5/8/3q4 b - - 0 1", SYZYGY_WIN, 3},
        {"Q3K3/8/8/1r6/8/8/8/1k6 w - - 0 1", SYZYGY_WIN, 5},
        {"4k3/8/8/7r/2Q5/8/8/3K4 b - - 0 1", SYZYGY_LOSS, 46},
        {"8/8/8/4B3/1R6/6K1/3k4/8 w - - 0 1", SYZYGY_WIN, 9},
        {"8/3K2B1/8/8/8/2k5/6R1/8 b - - 0 1", SYZYGY_LOSS, 18},
        {"8/8/k7/8/8/8/1K5N/5R2 w - - 0 1", SYZYGY_WIN, 17},
        {"2N5/8/8/k7/8/6R1/2K5/8 b - - 0 1", SYZYGY_LOSS, 12},
        {"8/8/2P1k3/8/8/8/8/1K1R4 w - - 0 1", SYZYGY_WIN, 1},
        {"4R3/5P1k/8/8/3K4/8/8/8 b - - 0 1", SYZYGY_LOSS, 2},
        {"7R/1k6/4K3/6R1/8/8/8/8 w - - 0 1", SYZYGY_WIN, 3},
        {"8/5R2/4R2k/8/2K5/8/8/8 b - - 0 1", SYZYGY_LOSS, 4},
        {"8/3b4/8/5R2/8/3k2K1/8/8 w - - 0 1", SYZYGY_WIN, 2},
        {"8/8/8/8/1K6/1b2k2R/8/8 b - - 0 1", SYZYGY_LOSS, 1},
        {"5n2/8/4R3/8/4K3/8/2k5/8 w - - 0 1", SYZYGY_WIN, 8},
        {"8/7K/7n/8/8/1k3R2/8/8 b - - 0 1", SYZYGY_LOSS, 1},
        {"3R4/8/8/8/8/2p3k1/8/5K2 w - - 0 1", SYZYGY_WIN, 3},
        {"4R3/8/8/8/k2pK3/8/8/8 b - - 0 1", SYZYGY_LOSS, 2},
        {"8/r7/4K3/8/k7/8/8/7R w - - 0 1", SYZYGY_WIN, 3},
        {"8/8/1k5r/8/8/2R2K2/8/8 b - - 0 1", SYZYGY_WIN, 3},
        {"7K/8/8/1Pp5/8/k7/8/8 w - c6 0 1", SYZYGY_WIN, 1},
        {"7K/8/8/1Pp5/8/k7/8/8 w - - 0 1", SYZYGY_DRAW, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fen);
        set_fen(c.fen);
        int wdl = 99, dtz = -1, root_wdl = 99;
        ASSERT_TRUE(syzygy_probe_wdl(pos(), wdl));
        EXPECT_EQ(wdl, c.wdl);
        ASSERT_TRUE(syzygy_probe_dtz(pos(), root_wdl, dtz));
        EXPECT_EQ(root_wdl, c.wdl);
        EXPECT_EQ(dtz, c.dtz);
    }
}

// The probe answers for the side to move, and refuses castling rights and a fifty-move count.
TEST_F(SyzygyTest, ProbeAnswersForTheSideToMove) {
    struct Case {
        const char* fen;
        bool answers;
        int wdl;
        const char* move; // played first, or nullptr
    } cases[] = {
        {"8/8/8/8/8/2k5/8/1K4Q1 b - - 0 1", true, SYZYGY_LOSS, nullptr},
        {"8/8/8/8/8/2k5/8/1K4Q1 w - - 0 1", true, SYZYGY_WIN, nullptr},
        {"4k3/8/8/8/8/8/8/3QK2r w - - 0 1", true, SYZYGY_DRAW, nullptr},
        {"4k3/8/8/8/8/8/8/R3K3 w Q - 0 1", false, 0, nullptr},
        {"4k3/8/8/8/8/8/8/R3K3 w - - 0 1", true, SYZYGY_WIN, nullptr},
        // A rook move: the count is one, which the win/draw/loss tables do not answer for.
        {"4k3/8/8/8/8/8/8/R3K3 w - - 0 1", false, 0, "a1a2"},
    };
    for (const Case& c : cases) {
        set_fen(c.fen);
        if (c.move)
            make_move(pos(), move(c.move));
        int wdl = 99;
        EXPECT_EQ(syzygy_probe_wdl(pos(), wdl), c.answers) << c.fen;
        if (c.answers) {
            EXPECT_EQ(wdl, c.wdl) << c.fen;
        }
    }
}

#endif

} // namespace
