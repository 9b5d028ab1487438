#include <cstdlib>
#include <cstring>
#include <vector>

#include "driver/options.h"
#include "search/multipv.h"
#include "search/ordering.h"
#include "search/root.h"
#include "test_search_support.h"

using RootTest = SearchTest;

static const char* KIWIPETE =
    "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1";

static Move find_move(const Engine& engine, Move m, int& index) {
    for (index = 0; index < engine.root_move_count; index++)
        if (engine.root_moves[index].move == m)
            return m;
    index = -1;
    return 0;
}

// The root moves and the analysis lines go through one sort; the next iteration searches in its
// order, so ties must come out exactly as this selection sort leaves them, not as a stable sort
// would (the second case: the first-found lowest goes last).
TEST(RootSort, HighestFirstAndTiesAsTheSelectionSortLeavesThem) {
    struct Case {
        std::vector<int> scores;
        std::vector<int> order; // original indices after the sort
    } cases[] = {
        {{}, {}},
        {{7}, {0}},
        {{1, 2, 1, 3}, {3, 1, 2, 0}},
        {{5, 3, 5, 3, 1, 3}, {0, 2, 1, 3, 5, 4}},
        {{-40, 0, 90, -40, 0}, {2, 1, 4, 3, 0}},
        {{2, 2, 2}, {0, 1, 2}},
    };
    for (const Case& c : cases) {
        const int n = int(c.scores.size());
        RootMove moves[8];
        AnalysisLine lines[8];
        for (int i = 0; i < n; i++) {
            moves[i] = RootMove{Move(i + 1), 0, c.scores[i]};
            lines[i] = AnalysisLine{};
            lines[i].move = Move(i + 1);
            lines[i].score = c.scores[i];
        }
        sort_by_score(moves, n);
        sort_by_score(lines, n);
        std::vector<int> move_order, line_order;
        for (int i = 0; i < n; i++) {
            move_order.push_back(int(moves[i].move) - 1);
            line_order.push_back(int(lines[i].move) - 1);
        }
        EXPECT_EQ(move_order, c.order);
        EXPECT_EQ(line_order, c.order);
    }
}

// The ordinary root and the multi-line analysis extend a root move by the same rule.
TEST_F(RootTest, RootMovesAreExtendedAPlyForACheckOrAPawnOnItsSeventh) {
    struct Case {
        const char* fen;
        const char* move;
        int ext, flags;
    } cases[] = {
        {"4k3/8/8/8/8/8/4P3/4K2R w - - 0 1", "e2e4", 0, 0},
        {"4k3/8/8/8/8/8/4P3/4K2R w - - 0 1", "h1h8", ONE_PLY, EXTEND_CHECK},
        {"4k3/8/8/8/8/8/4P3/4K2R w - - 0 1", "h1h7", 0, 0},
        {"4k3/8/1P6/8/8/8/8/4K3 w - - 0 1", "b6b7", ONE_PLY, EXTEND_PAWN_SEVENTH},
        {"4k3/8/2P5/8/8/8/8/4K3 w - - 0 1", "c6c7", ONE_PLY, EXTEND_PAWN_SEVENTH},
        {"4k3/8/5P2/8/8/8/8/4K3 w - - 0 1", "f6f7", ONE_PLY, EXTEND_CHECK | EXTEND_PAWN_SEVENTH},
        {"4k3/8/8/8/8/6p1/8/K7 b - - 0 1", "g3g2", ONE_PLY, EXTEND_PAWN_SEVENTH},
        {"4k3/8/8/8/8/1p6/8/K7 b - - 0 1", "b3b2", ONE_PLY, EXTEND_CHECK | EXTEND_PAWN_SEVENTH},
        {"4k3/8/8/8/8/8/1p6/7K b - - 0 1", "b2b1q", ONE_PLY, EXTEND_CHECK},
        {"4k3/8/8/8/8/6r1/8/K7 b - - 0 1", "g3g2", 0, 0},
    };
    for (const Case& c : cases) {
        set_fen(c.fen);
        const Move m = move(c.move);
        const int side = pos().side_to_move;
        make_move(pos(), m);
        int flags = -1;
        EXPECT_EQ(root_extension(m, in_check(pos(), side ^ 1), flags), c.ext)
            << c.fen << " " << c.move;
        EXPECT_EQ(flags, c.flags) << c.fen << " " << c.move;
        unmake_move(pos(), m);
    }
}

TEST_F(RootTest, ThinkLeavesThePositionAndKeysAsTheyWere) {
    set_fen(KIWIPETE);
    limits.depth = 5 * ONE_PLY;
    Position before = pos();
    const SearchResult result = think(*engine, limits);
    EXPECT_TRUE(same_position(before, pos()));
    EXPECT_TRUE(position_is_ok(pos()));
    EXPECT_EQ(current_key(pos()), compute_key(pos()));
    ASSERT_GT(stack().pv_length[0], 1);
    EXPECT_EQ(engine->best_move, stack().pv_table[0][0]);
    EXPECT_EQ(result.ponder_move, stack().pv_table[0][1]);
    EXPECT_EQ(result.best_move, engine->best_move);
    EXPECT_EQ(result.score, engine->root_score);
    EXPECT_EQ(result.nodes, engine->searcher.node_count);
    EXPECT_TRUE(is_legal_move(*engine, engine->best_move));
}

TEST_F(RootTest, MatesAreFoundWithTheirExactScore) {
    struct Case {
        const char* fen;
        const char* best;
        int score;
    } cases[] = {
        {"6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1", "a1a8", MATE_SCORE - 1},
        {"1k6/8/2K5/8/8/8/8/7R w - - 0 1", "h1a1", MATE_SCORE - 3},
        {"r2qkb1r/pp2nppp/3p4/2pNN1B1/2BnP3/3P4/PPP2PPP/R2bK2R w KQkq - 1 1", "d5f6",
         MATE_SCORE - 3},
        {"r1b1kb1r/pppp1ppp/5q2/4n3/3KP3/2N3PN/PPP4P/R1BQ1B1R b kq - 0 1", "f8c5", MATE_SCORE - 5},
        // Black's only move walks into the mate.
        {"k7/8/1K6/8/8/8/8/7R b - - 0 1", "a8b8", -(MATE_SCORE - 2)},
    };
    for (const Case& c : cases) {
        set_fen(c.fen);
        clear_hash();
        clear_move_ordering(*engine);
        limits.depth = 10 * ONE_PLY;
        think(*engine, limits);
        EXPECT_EQ(engine->root_score, c.score) << c.fen;
        EXPECT_EQ(engine->best_move, move(c.best)) << c.fen;
        // The mate ends the search long before the depth limit.
        EXPECT_LT(engine->searcher.iteration_depth, 10 * ONE_PLY) << c.fen;
    }
}

TEST_F(RootTest, OneLegalMoveStopsAfterThreePlies) {
    // The knight on f2 checks; the king's only way out is g1.
    set_fen("k7/8/8/8/8/8/5nPP/7K w - - 0 1");
    think(*engine, limits);
    EXPECT_EQ(engine->best_move, move("h1g1"));
    EXPECT_EQ(engine->root_move_count, 1);
    // The iteration of three plies was the last one.
    EXPECT_EQ(engine->searcher.iteration_depth, 4 * ONE_PLY);

    limits.ponder = true;
    limits.depth = 5 * ONE_PLY;
    think(*engine, limits);
    EXPECT_EQ(engine->searcher.iteration_depth, 6 * ONE_PLY)
        << "pondering goes on to the depth limit";
}

// A record in test-suite mode (the runner's own) skips the early stop rules and calls its own
// solution check; the game's record beside it keeps its stop rules and is never checked.
TEST_F(RootTest, TestSuiteModeBelongsToItsRecord) {
    static int iteration_ends;
    iteration_ends = 0;
    Engine* suite = create_engine_record();
    allocate_pawn_cache(suite->eval.pawn_cache, 1 << 20);
    suite->test_suite_mode = 1;
    suite->searcher.poll_countdown = INT_MAX; // each record polls on its own count
    suite->solution_check = [](Engine&, int iteration_end) { iteration_ends += iteration_end; };
    const char* fen = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";
    ASSERT_TRUE(read_fen(suite->pos, *suite->history, fen));
    set_fen(fen);
    // No time allotted and a score that did not drop: the game's search ends after an iteration.
    limits.depth = 3 * ONE_PLY;
    limits.time_allotted = 0;
    limits.previous_score = -10000;

    think(*suite, limits);
    EXPECT_EQ(suite->searcher.iteration_depth, 4 * ONE_PLY)
        << "no stop rule: on to the depth limit";
    EXPECT_EQ(iteration_ends, 3);

    clear_hash();
    limits.previous_score = -10000;
    think(*engine, limits);
    EXPECT_EQ(engine->searcher.iteration_depth, 2 * ONE_PLY)
        << "the game's record keeps its stop rules";
    EXPECT_EQ(iteration_ends, 3) << "the game's record calls no solution check";
    EXPECT_EQ(engine->test_suite_mode, 0);
    free_engine_record(suite);
}

TEST_F(RootTest, SearchmovesRestrictTheRootMoves) {
    set_fen("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1");
    limits.searchmoves[0] = move("a2a3");
    limits.searchmoves[1] = move("h2h4");
    limits.searchmoves[2] = 0;
    limits.depth = 3 * ONE_PLY;
    think(*engine, limits);
    EXPECT_EQ(engine->root_move_count, 2);
    int index;
    EXPECT_TRUE(find_move(*engine, move("a2a3"), index));
    EXPECT_TRUE(find_move(*engine, move("h2h4"), index));
    EXPECT_TRUE(engine->best_move == move("a2a3") || engine->best_move == move("h2h4"));
}

TEST_F(RootTest, FirstIterationsScoreAndSortEveryRootMove) {
    set_fen(KIWIPETE);
    limits.depth = 2 * ONE_PLY;
    think(*engine, limits);
    ASSERT_EQ(engine->root_move_count, 48);
    for (int i = 1; i < engine->root_move_count; i++)
        EXPECT_GE(engine->root_moves[i - 1].score, engine->root_moves[i].score) << "slot " << i;
    EXPECT_EQ(engine->root_moves[0].move, engine->best_move);
    EXPECT_EQ(engine->root_moves[0].score, engine->root_score);
}

TEST_F(RootTest, RandomRangeChangesScoresByAtMostHalfTheRange) {
    set_fen(KIWIPETE);
    limits.depth = ONE_PLY;
    // The noisy search sorts the moves in another order: compare them move by move.
    search.random_range = 0;
    clear_hash();
    clear_pawn_cache(engine->eval.pawn_cache);
    clear_move_ordering(*engine);
    think(*engine, limits);
    RootMove exact[MAX_ROOT_MOVES];
    memcpy(exact, engine->root_moves, sizeof exact);
    clear_hash();
    clear_pawn_cache(engine->eval.pawn_cache);
    clear_move_ordering(*engine);
    search.random_range = 30;
    think(*engine, limits);
    int changed = 0;
    for (int i = 0; i < 48; i++) {
        int index;
        ASSERT_TRUE(find_move(*engine, exact[i].move, index));
        int noise = engine->root_moves[index].score - exact[i].score;
        EXPECT_GE(noise, -15);
        EXPECT_LE(noise, 14);
        changed += noise != 0;
    }
    EXPECT_GT(changed, 0);
}

// Black's queen on d5 hangs to the pawn on e4; every other white move loses.
static const char* HANGING_QUEEN = "4k3/8/8/3q4/4P3/8/8/N3K3 w - - 0 1";

TEST_F(RootTest, FailHighMovesTheMoveToTheFront) {
    set_fen(HANGING_QUEEN);
    prepare_node_search(ONE_PLY);
    root_search(*engine, ONE_PLY + ROOT_DEPTH_BONUS, 0, -MATE_SCORE, MATE_SCORE);
    ASSERT_GE(engine->root_move_count, 6);
    Move capture = move("e4d5");
    int index;
    ASSERT_TRUE(find_move(*engine, capture, index));
    // Put the capture fifth, behind four other moves.
    RootMove chosen = engine->root_moves[index];
    memmove(engine->root_moves + index, engine->root_moves + index + 1,
            (engine->root_move_count - index - 1) * sizeof(RootMove));
    memmove(engine->root_moves + 5, engine->root_moves + 4,
            (engine->root_move_count - 5) * sizeof(RootMove));
    engine->root_moves[4] = chosen;
    Move first_four[4];
    for (int i = 0; i < engine->root_move_count; i++) {
        engine->root_moves[i].flags = 0;
        if (i < 4)
            first_four[i] = engine->root_moves[i].move;
    }

    engine->searcher.iteration_depth = 2 * ONE_PLY;
    int v = root_search(*engine, 2 * ONE_PLY + ROOT_DEPTH_BONUS, 0, -MATE_SCORE, 500);
    EXPECT_GE(v, 500);
    EXPECT_EQ(engine->root_moves[0].move, capture);
    for (int i = 0; i < 4; i++) {
        EXPECT_EQ(engine->root_moves[i + 1].move, first_four[i]) << "slot " << i + 1;
        EXPECT_TRUE(engine->root_moves[i + 1].flags & ROOT_SEARCHED);
    }
    EXPECT_FALSE(engine->root_moves[5].flags & ROOT_SEARCHED);
    EXPECT_EQ(engine->searcher.extend_time, 1);
    EXPECT_EQ(stack().pv_table[0][0], capture);
}

TEST_F(RootTest, FailLowOfTheFirstMoveReturnsAtOnce) {
    set_fen(HANGING_QUEEN);
    prepare_node_search(ONE_PLY);
    root_search(*engine, ONE_PLY + ROOT_DEPTH_BONUS, 0, -MATE_SCORE, MATE_SCORE);
    ASSERT_EQ(engine->root_moves[0].move, move("e4d5"));
    for (int i = 0; i < engine->root_move_count; i++)
        engine->root_moves[i].flags = 0;
    engine->searcher.iteration_depth = 3 * ONE_PLY;
    engine->searcher.extend_time = 0;
    int v = root_search(*engine, 3 * ONE_PLY + ROOT_DEPTH_BONUS, 0, 2000, 2100);
    EXPECT_LE(v, 2000);
    EXPECT_EQ(engine->searcher.extend_time, 1);
    EXPECT_TRUE(engine->root_moves[0].flags & ROOT_SEARCHED);
    for (int i = 1; i < engine->root_move_count; i++)
        EXPECT_FALSE(engine->root_moves[i].flags & ROOT_SEARCHED) << "slot " << i;
}

TEST_F(RootTest, RootWithoutMovesScoresMateOrStalemate) {
    struct Case {
        const char* fen;
        int score;
    } cases[] = {
        {"R5k1/5ppp/8/8/8/8/8/6K1 b - - 0 1", -MATE_SCORE},
        {"k7/8/1Q6/8/8/8/8/7K b - - 0 1", 0},
    };
    for (const Case& c : cases) {
        set_fen(c.fen);
        engine->history->draw_score = 30;
        prepare_node_search(ONE_PLY);
        EXPECT_EQ(root_search(*engine, ONE_PLY + ROOT_DEPTH_BONUS, 0, -MATE_SCORE, MATE_SCORE),
                  c.score)
            << c.fen;
        EXPECT_EQ(engine->root_move_count, 0);
        EXPECT_EQ(stack().pv_length[0], 0);
    }
}

TEST_F(RootTest, ThePvBecomesTheHashMoveOfEveryPosition) {
    set_fen(KIWIPETE);
    limits.depth = 4 * ONE_PLY;
    think(*engine, limits);
    int length = stack().pv_length[0];
    ASSERT_GT(length, 2);
    Move line[MAX_PLY + 1];
    for (int i = 0; i < length; i++)
        line[i] = stack().pv_table[0][i];
    for (int i = 0; i < length; i++) {
        int alpha = 0;
        probe_hash(*engine, 0, i, alpha, 0);
        EXPECT_EQ(stack().hash_move[i], line[i]) << "ply " << i;
        make_move(pos(), line[i]);
    }
    for (int i = length - 1; i >= 0; i--)
        unmake_move(pos(), line[i]);
}

TEST_F(RootTest, DrawScoresFollowTheRootSide) {
    set_fen("4k3/8/8/8/8/8/4P3/4K3 b - - 0 1");
    engine->history->draw_score = -35;
    prepare_search(*engine, limits);
    EXPECT_EQ(engine->searcher.side_draw_score[BLACK_SIDE], -35);
    EXPECT_EQ(engine->searcher.side_draw_score[WHITE_SIDE], 35);
}

TEST_F(RootTest, SearchStoppedBeforeItsFirstMoveStillAnswers) {
    // The capture Rxa8 comes first and gives check, so its reply is an alpha-beta node, whose
    // first poll finds the time spent.
    set_fen("nk6/8/8/8/8/8/8/R5K1 w - - 0 1");
    ASSERT_TRUE(freopen("/dev/null", "r", stdin));
    engine->searcher.poll_countdown = 0;
    limits.time_allotted = 0;
    limits.time_max = 0;
    const SearchResult result = think(*engine, limits);
    EXPECT_TRUE(search.stop_search);
    EXPECT_EQ(engine->searcher.iteration_depth, 2 * ONE_PLY) << "stopped in the first iteration";
    EXPECT_EQ(engine->best_move, move("a1a8"));
    EXPECT_EQ(stack().pv_length[0], 1);
    EXPECT_EQ(result.ponder_move, 0u);
}

TEST_F(RootTest, EndOfIterationStopRule) {
    // With no time allotted, an iteration ends the search unless the score has dropped against
    // the previous search, a fixed move time is set, or the engine ponders or analyses.
    struct Case {
        int previous_score;
        uint32_t fixed_move_time;
        int pondering;
        int analyse_mode;
        int last_iteration; // plies
    } cases[] = {
        {-10000, 0, 0, 0, 1}, {10000, 0, 0, 0, 3},  {-10000, 100, 0, 0, 3},
        {-10000, 0, 1, 0, 3}, {-10000, 0, 0, 1, 3},
    };
    for (const Case& c : cases) {
        set_fen("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1");
        clear_hash();
        limits.depth = 3 * ONE_PLY;
        limits.time_allotted = 0;
        limits.previous_score = c.previous_score;
        limits.move_time = c.fixed_move_time;
        limits.ponder = c.pondering;
        limits.infinite = c.analyse_mode;
        think(*engine, limits);
        EXPECT_EQ(engine->searcher.iteration_depth, (c.last_iteration + 1) * ONE_PLY)
            << "previous " << c.previous_score << " fixed " << c.fixed_move_time << " pondering "
            << c.pondering << " analysing " << c.analyse_mode;
    }
}

TEST_F(RootTest, DepthLimitBelowOnePlyStillSearchesTheFirstIteration) {
    // "go depth 0", "-m 0" or a negative depth leave a limit under one ply; the answer must be a
    // move of this position, not whatever the previous search left behind. The multi-line
    // analysis runs its iterations by the same rule.
    for (int lines : {1, 3})
        for (int max_depth : {0, -ONE_PLY, ONE_PLY / 2}) {
            options.multipv = lines;
            set_fen(KIWIPETE);
            limits.depth = 2 * ONE_PLY;
            think(*engine, limits);
            set_fen("k7/8/8/8/8/8/5nPP/7K w - - 0 1");
            limits.depth = max_depth;
            think(*engine, limits);
            EXPECT_EQ(engine->root_move_count, 1) << "limit " << max_depth << " lines " << lines;
            EXPECT_EQ(engine->best_move, move("h1g1"))
                << "limit " << max_depth << " lines " << lines;
            EXPECT_EQ(engine->searcher.iteration_depth, 2 * ONE_PLY)
                << "limit " << max_depth << " lines " << lines;
        }
}

TEST_F(RootTest, SearchesAlongRandomGamesKeepTheBoardSound) {
    // Positions from random games, with promotions, castling and en passant on the way, each
    // searched a few plies deep: null moves, killers of other positions and hash moves all get
    // their chance to hand the search a move it cannot play. The checked build verifies the
    // board after every make and take-back.
    const char* starts[] = {
        "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
        KIWIPETE,
        "8/2PPPP2/8/2k2K2/8/8/2pppp2/8 w - - 0 1",
        "n1n5/PPPk4/8/8/8/8/4Kppp/5N1N b - - 0 1",
    };
    reset_random();
    for (int game = 0; game < 8; game++) {
        set_fen(starts[game % 4]);
        clear_hash();
        clear_move_ordering(*engine);
        for (int ply = 0; ply < 100; ply++) {
            Move list[MAX_MOVES];
            int n = gen_all(pos(), list);
            std::vector<Move> legal;
            for (int i = 0; i < n; i++)
                if (is_legal_move(*engine, list[i]))
                    legal.push_back(list[i]);
            if (legal.empty() || is_draw_by_rule(pos()))
                break;
            if (random32() % 5 == 0) {
                Position before = pos();
                limits.depth = int(2 + random32() % 3) * ONE_PLY;
                search.random_range = random32() % 3 == 0 ? 30 : 0;
                think(*engine, limits);
                ASSERT_TRUE(same_position(before, pos())) << fen_text(pos());
                ASSERT_TRUE(is_legal_move(*engine, engine->best_move)) << fen_text(pos());
            }
            ASSERT_TRUE(push_game_move(pos(), *engine->history, legal[random32() % legal.size()]));
        }
    }
}

namespace {

// Each searcher writes its own record: a search on a second engine record leaves the first
// record's counters, iteration, analysis lines, evaluation settings and pawn cache as its own
// search left them.
TEST_F(RootTest, ASecondSearcherLeavesTheFirstOnesStateAlone) {
    Engine* other = create_engine_record();
    allocate_pawn_cache(other->eval.pawn_cache, 1 << 20);
    other->searcher.poll_countdown = INT_MAX;
    // Black to move: the other search has the other root side.
    ASSERT_TRUE(read_fen(other->pos, *other->history,
                         "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R b KQkq -"));
    set_fen("r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq - 2 3");
    limits.depth = 3 * ONE_PLY;
    const SearchResult first = analyse_multipv(*engine, limits, 2);
    const SearcherState before = engine->searcher;
    const Evaluator eval_before = engine->eval;
    const PawnHashTable& cache = engine->eval.pawn_cache;
    const std::vector<PawnHashEntry> cache_before(cache.entries, cache.entries + cache.size);
    int count_before = 0;
    const AnalysisLine first_line = analysis_lines(*engine, count_before)[0];

    limits.depth = 4 * ONE_PLY;
    const SearchResult second = think(*other, limits);
    EXPECT_NE(second.nodes, first.nodes);
    EXPECT_EQ(other->searcher.node_count, second.nodes);
    EXPECT_EQ(engine->searcher.node_count, before.node_count);
    EXPECT_EQ(engine->searcher.node_count, first.nodes);
    EXPECT_EQ(engine->searcher.iteration_depth, before.iteration_depth);
    EXPECT_EQ(engine->searcher.selective_depth, before.selective_depth);
    EXPECT_EQ(engine->searcher.current_root_index, before.current_root_index);
    EXPECT_EQ(engine->eval.lazy_margin, eval_before.lazy_margin);
    EXPECT_EQ(engine->eval.root_side, WHITE_SIDE);
    EXPECT_EQ(other->eval.root_side, BLACK_SIDE);
    EXPECT_TRUE(other->eval.pawn_cache.written);
    EXPECT_EQ(memcmp(cache_before.data(), cache.entries, cache.size * sizeof(PawnHashEntry)), 0)
        << "the other search filled a pawn cache of its own";
    int count = 0;
    const AnalysisLine* lines = analysis_lines(*engine, count);
    EXPECT_EQ(count, count_before);
    EXPECT_EQ(lines[0].move, first_line.move);
    EXPECT_EQ(lines[0].score, first_line.score);
    int other_count = -1;
    analysis_lines(*other, other_count);
    EXPECT_EQ(other_count, 0) << "the ordinary search keeps no analysis lines";
    free_engine_record(other);
}

} // namespace
