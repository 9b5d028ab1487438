// The endgame tables: the component against the Gaviota library's own answers, the probe's frame,
// colour swap and score scale, damaged folders, and the search with the tables.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "board/tables.h"
#include "search/alphabeta.h"
#include "search/tablebase.h"
#include "search/tbprobe.h"
#include "tablebase_support.h"
#include "test_search_support.h"
#include "tests/e2e.h"

namespace {

const char* const DEBIAN_CP1 = "/usr/share/gaviotatb/gtb1";
const char* const DEBIAN_CP2 = "/usr/share/gaviotatb/gtb2";

#ifdef QUILLON_HAVE_GTB

// Every probe of random positions answers what the library answers for the same position, with
// either side to move and with the stronger material on either colour.
TEST_F(TablebaseTest, ProbesMatchTheLibraryInEveryCompression) {
    const Material four[] = {{"KQK", "q", ""},   {"KRK", "r", ""},   {"KPK", "p", ""},
                             {"KBNK", "bn", ""}, {"KQKR", "q", "r"}, {"KPKP", "p", "p"},
                             {"KKQ", "", "q"},   {"KRKQ", "r", "q"}, {"KKP", "", "p"}};
    const Material three[] = {
        {"KQK", "q", ""}, {"KRK", "r", ""}, {"KPK", "p", ""}, {"KKQ", "", "q"}, {"KKP", "", "p"}};
    struct Folder {
        std::string path;
        const Material* materials;
        int count;
    } folders[] = {{REPO_TABLES, four, 9}, {DEBIAN_CP1, three, 5}, {DEBIAN_CP2, three, 5}};
    int checked_folders = 0;
    for (const Folder& f : folders) {
        if (!folder_exists(f.path)) {
            printf("[ skip ] no tables at %s\n", f.path.c_str());
            continue;
        }
        ASSERT_GE(start_tablebases(f.path.c_str()), 3) << f.path;
        checked_folders++;
        for (int k = 0; k < f.count; k++) {
            const Material& m = f.materials[k];
            Dice dice{uint64_t(k) + 1};
            int wins = 0, losses = 0, draws = 0;
            for (int i = 0; i < 400; i++) {
                random_position(pos(), dice, m, i & 1);
                int expected = 0, got = 0;
                ASSERT_TRUE(library_score(pos(), expected)) << m.name << " " << f.path;
                ASSERT_TRUE(probe_tablebase(pos(), got, engine->searcher))
                    << m.name << " " << f.path;
                ASSERT_EQ(got, expected) << m.name << " " << fen_text(pos()) << " " << f.path;
                (got > 0 ? wins : got < 0 ? losses : draws)++;
            }
            // The sample holds real answers, not one value for everything.
            EXPECT_GT(wins + losses, 0) << m.name;
            // Each of these materials has drawn positions.
            bool has_draws = m.black[0] || !strcmp(m.white, "p") || !strcmp(m.black, "p") ||
                             !strcmp(m.white, "bn");
            if (has_draws) {
                EXPECT_GT(draws, 0) << m.name;
            }
        }
    }
    EXPECT_GE(checked_folders, 1);
}

// Known answers, on the probe's scale of plies from the probed position.
TEST_F(TablebaseTest, KnownPositionsHaveTheirMateDistance) {
    use_tables(REPO_TABLES);
    struct Case {
        const char* fen;
        int score;
    } cases[] = {
        {"k7/8/1K6/8/8/8/7Q/8 w - - 0 1", MATE_SCORE - 2},          // Qh8 mates
        {"k6Q/8/1K6/8/8/8/8/8 b - - 0 1", -MATE_SCORE},             // mated now
        {"k7/2Q5/1K6/8/8/8/8/8 b - - 0 1", 0},                      // stalemate
        {"8/8/8/8/8/3k4/8/3K3R w - - 0 1", MATE_SCORE - 22},        // mate in 11
        {"8/8/8/8/8/8/6k1/3K3R b - - 0 1", 0},                      // the rook hangs
        {"K7/8/1k6/8/8/8/2q5/8 b - - 0 1", MATE_SCORE - 2},         // Black's queen mates
        {"8/4NK2/3k4/8/3B4/8/8/8 b - - 0 105", -(MATE_SCORE - 48)}, // KBNK, mated in 24
    };
    for (const Case& c : cases) {
        set_fen(c.fen);
        int score = 12345;
        EXPECT_TRUE(probe_tablebase(pos(), score, engine->searcher)) << c.fen;
        EXPECT_EQ(score, c.score) << c.fen;
    }
}

// Black's queen against White's bare king is the KQK table seen from the other colour: the
// component names it with a negative number and the probe mirrors the board for it.
TEST_F(TablebaseTest, ColourSwappedMaterialUsesTheMirroredTable) {
    use_tables(REPO_TABLES);
    int white_queen[TB_COUNTS] = {0, 0, 0, 0, 1, 0, 0, 0, 0, 0};
    int black_queen[TB_COUNTS] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 1};
    int kqkq[TB_COUNTS] = {0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    int t = tb_find_table(white_queen);
    ASSERT_GT(t, 0);
    EXPECT_EQ(tb_find_table(black_queen), -t);
    EXPECT_EQ(tb_find_table(kqkq), 0) << "KQKQ is not among the test's tables";
    // Every black-queen position scores as its mirror with the colours swapped.
    Dice dice{7};
    for (int i = 0; i < 200; i++) {
        random_position(pos(), dice, {"KKQ", "", "q"}, i & 1);
        int board[64];
        for (int s = 0; s < 64; s++)
            board[s] = colour_flipped(pos().board[s ^ 56]);
        int swapped_score = 0, score = 0;
        ASSERT_TRUE(probe_tablebase(pos(), score, engine->searcher));
        Position mirror;
        setup_position(mirror, board, pos().side_to_move ^ 1, 0, 0, 0);
        ASSERT_TRUE(probe_tablebase(mirror, swapped_score, engine->searcher));
        EXPECT_EQ(score, swapped_score) << fen_text(pos());
    }
}

// The en-passant square reaches the table: positions where the capture changes the result are
// answered as the library answers them with the square, not without it.
TEST_F(TablebaseTest, EnPassantSquareIsPassedOn) {
    use_tables(REPO_TABLES);
    Dice dice{11};
    int differing = 0;
    for (int i = 0; i < 4000 && differing < 5; i++) {
        // White to move after a black pawn's double step beside a white pawn on the fifth rank,
        // or Black to move after White's beside a black pawn on the fourth.
        int side = i & 1;
        int file = dice.roll(8);
        int beside = file == 0 ? 1 : file == 7 ? 6 : file + (dice.roll(2) ? 1 : -1);
        int mover_rank = side == WHITE_SIDE ? 4 : 3, ep_rank = side == WHITE_SIDE ? 5 : 2;
        int board[64] = {};
        board[make_square(file, mover_rank)] = side == WHITE_SIDE ? BLACK_PAWN : WHITE_PAWN;
        board[make_square(beside, mover_rank)] = side == WHITE_SIDE ? WHITE_PAWN : BLACK_PAWN;
        // The squares the pawn passed are empty.
        int passed = make_square(file, side == WHITE_SIDE ? 6 : 1);
        int ep = make_square(file, ep_rank);
        auto free_square = [&](int s) { return !board[s] && s != passed && s != ep; };
        int wk, bk;
        do
            wk = dice.roll(64);
        while (!free_square(wk));
        board[wk] = WHITE_KING;
        do
            bk = dice.roll(64);
        while (!free_square(bk));
        board[bk] = BLACK_KING;
        setup_position(pos(), board, side, 0, ep, 0);
        if (in_check(pos(), side ^ 1))
            continue;
        int with_ep = 0, without_ep = 0, got = 0;
        if (!library_score(pos(), with_ep))
            continue;
        Position plain;
        setup_position(plain, board, side, 0, 0, 0);
        ASSERT_TRUE(library_score(plain, without_ep));
        ASSERT_TRUE(probe_tablebase(pos(), got, engine->searcher)) << fen_text(pos());
        EXPECT_EQ(got, with_ep) << fen_text(pos());
        if (with_ep != without_ep)
            differing++;
    }
    EXPECT_GE(differing, 1) << "no position where the capture mattered";
}

// Castling rights, material without a table and an unknown answer are probes without a hit.
TEST_F(TablebaseTest, FailedProbesCountButDoNotHit) {
    use_tables(REPO_TABLES);
    engine->searcher.tb_probes = engine->searcher.tb_hits = 0;
    int score = 0;
    set_fen("4k3/8/8/8/8/8/8/R3K3 w Q - 0 1");
    EXPECT_FALSE(probe_tablebase(pos(), score, engine->searcher));
    set_fen("4k3/8/8/8/8/8/8/RR2K3 w - - 0 1"); // KRRK is not among the test's tables
    EXPECT_FALSE(probe_tablebase(pos(), score, engine->searcher));
    EXPECT_EQ(tb_probe_table(1, 0, UINT32_MAX), TB_UNKNOWN); // a made-up index
    EXPECT_EQ(tb_probe_table(0, 0, 0), TB_UNKNOWN);
    EXPECT_EQ(tb_probe_table(1000, 1, 0), TB_UNKNOWN);
    EXPECT_FALSE(tb_is_registered(0, 0));
    set_fen("4k3/8/8/8/8/8/8/R3K3 w - - 0 1");
    EXPECT_TRUE(probe_tablebase(pos(), score, engine->searcher));
    EXPECT_EQ(engine->searcher.tb_probes, 3u);
    EXPECT_EQ(engine->searcher.tb_hits, 1u);
}

// Folders without usable tables find none or answer "unknown"; nothing crashes, and a later
// initialisation with good tables works as the first.
TEST_F(TablebaseTest, DamagedFoldersFindNothingOrAnswerUnknown) {
    if (!folder_exists(REPO_TABLES))
        GTEST_SKIP() << "no tables at " << REPO_TABLES;
    std::string dir = make_temp_dir();
    std::string good = read_file(REPO_TABLES + "/kqk.gtb.cp4");
    ASSERT_GT(good.size(), 4000u);
    EXPECT_EQ(tb_initialise((dir + "/missing").c_str()), 0);
    EXPECT_EQ(tb_initialise(dir.c_str()), 0); // empty
    EXPECT_EQ(tb_initialise(""), 0);
    write_file(dir + "/notes.txt", "not a table\n");
    write_file(dir + "/kqk.gtb.cp9", good);
    write_file(dir + "/kxk.gtb.cp4", good);
    mkdir((dir + "/krk.gtb.cp4").c_str(), 0755);
    EXPECT_EQ(tb_initialise(dir.c_str()), 0);
    write_file(dir + "/krk.gtb.cp4.bak", good);
    EXPECT_EQ(tb_initialise(dir.c_str()), 0);
    // Noise in place of a table.
    std::string noise(good.size(), '\0');
    Dice dice{3};
    for (char& c : noise)
        c = char(dice.roll(256));
    write_file(dir + "/kpk.gtb.cp4", noise);
    // A table cut short, and one whose data after the header is noise.
    write_file(dir + "/kqk.gtb.cp4", good.substr(0, good.size() / 3));
    std::string spoiled = good.substr(0, 2000) + noise.substr(2000);
    std::string dir2 = make_temp_dir();
    write_file(dir2 + "/kqk.gtb.cp4", spoiled);
    for (const std::string& d : {dir, dir2}) {
        EXPECT_LE(start_tablebases(d.c_str()), 4);
        std::vector<std::pair<std::string, int>> answered;
        for (const Material& m :
             {Material{"KQK", "q", ""}, Material{"KPK", "p", ""}, Material{"KQKR", "q", "r"}}) {
            for (int i = 0; i < 300; i++) {
                random_position(pos(), dice, m, i & 1);
                int score = 0;
                if (probe_tablebase(pos(), score, engine->searcher))
                    answered.push_back({fen_text(pos()), score});
            }
        }
        // A damaged table may answer where its blocks are whole; then rightly.
        ASSERT_EQ(start_tablebases(REPO_TABLES.c_str()), 4);
        for (const auto& [fen, score] : answered) {
            set_fen(fen.c_str());
            int expected = 0;
            ASSERT_TRUE(probe_tablebase(pos(), expected, engine->searcher));
            EXPECT_EQ(score, expected) << fen << " " << d;
        }
    }
    // Whole files under the name of another material answer wrongly, but the probes stay
    // inside the files.
    std::string dir3 = make_temp_dir();
    write_file(dir3 + "/kpk.gtb.cp4", good);
    write_file(dir3 + "/kqkr.gtb.cp4", read_file(REPO_TABLES + "/krk.gtb.cp4"));
    write_file(dir3 + "/kqk.gtb.cp4", read_file(REPO_TABLES + "/kbnk.gtb.cp4"));
    ASSERT_EQ(start_tablebases(dir3.c_str()), 4);
    for (const Material& m :
         {Material{"KQK", "q", ""}, Material{"KPK", "p", ""}, Material{"KQKR", "q", "r"}}) {
        for (int i = 0; i < 300; i++) {
            random_position(pos(), dice, m, i & 1);
            int score = 0;
            probe_tablebase(pos(), score, engine->searcher);
        }
    }
    // Good tables after the damaged ones.
    ASSERT_EQ(start_tablebases(REPO_TABLES.c_str()), 4);
    set_fen("k7/8/1K6/8/8/8/7Q/8 w - - 0 1");
    int score = 0;
    EXPECT_TRUE(probe_tablebase(pos(), score, engine->searcher));
    EXPECT_EQ(score, MATE_SCORE - 2);
    remove_temp_dir(dir);
    remove_temp_dir(dir2);
    remove_temp_dir(dir3);
}

// Initialising again, with other folders and cache sizes, frees what the last one held (the
// checked build's leak check sees it) and answers from the new folder.
TEST_F(TablebaseTest, ReinitialisingReplacesTheTables) {
    use_tables(REPO_TABLES);
    set_fen("4k3/8/8/8/8/8/8/2B1K1N1 w - - 0 1");
    int score = 0;
    EXPECT_TRUE(probe_tablebase(pos(), score, engine->searcher));
    for (int round = 0; round < 3; round++) {
        if (folder_exists(DEBIAN_CP1)) {
            EXPECT_EQ(start_tablebases(DEBIAN_CP1), 3);
            EXPECT_TRUE(tb_set_cache(size_t(round + 1) << 20));
            EXPECT_FALSE(probe_tablebase(pos(), score, engine->searcher))
                << "KBNK is no 3-piece table";
        }
        EXPECT_EQ(start_tablebases(REPO_TABLES.c_str()), 4);
        EXPECT_TRUE(probe_tablebase(pos(), score, engine->searcher));
    }
    tb_release();
    EXPECT_FALSE(tb_set_cache(1 << 20)) << "no tables, no cache";
}

// A root whose every move the tables resolve ends the search after that iteration, with the
// table's mate distance as the score and a best move that keeps it.
TEST_F(TablebaseTest, ResolvedRootStopsWithTheTableScore) {
    use_tables(REPO_TABLES);
    struct Case {
        const char* fen;
        int score; // from the root, mate scale
    } cases[] = {
        {"8/8/8/8/8/3k4/8/3K3R w - - 0 1", MATE_SCORE - 21}, // mate in 11 moves: ply 21
        {"8/4NK2/3k4/8/3B4/8/8/8 b - - 0 105", -(MATE_SCORE - 48)},
        // The only move takes the rook and leaves bare kings: a draw without a probe.
        {"8/8/8/8/3k4/8/1r6/K7 w - - 0 1", 0},
    };
    for (const Case& c : cases) {
        set_fen(c.fen);
        clear_hash();
        limits.depth = 30 * ONE_PLY;
        think(*engine, limits);
        EXPECT_EQ(engine->root_score, c.score) << c.fen;
        EXPECT_LE(engine->searcher.iteration_depth, 2 * ONE_PLY) << c.fen;
        ASSERT_NE(engine->best_move, 0u);
        // The best move keeps the result: the position after it scores the same for the other
        // side, one ply further from the mate.
        make_move(pos(), engine->best_move);
        int after = 0;
        if (bit_count(pos().occupied) > 2) {
            ASSERT_TRUE(probe_tablebase(pos(), after, engine->searcher)) << c.fen;
            // On the probe's scale a loss with the mate d plies away is -(MATE_SCORE - d) and a
            // win MATE_SCORE - (d + 1); the root's mate is one ply further than the child's.
            int expected = c.score > 0 ? -(c.score + 1) : -c.score;
            EXPECT_EQ(after, expected) << c.fen;
        }
        unmake_move(pos(), engine->best_move);
    }
}

// Inside the tree, the probe answers below four plies of remaining depth only, and its answer
// is stored exact at the deepest draft.
TEST_F(TablebaseTest, TreeProbesAtDepthAndStoresExact) {
    use_tables(REPO_TABLES);
    set_fen("8/8/8/8/8/3k4/8/3K3R w - - 0 1");
    prepare_node_search(6 * ONE_PLY);
    engine->searcher.tb_probes = 0;
    alpha_beta(*engine, 4 * ONE_PLY, 3, -MATE_SCORE, MATE_SCORE, 1);
    EXPECT_EQ(engine->searcher.tb_probes, 0u) << "four plies is not deep enough to probe";
    clear_hash();
    int v = alpha_beta(*engine, 4 * ONE_PLY + 1, 3, -MATE_SCORE, MATE_SCORE, 1);
    EXPECT_EQ(v, MATE_SCORE - 22 + 1 - 3);
    EXPECT_EQ(engine->searcher.tb_probes, 1u);
    EXPECT_EQ(engine->searcher.tb_hits, 1u);
    // The stored answer ends a search of any depth at once.
    int alpha = -MATE_SCORE;
    EXPECT_EQ(probe_hash(*engine, DEFAULT_MAX_DEPTH, 3, alpha, MATE_SCORE), HASH_CUTOFF);
    EXPECT_EQ(alpha, v);
    // With the tables off nothing is probed.
    options.tb_enabled = 0;
    clear_hash();
    prepare_node_search(6 * ONE_PLY);
    alpha_beta(*engine, 5 * ONE_PLY, 3, -MATE_SCORE, MATE_SCORE, 1);
    EXPECT_EQ(engine->searcher.tb_probes, 0u);
}

// The piece conditions: no more pieces than the largest table, and a bare king only with at
// most four pieces on the board (with five-piece tables a bare king's game needs no table).
TEST_F(TablebaseTest, MaterialConditionsOfAProbe) {
    struct Case {
        const char* fen;
        int largest;
        bool probed;
    } cases[] = {
        {"8/8/8/8/8/3k4/8/3K3R w - - 0 1", 3, true},
        {"8/8/8/8/8/3k4/8/2RK3R w - - 0 1", 3, false},
        {"8/8/8/8/8/3k4/8/2RK3R w - - 0 1", 4, true},
        {"8/8/8/8/8/3k4/8/1RRK3R w - - 0 1", 5, false}, // bare king, five pieces
        {"8/8/8/8/8/3k4/3r4/2RK3R w - - 0 1", 5, true},
        {"8/8/8/8/8/3k4/3r4/2RK3R w - - 0 1", 4, false},
        {"8/8/8/8/8/3k4/8/3K4 w - - 0 1", 3, true},
    };
    for (const Case& c : cases) {
        set_fen(c.fen);
        tb_max_pieces = c.largest;
        prepare_search(*engine, limits);
        EXPECT_EQ(tablebase_material_allows(pos()), c.probed) << c.fen << " " << c.largest;
        options.tb_enabled = 0;
        prepare_search(*engine, limits);
        EXPECT_FALSE(tablebase_material_allows(pos())) << c.fen;
        options.tb_enabled = 1;
    }
}

#endif

// Built without the library, or with it and a folder without tables, initialising finds nothing.
TEST(TablebaseStandIn, FolderWithoutTablesFindsNothing) {
    std::string dir = make_temp_dir();
    EXPECT_EQ(tb_initialise(dir.c_str()), 0);
    int counts[TB_COUNTS] = {0, 0, 0, 0, 1, 0, 0, 0, 0, 0};
    EXPECT_EQ(tb_find_table(counts), 0);
    EXPECT_FALSE(tb_is_registered(1, 0));
    EXPECT_EQ(tb_probe_table(1, 0, 0), TB_UNKNOWN);
    remove_temp_dir(dir);
}

} // namespace
