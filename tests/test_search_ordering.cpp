#include <algorithm>

#include "search/ordering.h"
#include "search/quiesce.h"
#include "test_search_support.h"

using OrderingTest = SearchTest;

// Every move the picker hands out at ply until it runs dry.
static std::vector<Move> picked_moves(Engine& engine, int ply) {
    std::vector<Move> moves;
    for (Move m = first_move(engine, ply); m; m = next_move(engine, ply)) {
        moves.push_back(m);
        if (moves.size() > 600)
            break; // a picker that never ends fails below instead of hanging
    }
    return moves;
}

static std::vector<Move> generated_moves(Position& pos) {
    Move list[MAX_MOVES];
    int n = gen_all(pos, list);
    return std::vector<Move>(list, list + n);
}

static int index_of(const std::vector<Move>& moves, Move m) {
    auto it = std::find(moves.begin(), moves.end(), m);
    return it == moves.end() ? -1 : int(it - moves.begin());
}

TEST(SortByKeys, HighestFirstAndFirstFoundLowestLast) {
    Move moves[] = {1, 2, 3, 4, 5};
    int32_t keys[] = {5, 1, 9, 1, 3};
    sort_by_keys(moves, keys, 5);
    // The two moves of key 1 end in the order the selection sort gives them: move 2 was found
    // first and goes to the very end.
    const Move expected[] = {3, 1, 5, 4, 2};
    for (int i = 0; i < 5; i++)
        EXPECT_EQ(moves[i], expected[i]) << "slot " << i;
}

// The order of equal keys decides which of two equally scored moves the search tries first, so it
// must be exactly the one of the plain selection sort that takes the first-found lowest key to
// the back of the unsorted part: checked on lists with runs of equal keys, the usual case for
// quiet moves without history, and with all keys distinct.
TEST(SortByKeys, EqualKeysKeepTheSelectionSortOrder) {
    auto selection_sort = [](std::vector<Move>& moves, std::vector<int32_t> keys) {
        for (int p = int(moves.size()) - 1; p > 0; p--) {
            int low = p;
            for (int i = 0; i < p; i++)
                if (keys[i] < keys[low])
                    low = i;
            std::swap(moves[low], moves[p]);
            std::swap(keys[low], keys[p]);
        }
    };
    uint32_t seed = 12345;
    auto next = [&seed] { return seed = seed * 1103515245u + 12345u, seed >> 16; };
    for (int list = 0; list < 3000; list++) {
        const int n = int(next() % 60);
        const uint32_t spread = list % 3 == 0 ? 2 : list % 3 == 1 ? 6 : 100000;
        std::vector<Move> moves(n), expected;
        std::vector<int32_t> keys(n);
        for (int i = 0; i < n; i++) {
            moves[i] = Move(i + 1);
            keys[i] = int32_t(next() % spread) - int32_t(spread / 2);
        }
        expected = moves;
        selection_sort(expected, keys);
        sort_by_keys(moves.data(), keys.data(), n);
        ASSERT_EQ(moves, expected) << "list " << list << " of " << n << " moves";
    }
}

TEST(SortByKeys, ShortListsStayAsTheyAre) {
    Move one[] = {7};
    int32_t key[] = {-4};
    sort_by_keys(one, key, 1);
    EXPECT_EQ(one[0], 7u);
    sort_by_keys(one, key, 0);
    EXPECT_EQ(one[0], 7u);
}

TEST_F(OrderingTest, ExchangeValues) {
    struct Case {
        const char* fen;
        const char* move;
        int value;
    } cases[] = {
        // queen takes a pawn that a pawn defends: no recursion, 100 - (1000 - 100)
        {"4k3/8/5p2/4p3/3Q4/8/8/4K3 w - - 0 1", "d4e5", -800},
        // pawn takes a knight that only a pawn defends: the recapture gains and is subtracted
        {"4k3/8/5p2/4n3/3P4/8/8/4K3 w - - 0 1", "d4e5", 200},
        {"4k3/8/8/3r4/8/4N3/8/4K3 w - - 0 1", "e3d5", 500},
        // the target holds a king (the bishop on f8 blocks, which the exchange does not test)
        {"4kb1R/8/8/8/8/8/8/4K3 w - - 0 1", "h8e8", MATE_SCORE},
        // en passant onto the empty square gains a pawn
        {"4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1", "e5d6", 100},
        // the rook behind the capturing rook joins in once the front one has gone
        {"3rk3/8/8/3p4/8/8/3R4/3RK3 w - - 0 1", "d2d5", 100},
        // a quiet move onto a square a pawn guards loses the difference
        {"4k3/8/8/8/4p3/8/8/4K1N1 w - - 0 1", "g1f3", -200},
        // only the king defends: it takes back
        {"8/8/8/3k4/3p4/8/8/3RK3 w - - 0 1", "d1d4", -400},
        // the king cannot take back on a square the other side still covers
        {"8/8/8/3k4/3p4/8/3R4/3RK3 w - - 0 1", "d2d4", 100},
        {"4k3/8/8/3q4/4P3/8/8/4K3 b - - 0 1", "d5e4", 100},
        {"4k3/8/8/3q4/4P3/5P2/8/4K3 b - - 0 1", "d5e4", -800},
        // the bishop behind the capturing pawn takes back the pawn that took: 300, not 200
        {"6k1/8/8/4p3/3n4/2P5/1B6/6K1 w - - 0 1", "c3d4", 300},
        // the queen behind the defending bishop joins in for the defence: -200, not 100
        {"6k1/1q6/2b5/3p4/5N2/8/8/3R2K1 w - - 0 1", "f4d5", -200},
        // an edited board without a black king: no king defends b2 from a1
        {"8/8/8/8/8/3N4/1n6/4K3 w - - 0 1", "d3b2", 300},
    };
    for (const Case& c : cases) {
        set_fen(c.fen);
        int from = square_of(c.move), to = square_of(c.move + 2);
        Position before = pos();
        EXPECT_EQ(static_exchange(pos(), from, to), c.value) << c.fen;
        EXPECT_TRUE(same_position(before, pos())) << "board not restored: " << c.fen;
    }
}

TEST_F(OrderingTest, LeastValuableAttacker) {
    struct Case {
        const char* fen;
        int square;
        int colour;
        int attacker;
    } cases[] = {
        {"4k3/8/8/3p4/2P1P3/8/8/3QK3 w - - 0 1", 35, WHITE_SIDE, 26}, // c4 before e4
        {"4k3/8/8/3p4/8/2N1N3/8/3QK3 w - - 0 1", 35, WHITE_SIDE, 18}, // knight c3
        {"4k3/8/8/3p4/8/1B6/8/3RK3 w - - 0 1", 35, WHITE_SIDE, 17},   // bishop before rook
        {"4k3/8/8/3p4/8/8/8/3RK2Q w - - 0 1", 35, WHITE_SIDE, 3},     // rook before queen
        {"4k3/8/8/3p4/3P4/8/8/3RK3 w - - 0 1", 35, WHITE_SIDE, 64},   // the rook is blocked
        {"8/8/8/3p4/4K3/8/8/k7 w - - 0 1", 35, WHITE_SIDE, 28},       // the king, next to it
        {"8/8/8/3p4/8/4K3/8/k7 w - - 0 1", 35, WHITE_SIDE, 64},       // the king, too far
        {"4k3/8/4p3/3P4/8/8/8/4K3 b - - 0 1", 35, BLACK_SIDE, 44},    // pawn e6
        {"3qk3/8/8/3P4/8/8/3r4/4K3 b - - 0 1", 35, BLACK_SIDE, 11},   // rook d2 before queen
        {"3qk3/8/8/3P4/8/8/8/4K3 b - - 0 1", 35, BLACK_SIDE, 59},     // queen d8
        {"8/8/8/8/8/3N4/1n6/4K3 w - - 0 1", 9, BLACK_SIDE, 64},       // no black king on a1
    };
    for (const Case& c : cases) {
        set_fen(c.fen);
        EXPECT_EQ(least_valuable_attacker(pos(), c.square, c.colour), c.attacker) << c.fen;
    }
}

// White: king g1, queen d1, rook f1, pawns b7 and e4; Black: king h8, knight d5 guarded by the
// pawn c6, pawn f7. Captures: b7b8q (970), e4d5 (+200), f1f7 (+100), d1d5 (-600); the three
// under-promotions score -1000, -2000, -3000.
static const char* PICKER_FEN = "7k/1P3p2/2p5/3n4/4P3/8/8/3Q1RK1 w - - 0 1";

TEST_F(OrderingTest, PickerStagesInOrderWithoutDuplicates) {
    set_fen(PICKER_FEN);
    const int ply = 2;
    stack().ply_in_check[ply] = 0;
    stack().move_stack_start[ply] = 100;
    stack().current_move[ply] = 0;
    stack().hash_move[ply] = move("d1d3");
    stack().killer1[ply] = move("f1f2");
    // A rook move word onto the pawn on f7 without the capture: its target is occupied.
    Move occupied_target = make_move_word(F1, 53, WHITE_ROOK);
    stack().killer2[ply] = occupied_target;
    engine->history_table.counts[WHITE_SIDE][move_from_to(move("g1h1"))] = 5000;
    engine->history_table.counts[WHITE_SIDE][move_from_to(move("d1a4"))] = 4000;

    std::vector<Move> picked = picked_moves(*engine, ply);
    std::vector<Move> all = generated_moves(pos());
    std::sort(all.begin(), all.end());
    all.erase(std::unique(all.begin(), all.end()), all.end());
    std::vector<Move> sorted = picked;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(sorted, all) << "every pseudo-legal move exactly once";
    EXPECT_EQ(index_of(picked, occupied_target), -1);

    const char* head[] = {"d1d3", "b7b8q", "e4d5", "f1f7", "f1f2", "g1h1", "d1a4"};
    for (int i = 0; i < 7; i++)
        EXPECT_EQ(picked[i], move(head[i])) << "slot " << i;
    const char* tail[] = {"d1d5", "b7b8r", "b7b8b", "b7b8n"};
    size_t n = picked.size();
    ASSERT_GT(n, 11u);
    for (int i = 0; i < 4; i++)
        EXPECT_EQ(picked[n - 4 + i], move(tail[i])) << "tail slot " << i;
    for (size_t i = 7; i < n - 4; i++)
        EXPECT_EQ(move_captured(picked[i]) | move_promotion(picked[i]), 0) << "slot " << i;
}

TEST_F(OrderingTest, CaptureHashMoveIsNotRepeated) {
    set_fen(PICKER_FEN);
    const int ply = 1;
    stack().ply_in_check[ply] = 0;
    stack().move_stack_start[ply] = 0;
    stack().current_move[ply] = 0;
    stack().hash_move[ply] = move("e4d5");
    std::vector<Move> picked = picked_moves(*engine, ply);
    ASSERT_GE(picked.size(), 3u);
    EXPECT_EQ(picked[0], move("e4d5"));
    EXPECT_EQ(picked[1], move("b7b8q"));
    EXPECT_EQ(picked[2], move("f1f7"));
    EXPECT_EQ(std::count(picked.begin(), picked.end(), move("e4d5")), 1);
}

TEST_F(OrderingTest, InvalidHashMoveAndKillersAreNotHandedOut) {
    set_fen(PICKER_FEN);
    const int ply = 1;
    stack().ply_in_check[ply] = 0;
    stack().move_stack_start[ply] = 0;
    stack().current_move[ply] = 0;
    // The queen cannot pass the knight on d5.
    Move blocked = make_move_word(D1, 51, WHITE_QUEEN);
    stack().hash_move[ply] = blocked;
    stack().killer1[ply] = blocked;
    stack().killer2[ply] = make_move_word(A1, A2, WHITE_ROOK); // no rook on a1
    std::vector<Move> picked = picked_moves(*engine, ply);
    EXPECT_EQ(index_of(picked, blocked), -1);
    EXPECT_EQ(index_of(picked, make_move_word(A1, A2, WHITE_ROOK)), -1);
    EXPECT_EQ(picked[0], move("b7b8q"));
    EXPECT_EQ(picked.size(), generated_moves(pos()).size());
}

TEST_F(OrderingTest, KillersOfTheOtherSideAreNotHandedOut) {
    // Below a null move the same ply has the other side to move, so a killer can be a move of
    // the side not to move whose piece still stands on its origin. Made, it would move a black
    // piece on White's turn.
    set_fen(PICKER_FEN);
    const int ply = 3;
    const Move black_moves[] = {make_move_word(square_of("d5"), E3, BLACK_KNIGHT),
                                make_move_word(H8, G8, BLACK_KING),
                                make_move_word(square_of("f7"), square_of("f6"), BLACK_PAWN)};
    for (Move killer : black_moves) {
        stack().ply_in_check[ply] = 0;
        stack().move_stack_start[ply] = 0;
        stack().current_move[ply] = 0;
        stack().hash_move[ply] = 0;
        stack().killer1[ply] = killer;
        stack().killer2[ply] = killer;
        std::vector<Move> picked = picked_moves(*engine, ply);
        EXPECT_EQ(index_of(picked, killer), -1) << move_text(killer, true);
        EXPECT_EQ(picked.size(), generated_moves(pos()).size()) << move_text(killer, true);
    }
}

TEST_F(OrderingTest, RecaptureComesFirstAmongEqualCaptures) {
    // The knight on d4 can take an unguarded pawn on b5 or on f5; both score 100.
    set_fen("7k/8/8/1p3p2/3N4/8/8/K7 w - - 0 1");
    const int ply = 1;
    struct Case {
        int previous_target;
        const char* first;
    } cases[] = {{33, "d4b5"}, {37, "d4f5"}};
    for (const Case& c : cases) {
        stack().ply_in_check[ply] = 0;
        stack().move_stack_start[ply] = 0;
        stack().hash_move[ply] = 0;
        stack().current_move[ply] =
            make_move_word(c.previous_target + 8, c.previous_target, BLACK_PAWN);
        EXPECT_EQ(first_move(*engine, ply), move(c.first)) << c.first;
    }
}

TEST_F(OrderingTest, SingleEvasionRaisesSingleReply) {
    // The knight on f2 checks the king on h1, whose only way out is g1.
    set_fen("k7/8/8/8/8/8/5nPP/7K w - - 0 1");
    const int ply = 1;
    stack().ply_in_check[ply] = 1;
    stack().move_stack_start[ply] = 0;
    stack().hash_move[ply] = move("g2g3");
    EXPECT_EQ(first_move(*engine, ply), move("h1g1"));
    EXPECT_EQ(engine->single_reply, 1);
    EXPECT_EQ(next_move(*engine, ply), 0u);
    EXPECT_EQ(engine->single_reply, 0);
}

TEST_F(OrderingTest, EvasionsComeAllAtOnceWithTheHashMoveFirst) {
    // The rook on e8 checks the king on e1: king steps, the bishop's block and the rook's capture.
    set_fen("k3r3/8/8/8/8/8/2B5/4K2R w K - 0 1");
    const int ply = 1;
    stack().ply_in_check[ply] = 1;
    stack().move_stack_start[ply] = 0;
    stack().hash_move[ply] = move("e1d2");
    std::vector<Move> picked = picked_moves(*engine, ply);
    Move list[MAX_MOVES];
    int n = gen_evasions(pos(), list);
    EXPECT_EQ(int(picked.size()), n);
    EXPECT_EQ(picked[0], move("e1d2"));
    EXPECT_EQ(index_of(picked, move("e1g1")), -1) << "no castling out of check";
    EXPECT_EQ(engine->single_reply, 0);
}

TEST_F(OrderingTest, FullMoveStackHandsOutOnlyWhatFits) {
    set_fen(PICKER_FEN);
    const int ply = 3;
    for (int room : {0, 3, 20}) {
        stack().ply_in_check[ply] = 0;
        stack().move_stack_start[ply] = MOVE_STACK_SIZE - room;
        stack().hash_move[ply] = 0;
        stack().killer1[ply] = stack().killer2[ply] = 0;
        std::vector<Move> picked = picked_moves(*engine, ply);
        EXPECT_LE(int(picked.size()), room) << "room " << room;
        EXPECT_LE(stack().move_stack_start[ply + 1], MOVE_STACK_SIZE);
        std::vector<Move> all = generated_moves(pos());
        for (Move m : picked)
            EXPECT_NE(index_of(all, m), -1);
    }
}

TEST_F(OrderingTest, CrowdedBoardIsPickedWithinTheKeyArray) {
    // 27 queens: far more quiet moves in one generation than any game position has.
    set_fen("QQQQQQQk/Q6Q/Q6Q/Q6Q/Q6Q/Q1Q4Q/Q6Q/KQQQQQQQ w - - 0 1");
    const int ply = 1;
    stack().ply_in_check[ply] = 0;
    stack().move_stack_start[ply] = 0;
    stack().hash_move[ply] = 0;
    for (int side = 0; side < 2; side++)
        for (int i = 0; i < 4096; i++)
            engine->history_table.counts[side][i] = 4096 * side + i + 1;
    std::vector<Move> picked = picked_moves(*engine, ply);
    std::vector<Move> all = generated_moves(pos());
    ASSERT_GT(all.size(), 256u);
    std::sort(picked.begin(), picked.end());
    std::sort(all.begin(), all.end());
    EXPECT_EQ(picked, all);
    // The keys of that generation stayed in their own array.
    for (int side = 0; side < 2; side++)
        for (int i = 0; i < 4096; i++)
            ASSERT_EQ(engine->history_table.counts[side][i], 4096 * side + i + 1)
                << side << " " << i;
}

TEST_F(OrderingTest, RememberGoodMoveKeepsQuietMovesOnly) {
    set_fen(PICKER_FEN);
    const int ply = 4;
    Move quiet1 = move("g1h1"), quiet2 = move("f1f2");
    stack().ply_in_check[ply] = 0;
    remember_good_move(*engine, quiet1, ply, 24);
    remember_good_move(*engine, quiet2, ply, 12);
    remember_good_move(*engine, quiet2, ply, 12); // already the first killer: no shift
    EXPECT_EQ(stack().killer1[ply], quiet2);
    EXPECT_EQ(stack().killer2[ply], quiet1);
    const int32_t* history = engine->history_table.counts[WHITE_SIDE];
    EXPECT_EQ(history[move_from_to(quiet1)], 24 * 24);
    EXPECT_EQ(history[move_from_to(quiet2)], 2 * 144);

    Move capture = move("e4d5"), promotion = move("b7b8q");
    remember_good_move(*engine, capture, ply, 24);
    remember_good_move(*engine, promotion, ply, 24);
    stack().ply_in_check[ply] = 1;
    remember_good_move(*engine, move("d1d3"), ply, 24);
    EXPECT_EQ(stack().killer1[ply], quiet2);
    EXPECT_EQ(stack().killer2[ply], quiet1);
    EXPECT_EQ(history[move_from_to(capture)], 0);
    EXPECT_EQ(history[move_from_to(promotion)], 0);
    EXPECT_EQ(history[move_from_to(move("d1d3"))], 0);
}

TEST_F(OrderingTest, HistoryFadesBetweenSearchesAndClearsForANewGame) {
    stack().killer1[7] = 123;
    stack().killer2[0] = 456;
    engine->history_table.counts[WHITE_SIDE][100] = 1000;
    engine->history_table.counts[BLACK_SIDE][4095] = 255;
    engine->history_table.counts[BLACK_SIDE][0] = 70000;
    age_move_ordering(*engine);
    EXPECT_EQ(stack().killer1[7], 0u);
    EXPECT_EQ(stack().killer2[0], 0u);
    EXPECT_EQ(engine->history_table.counts[WHITE_SIDE][100], 3);
    EXPECT_EQ(engine->history_table.counts[BLACK_SIDE][4095], 0);
    EXPECT_EQ(engine->history_table.counts[BLACK_SIDE][0], 273);
    stack().killer1[3] = 9;
    clear_move_ordering(*engine);
    EXPECT_EQ(stack().killer1[3], 0u);
    EXPECT_EQ(engine->history_table.counts[BLACK_SIDE][0], 0);
}

TEST_F(OrderingTest, LegalMoves) {
    struct Case {
        const char* fen;
        const char* move;
        bool legal;
    } cases[] = {
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", "e2e4", true},
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", "g1f3", true},
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", "e2e5", false},
        // the bishop on d2 is pinned against the king on e1 by the bishop on a5
        {"4k3/8/8/b7/8/8/3B4/4K3 w - - 0 1", "d2e3", false},
        {"4k3/8/8/b7/8/8/3B4/4K3 w - - 0 1", "d2c3", true},
        // in check from the rook on e8: only evasions are legal
        {"k3r3/8/8/8/8/8/2B5/4K2R w K - 0 1", "h1h2", false},
        {"k3r3/8/8/8/8/8/2B5/4K2R w K - 0 1", "c2e4", true},
        {"k3r3/8/8/8/8/8/2B5/4K2R w K - 0 1", "e1f2", true},
        {"k3r3/8/8/8/8/8/2B5/4K2R w K - 0 1", "e1g1", false},
    };
    for (const Case& c : cases) {
        set_fen(c.fen);
        Move m = read_move(pos(), c.move);
        EXPECT_EQ(is_legal_move(*engine, m), c.legal) << c.fen << " " << c.move;
    }
    EXPECT_FALSE(is_legal_move(*engine, 0));
}
