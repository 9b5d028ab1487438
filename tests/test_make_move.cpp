#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "board/fen.h"
#include "board/move.h"
#include "board/movegen.h"
#include "board/tables.h"
#include "eval/eval.h"

namespace {

int sq(const char* name) {
    return make_square(name[0] - 'a', name[1] - '1');
}

constexpr const char* START_FEN = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -";

// The move word for coordinate text such as "e2e4" or "b7a8q", read off the board.
Move coordinate_move(const Position& pos, const char* text) {
    int from = sq(text), to = sq(text + 2);
    int piece = pos.board[from], captured = pos.board[to];
    if (piece_type(piece) == PAWN && !captured && to == current_ep(pos) && to != 0)
        captured = piece == WHITE_PAWN ? BLACK_PAWN : WHITE_PAWN;
    int promotion = 0;
    switch (text[4]) {
    case 'n':
        promotion = PROMOTE_KNIGHT;
        break;
    case 'b':
        promotion = PROMOTE_BISHOP;
        break;
    case 'r':
        promotion = PROMOTE_ROOK;
        break;
    case 'q':
        promotion = PROMOTE_QUEEN;
        break;
    }
    return make_move_word(from, to, piece, captured, promotion);
}

// The record as it matters: stack entries above the cursors are scratch and zeroed here.
const Position& comparable(const Position& pos, Position& copy) {
    std::memcpy(&copy, &pos, sizeof copy);
    for (int i = copy.key + 1; i < STACK_SIZE; i++)
        copy.key_stack[i] = 0;
    for (int i = copy.pawn_key + 1; i < STACK_SIZE; i++)
        copy.pawn_key_stack[i] = 0;
    for (int i = copy.castling + 1; i < STACK_SIZE; i++)
        copy.castling_stack[i] = 0;
    for (int i = copy.fifty + 1; i < STACK_SIZE; i++)
        copy.fifty_stack[i] = 0;
    for (int i = copy.ep_square + 1; i < STACK_SIZE; i++)
        copy.ep_stack[i] = 0;
    return copy;
}

bool same_record(const Position& a, const Position& b) {
    static Position ca, cb;
    return std::memcmp(&comparable(a, ca), &comparable(b, cb), sizeof(Position)) == 0;
}

class MakeMove : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        init_board_tables();
        reset_random();
        init_hash_keys();
    }
    static Position pos, before;
    static GameHistory game;
    void set(const char* fen) {
        testing::internal::CaptureStdout();
        bool ok = read_fen(pos, game, fen);
        testing::internal::GetCapturedStdout();
        ASSERT_TRUE(ok) << fen;
    }
    void play(const char* text) { make_move(pos, coordinate_move(pos, text)); }
    bool push(const char* text) { return push_game_move(pos, game, coordinate_move(pos, text)); }
};
Position MakeMove::pos;
Position MakeMove::before;
GameHistory MakeMove::game;

// Each move is made, compared with the expected position, checked against the from-scratch
// routines and taken back to the record it started from.
TEST_F(MakeMove, SpecialMovesAndBack) {
    struct Case {
        const char* fen;
        const char* move;
        const char* after;
    } cases[] = {
        // Castling, both sides and both wings.
        {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq -", "e1g1", "r3k2r/8/8/8/8/8/8/R4RK1 b kq - "},
        {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq -", "e1c1", "r3k2r/8/8/8/8/8/8/2KR3R b kq - "},
        {"r3k2r/8/8/8/8/8/8/R3K2R b KQkq -", "e8g8", "r4rk1/8/8/8/8/8/8/R3K2R w KQ - "},
        {"r3k2r/8/8/8/8/8/8/R3K2R b KQkq -", "e8c8", "2kr3r/8/8/8/8/8/8/R3K2R w KQ - "},
        // Any other king move loses both rights of its side, a rook move its own.
        {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq -", "e1e2", "r3k2r/8/8/8/8/8/4K3/R6R b kq - "},
        {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq -", "a1a5", "r3k2r/8/8/R7/8/8/8/4K2R b Kkq - "},
        {"r3k2r/8/8/8/8/8/8/R3K2R b KQkq -", "h8h5", "r3k3/8/8/7r/8/8/8/R3K2R w KQq - "},
        {"r3k2r/8/8/8/8/8/8/R3K2R b KQkq -", "a8b8", "1r2k2r/8/8/8/8/8/8/R3K2R w KQk - "},
        // Capturing a rook in its corner takes the right with it.
        {"r3k2r/8/8/8/8/8/8/B3K2R w Kkq -", "a1h8", "r3k2B/8/8/8/8/8/8/4K2R b Kq - "},
        {"r3k2r/8/8/8/8/8/8/R3K2R b KQkq -", "h8h1", "r3k3/8/8/8/8/8/8/R3K2r w Qq - "},
        {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq -", "a1a8", "R3k2r/8/8/8/8/8/8/4K2R b Kk - "},
        // Double steps set the square only with an enemy pawn beside the arrival square.
        {"4k3/8/8/8/8/8/4P3/4K3 w - -", "e2e4", "4k3/8/8/8/4P3/8/8/4K3 b - - "},
        {"4k3/8/8/8/3p4/8/4P3/4K3 w - -", "e2e4", "4k3/8/8/8/3pP3/8/8/4K3 b - e3 "},
        {"4k3/8/8/8/5p2/8/4P3/4K3 w - -", "e2e4", "4k3/8/8/8/4Pp2/8/8/4K3 b - e3 "},
        {"4k3/8/8/8/3P4/8/4P3/4K3 w - -", "e2e4", "4k3/8/8/8/3PP3/8/8/4K3 b - - "},
        {"4k3/8/8/8/7p/8/P7/4K3 w - -", "a2a4", "4k3/8/8/8/P6p/8/8/4K3 b - - "},
        {"4k3/3p4/8/4P3/8/8/8/4K3 b - -", "d7d5", "4k3/8/8/3pP3/8/8/8/4K3 w - d6 "},
        {"4k3/p7/8/8/7P/8/8/4K3 b - -", "a7a5", "4k3/8/8/p7/7P/8/8/4K3 w - - "},
        // En-passant captures take the pawn behind the destination.
        {"4k3/8/8/3pP3/8/8/8/4K3 w - d6", "e5d6", "4k3/8/3P4/8/8/8/8/4K3 b - - "},
        {"4k3/8/8/8/3Pp3/8/8/4K3 b - d3", "e4d3", "4k3/8/8/8/8/3p4/8/4K3 w - - "},
        {"4k3/8/8/8/pP6/8/8/4K3 b - b3", "a4b3", "4k3/8/8/8/8/1p6/8/4K3 w - - "},
        // A pawn standing on a1 (a text may put one there) is taken like any other piece: with
        // no en-passant square a capture on a1 is no en-passant capture.
        {"r3k3/8/8/8/8/8/8/P3K3 b - -", "a8a1", "4k3/8/8/8/8/8/8/r3K3 w - - "},
        {"4k3/8/8/8/8/8/1K6/p7 w - -", "b2a1", "4k3/8/8/8/8/8/8/K7 b - - "},
        // Promotions, with and without capture, to every piece.
        {"1r2k3/P7/8/8/8/8/8/4K3 w - -", "a7b8q", "1Q2k3/8/8/8/8/8/8/4K3 b - - "},
        {"1r2k3/P7/8/8/8/8/8/4K3 w - -", "a7a8n", "Nr2k3/8/8/8/8/8/8/4K3 b - - "},
        {"1r2k3/P7/8/8/8/8/8/4K3 w - -", "a7b8b", "1B2k3/8/8/8/8/8/8/4K3 b - - "},
        {"4k3/8/8/8/8/8/6p1/4K2R b K -", "g2h1r", "4k3/8/8/8/8/8/8/4K2r w - - "},
        {"4k3/8/8/8/8/8/1p6/R3K3 b Q -", "b2a1q", "4k3/8/8/8/8/8/8/q3K3 w - - "},
        {"4k3/8/8/8/8/8/1p6/R3K3 b Q -", "b2b1n", "4k3/8/8/8/8/8/8/Rn2K3 w Q - "},
        // Ordinary moves and captures clear an en-passant square left by the last move.
        {"4k3/8/8/3pP3/8/8/8/4K3 w - d6", "e1d2", "4k3/8/8/3pP3/8/8/3K4/8 b - - "},
        {"rnbqkbnr/ppp1pppp/8/3p4/4P3/8/PPPP1PPP/RNBQKBNR w KQkq -", "e4d5",
         "rnbqkbnr/ppp1pppp/8/3P4/8/8/PPPP1PPP/RNBQKBNR b KQkq - "},
    };
    for (const Case& c : cases) {
        set(c.fen);
        std::memcpy(&before, &pos, sizeof before);
        Move m = coordinate_move(pos, c.move);
        make_move(pos, m);
        EXPECT_STREQ(fen_text(pos), c.after) << c.fen << " " << c.move;
        EXPECT_TRUE(position_is_ok(pos)) << c.fen << " " << c.move;
        EXPECT_EQ(pos.key, before.key + 1);
        unmake_move(pos, m);
        EXPECT_TRUE(same_record(pos, before)) << c.fen << " " << c.move;
    }
}

TEST_F(MakeMove, CastlingChangesTheKeyByKingRookAndSideOnly) {
    set("r3k2r/8/8/8/8/8/8/R3K2R w KQkq -");
    uint64_t key = current_key(pos);
    make_move(pos, WHITE_SHORT_CASTLE);
    EXPECT_EQ(pos.board[F1], WHITE_ROOK);
    EXPECT_EQ(pos.board[H1], 0);
    EXPECT_EQ(pos.king_square[0], G1);
    EXPECT_EQ(current_castling(pos), BLACK_OO | BLACK_OOO);
    EXPECT_EQ(key ^ current_key(pos), piece_key_of(WHITE_KING, E1) ^ piece_key_of(WHITE_KING, G1) ^
                                          piece_key_of(WHITE_ROOK, H1) ^
                                          piece_key_of(WHITE_ROOK, F1) ^ side_key);
    EXPECT_EQ(current_pawn_key(pos), 0u);
    // The castling words are the king's two-square moves.
    set("r3k2r/8/8/8/8/8/8/R3K2R w KQkq -");
    EXPECT_EQ(coordinate_move(pos, "e1g1"), WHITE_SHORT_CASTLE);
    EXPECT_EQ(coordinate_move(pos, "e1c1"), WHITE_LONG_CASTLE);
    set("r3k2r/8/8/8/8/8/8/R3K2R b KQkq -");
    EXPECT_EQ(coordinate_move(pos, "e8g8"), BLACK_SHORT_CASTLE);
    EXPECT_EQ(coordinate_move(pos, "e8c8"), BLACK_LONG_CASTLE);
}

TEST_F(MakeMove, KeysAfterTheFirstMove) {
    set(START_FEN);
    play("e2e4");
    EXPECT_EQ(current_key(pos), 0x5faf46ba44f28634ULL);
    EXPECT_EQ(current_ep(pos), 0);
    EXPECT_EQ(current_pawn_key(pos), compute_pawn_key(pos));
    // With a black pawn beside the arrival square the key carries the crossed square.
    set("4k3/8/8/8/3p4/8/4P3/4K3 w - -");
    uint64_t key = current_key(pos);
    play("e2e4");
    EXPECT_EQ(key ^ current_key(pos), piece_key_of(WHITE_PAWN, E2) ^
                                          piece_key_of(WHITE_PAWN, sq("e4")) ^ ep_key[E3] ^
                                          side_key);
}

TEST_F(MakeMove, CapturesAndPromotionsKeepMaterialAndCounts) {
    set("1r2k3/P7/8/8/8/8/8/4K3 w - -");
    std::memcpy(&before, &pos, sizeof before);
    Move m = coordinate_move(pos, "a7b8q");
    EXPECT_EQ(move_captured(m), BLACK_ROOK);
    EXPECT_EQ(promotion_type(m), QUEEN);
    make_move(pos, m);
    EXPECT_EQ(pos.material[0], material_value[QUEEN]);
    EXPECT_EQ(pos.material[1], 0);
    EXPECT_EQ(pos.pawn_count[0], 0);
    EXPECT_EQ(pos.major_units[0], 2);
    EXPECT_EQ(pos.major_units[1], 0);
    EXPECT_EQ(pos.piece_units[0], 10);
    EXPECT_EQ(pos.piece_units[1], 0);
    EXPECT_EQ(pos.queens[0], square_bit[B8]);
    EXPECT_EQ(pos.pawns[0], 0u);
    EXPECT_EQ(current_pawn_key(pos), 0u);
    EXPECT_EQ(current_fifty(pos), 0);
    unmake_move(pos, m);
    EXPECT_TRUE(same_record(pos, before));
    EXPECT_EQ(pos.material[1], 500);
    EXPECT_EQ(pos.board[B8], BLACK_ROOK);
    EXPECT_EQ(pos.board[A7], WHITE_PAWN);
}

TEST_F(MakeMove, FiftyCounterCountsReversibleHalfMoves) {
    set("4k3/p7/8/8/8/8/8/RN2K3 w - -");
    struct Step {
        const char* move;
        int fifty;
    } steps[] = {{"b1c3", 1}, {"e8d8", 2}, {"c3b5", 3}, {"a7a6", 0},
                 {"a1a2", 1}, {"a6b5", 0}, {"a2a7", 1}};
    for (const Step& s : steps) {
        play(s.move);
        EXPECT_EQ(current_fifty(pos), s.fifty) << s.move;
    }
}

// A game with every kind of move, checked after each move and taken back to its start.
TEST_F(MakeMove, ScriptedGamesUnwindToTheStart) {
    struct Game {
        const char* fen;
        const char* moves[40];
    } games[] = {
        {START_FEN,
         {"e2e4", "g8f6", "e4e5", "d7d5", "e5d6", "e7d6", "g1f3", "f8e7", "f1c4", "e8g8",
          "e1g1", "b8c6", "d2d4", "b7b5", "c4b5", "c8a6", "b5c6", "a6f1", "g1f1", "a8b8",
          "b1c3", "b8b2", "c1b2", "h7h5", "a2a3", "h5h4", "g2g4", "h4g3", "h2g3", "e7a3",
          "b2a3", "d8e8", "d1d3", "e8e1", "f1e1", "f6e4", "c3e4", "f8e8", "a3d6", "c7d6"}},
        {"r3k2r/1P4P1/8/8/8/8/1p4p1/R3K2R w KQkq -",
         {"b7a8q", "g2h1n", "g7g8r", "b2a1b", "a8b8", "h8g8", "e1d2", "e8e7", "b8g8", "h1f2",
          "g8g5", "a1e5", "g5e5", "e7d7", "e5d5", "f2d1", "d2d1"}},
    };
    for (const Game& g : games) {
        set(g.fen);
        std::memcpy(&before, &pos, sizeof before);
        Move played[40];
        int n = 0;
        for (const char* text : g.moves) {
            if (!text)
                break;
            played[n] = coordinate_move(pos, text);
            make_move(pos, played[n++]);
            ASSERT_TRUE(position_is_ok(pos)) << g.fen << " after " << text;
        }
        EXPECT_EQ(pos.key, n);
        while (n > 0) {
            unmake_move(pos, played[--n]);
            ASSERT_TRUE(position_is_ok(pos)) << g.fen << " taking back " << g.moves[n];
        }
        EXPECT_TRUE(same_record(pos, before)) << g.fen;
    }
}

TEST_F(MakeMove, RepetitionsOfTheKnightDance) {
    set(START_FEN);
    const char* cycle[4] = {"g1f3", "g8f6", "f3g1", "f6g8"};
    // The start position occurs again after each cycle; the game is drawn at its fourth
    // occurrence only.
    const bool game_repetition[5] = {false, false, true, false, false};
    for (int round = 0; round < 5; round++) {
        for (int i = 0; i < 4; i++) {
            ASSERT_TRUE(push(cycle[i]));
            if (i < 3 && round == 0) {
                EXPECT_FALSE(is_draw_by_rule(pos)) << "ply " << i;
            }
        }
        EXPECT_TRUE(is_draw_by_rule(pos)) << "round " << round;
        EXPECT_EQ(is_game_repetition(pos), game_repetition[round]) << "round " << round;
    }
    // An irreversible move closes the window.
    ASSERT_TRUE(push("e2e4"));
    ASSERT_TRUE(push("e7e5"));
    EXPECT_FALSE(is_draw_by_rule(pos));
    EXPECT_FALSE(is_game_repetition(pos));
}

TEST_F(MakeMove, FiftyMoveRule) {
    int board[64] = {};
    board[E1] = WHITE_KING;
    board[E8] = BLACK_KING;
    board[A1] = WHITE_ROOK;
    for (int fifty : {99, 100, 120}) {
        setup_position(pos, board, WHITE_SIDE, 0, 0, fifty);
        EXPECT_EQ(is_draw_by_rule(pos), fifty >= 100) << fifty;
        EXPECT_FALSE(is_game_repetition(pos));
    }
    // A large counter from the set-up looks back only as far as the stacks go.
    setup_position(pos, board, WHITE_SIDE, 0, 0, 60);
    play("a1a2");
    play("e8d8");
    EXPECT_FALSE(is_draw_by_rule(pos));
    play("a2a1");
    play("d8e8");
    EXPECT_TRUE(is_draw_by_rule(pos));
    EXPECT_FALSE(is_game_repetition(pos));
}

TEST_F(MakeMove, GameMoveList) {
    set(START_FEN);
    std::memcpy(&before, &pos, sizeof before);
    EXPECT_EQ(pop_game_move(pos, game), 0u);
    EXPECT_TRUE(same_record(pos, before));

    ASSERT_TRUE(push("e2e4"));
    Move reply = coordinate_move(pos, "c7c5");
    ASSERT_TRUE(push("c7c5"));
    EXPECT_EQ(game.move_count, 2);
    EXPECT_EQ(game.moves[1], reply);
    Move last = game.moves[1];
    EXPECT_EQ(move_piece(last), BLACK_PAWN);
    EXPECT_EQ(pop_game_move(pos, game), last);
    EXPECT_EQ(pop_game_move(pos, game), coordinate_move(before, "e2e4"));
    EXPECT_EQ(game.move_count, 0);
    EXPECT_TRUE(same_record(pos, before));

    // With the side to move set by hand to the side that made the last move, that move is not
    // the other side's to take back.
    ASSERT_TRUE(push("e2e4"));
    pos.side_to_move = WHITE_SIDE;
    pos.key_stack[pos.key] = compute_key(pos);
    std::memcpy(&before, &pos, sizeof before);
    EXPECT_EQ(pop_game_move(pos, game), 0u);
    EXPECT_EQ(game.move_count, 1);
    EXPECT_TRUE(same_record(pos, before));

    // A game recorded before the position was set up again has nothing to take back.
    game.move_count = 0;
    set(START_FEN);
    ASSERT_TRUE(push("e2e4"));
    int board[64] = {};
    board[E1] = WHITE_KING;
    board[E8] = BLACK_KING;
    setup_position(pos, board, WHITE_SIDE, 0, 0, 0);
    std::memcpy(&before, &pos, sizeof before);
    EXPECT_EQ(pop_game_move(pos, game), 0u);
    EXPECT_TRUE(same_record(pos, before));
}

// A game longer than the stacks hold plays every move: the stacks keep only the entries the draw
// rules still read, and the position stays the one the moves describe.
TEST_F(MakeMove, LongGamesPlayEveryMoveAndKeepWhatTheDrawRulesRead) {
    set(START_FEN);
    const char* cycle[4] = {"g1f3", "g8f6", "f3g1", "f6g8"};
    // A reversible stretch of 2000 plies, twice what the stacks hold.
    for (int i = 0; i < 2000; i++) {
        ASSERT_TRUE(push(cycle[i % 4])) << i;
        // Room is left for one more move and a search to the deepest ply.
        ASSERT_LT(pos.key + MAX_PLY, STACK_SIZE) << i;
    }
    EXPECT_EQ(game_ply_count(game), 2000);
    EXPECT_EQ(current_fifty(pos), 2000);
    EXPECT_TRUE(is_draw_by_rule(pos));
    EXPECT_TRUE(position_is_ok(pos));
    EXPECT_STREQ(fen_text(pos), "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - ");

    // Go on up to just short of the end of the stacks, with White to move in the start position,
    // then a pawn move: the stacks are full a few plies later, with a short reversible window.
    int i = 0;
    while (
        !(pos.key >= STACK_SIZE - MAX_PLY - 8 && pos.key <= STACK_SIZE - MAX_PLY - 5 && i % 4 == 0))
        ASSERT_TRUE(push(cycle[i++ % 4]));
    ASSERT_TRUE(push("e2e4"));
    const int dropped_before = game.moves_dropped;
    const char* reply_cycle[4] = {"g8f6", "g1f3", "f6g8", "f3g1"};
    // The position after e2e4 stands there again after every 4 plies: the search's draw from the
    // second occurrence, the game's at the fourth only (three earlier ones), not at the fifth.
    const bool search_draw[4] = {true, true, true, true};
    const bool game_draw[4] = {false, false, true, false};
    for (int round = 0; round < 4; round++) {
        for (int k = 0; k < 4; k++)
            ASSERT_TRUE(push(reply_cycle[k]));
        EXPECT_EQ(is_draw_by_rule(pos), search_draw[round]) << round;
        EXPECT_EQ(is_game_repetition(pos), game_draw[round]) << round;
        EXPECT_EQ(current_fifty(pos), 4 * (round + 1));
    }
    EXPECT_GT(game.moves_dropped, dropped_before) << "the stacks were never full";
    EXPECT_TRUE(position_is_ok(pos));

    // "undo" goes back as far as the kept entries reach, the last pawn move, and no further.
    int popped = 0;
    while (pop_game_move(pos, game) != 0)
        popped++;
    EXPECT_EQ(popped, 16);
    EXPECT_TRUE(position_is_ok(pos));
    EXPECT_STREQ(fen_text(pos), "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq - ");
}

} // namespace

namespace {

// Random legal games from positions with every kind of move: each make and each take-back must
// leave the incremental fields equal to a fresh computation, and unwinding the whole game must
// give back the record it started from.
TEST_F(MakeMove, RandomLegalGamesKeepTheRecordConsistent) {
    const char* starts[] = {
        START_FEN,
        "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq -",
        "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - -",
        "r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq -",
        "rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R w KQ -",
        "rnbqkbnr/1pp1pppp/p7/3pP3/8/8/PPPP1PPP/RNBQKBNR w KQkq d6",
    };
    uint64_t state = 0x2545f4914f6cdd1dULL;
    auto next = [&state] {
        state ^= state >> 12;
        state ^= state << 25;
        state ^= state >> 27;
        return state * 0x2545f4914f6cdd1dULL;
    };
    static Move played[400];
    Move list[MAX_MOVES];
    int total = 0;
    for (int round = 0; round < 40; round++) {
        const char* fen = starts[round % 6];
        set(fen);
        std::memcpy(&before, &pos, sizeof before);
        int n = 0;
        while (n < 300) {
            int count = filter_legal(pos, list, gen_all(pos, list));
            if (count == 0)
                break;
            Move m = list[next() % count];
            uint64_t key = current_key(pos);
            make_move(pos, m);
            ASSERT_TRUE(position_is_ok(pos)) << fen << " ply " << n << " move " << std::hex << m;
            // Now and then take the move back and play it again.
            if (next() % 8 == 0) {
                unmake_move(pos, m);
                ASSERT_TRUE(position_is_ok(pos)) << fen << " ply " << n;
                ASSERT_EQ(current_key(pos), key);
                make_move(pos, m);
            }
            played[n++] = m;
        }
        total += n;
        while (n > 0)
            unmake_move(pos, played[--n]);
        EXPECT_TRUE(same_record(pos, before)) << fen;
    }
    EXPECT_GT(total, 4000);
}

} // namespace
