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
    std::vector<std::string> root_moves(const char* fen) {
        set_fen(fen);
        prepare_search(*engine, limits);
        rank_root_by_syzygy(*engine);

        build_root_moves(*engine, ONE_PLY + ROOT_DEPTH_BONUS);
        std::vector<std::string> moves;
        for (int i = 0; i < engine->root_move_count; i++)
            moves.push_back(move_text(engine->root_moves[i].move, true));
        return moves;
    }
};

// Fathom's WinningMoves, or its DrawingMoves where nothing wins, are the root moves, the move
// that zeroes the count first; a position with castling rights, or with more pieces than the
// tables hold, keeps every legal move.
TEST_F(SyzygyTest, RootKeepsTheMovesThatHoldTheResult) {
    struct Case {
        const char* fen;
        const char* kept;  // fathom's WinningMoves, or its DrawingMoves where nothing wins
        const char* first; // the move ranked first, or nullptr
    } cases[] = {
        {"8/8/8/8/8/2k5/8/1K1Q2r1 w - - 0 1", "Qxg1", "d1g1"},
        {"4k3/8/8/8/8/8/8/3QK2r w - - 0 1", "Kd2, Ke2", nullptr},
        {"8/8/8/8/4k3/8/6r1/K2Q4 w - - 0 1",
         "Kb1, Qb1, Qc1, Qe1, Qf1, Qh1, Qb3, Qa4, Qh5, Qd6, Qd7, Qd8", nullptr},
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
