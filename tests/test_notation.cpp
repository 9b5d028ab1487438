/*
 * Checks the conversion between chess moves and their text in both directions. read_move turns
 * algebraic or coordinate text into a move word, while move_text and move_to_san write such a word
 * out again. One test sends the legal moves of many random game positions through both directions,
 * and the others compare fixed positions with an expected word or text. The reader refuses by
 * returning 0 and the algebraic writer by returning a text that begins "Illegal move: ". Both work
 * on a live position and must leave it unchanged, so several tests keep a byte copy to compare
 * with afterwards.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "board/attacks.h"
#include "board/movegen.h"
#include "board/notation.h"
#include "board_setup.h"
#include "driver/options.h"

namespace {

// At most 60 positions are kept. The minimum matters when there are fewer, as a plain resize to 60
// would then add empty strings as positions.
std::vector<std::string> walk_starts() {
    std::vector<std::string> starts = perft_data_positions();
    starts.resize(std::min<size_t>(starts.size(), 60));
    return starts;
}

// What the round trips met, so that the test shows it covered the awkward kinds of move.
struct RoundTripKinds {
    // The counts run over all positions of the walk, and one move can raise several of them, such
    // as a promotion that gives check.
    int castles = 0, promotions = 0, en_passant = 0, disambiguated = 0, checks = 0;
};

// Every legal move of the position reads back from its algebraic and its coordinate text, and
// reading leaves the position as it was.
void check_round_trips(Position& pos, RoundTripKinds& kinds) {
    const std::string fen = fen_text(pos);
    Move list[MAX_MOVES];
    // The generated moves and the legal ones share one array: after the filter the first n entries
    // are the legal moves.
    const int n = filter_legal(pos, list, gen_all(pos, list));
    auto before = std::make_unique<Position>();
    memcpy(before.get(), &pos, sizeof(Position));
    for (int i = 0; i < n; i++) {
        const Move m = list[i];
        // Both texts are copied into strings because they are still needed after further calls to
        // the notation functions.
        const std::string san = move_to_san(pos, m, false);
        const std::string coordinate = move_text(m, true);
        // A failed ASSERT leaves only this helper, not the test, so the walk goes on to its next
        // position.
        ASSERT_EQ(san.find("Illegal"), std::string::npos) << fen << " " << coordinate;
        // The whole word is compared, so the reader must also recover the piece, the captured
        // piece and the promotion, not just the two squares.
        ASSERT_EQ(read_move(pos, san.c_str()), m) << fen << " " << san;
        ASSERT_EQ(read_move(pos, coordinate.c_str()), m) << fen << " " << coordinate;
        const int kind = piece_type(move_piece(m));
        kinds.castles += is_castle(m);
        kinds.promotions += move_promotion(m) != 0;
        // An en passant capture is the one pawn capture whose target square is empty. This works
        // because the move has not been made on pos.
        kinds.en_passant += kind == PAWN && move_captured(m) && pos.board[move_to(m)] == 0;
        // The last file letter belongs to the target square, so a file or rank character before it
        // must tell two pieces apart: "Nbd2" has b at 1 and d at 2 and counts, while in "Nd2" both
        // searches stop at 1. Pawns are left out because "exd5" would look the same.
        kinds.disambiguated += kind >= KNIGHT && kind <= QUEEN &&
                               san.find_first_of("12345678abcdefgh") < san.find_last_of("abcdefgh");
        kinds.checks += san.back() == '+' || san.back() == '#';
    }
    // One comparison after the loop covers every write and read made for this position.
    ASSERT_TRUE(same_position(*before, pos)) << fen;
}

TEST(Notation, EveryLegalMoveReadsBack) {
    int positions = 0;
    RoundTripKinds kinds;
    play_random_games(walk_starts(), 60, 777, [&](Position& pos) {
        positions++;
        check_round_trips(pos, kinds);
    });
    // These lower bounds keep the test from passing on a walk that met few positions or none of
    // the special moves.
    EXPECT_GT(positions, 2000);
    EXPECT_GT(kinds.castles, 0);
    EXPECT_GT(kinds.promotions, 0);
    EXPECT_GT(kinds.en_passant, 0);
    EXPECT_GT(kinds.disambiguated, 0);
    EXPECT_GT(kinds.checks, 0);
}

// The last five fields are the parts of the expected move word. When from is null they are not
// used and the expected word is 0.
struct ReadCase {
    const char* fen;
    const char* text;
    const char* from; // nullptr: the text reads as 0
    const char* to;
    int piece;
    int captured;
    int promotion;
};

TEST(Notation, ReadMoveForms) {
    // Black's pawn has just passed d6, so the expected word names a captured pawn although the
    // target square is empty.
    const char* ep_fen = "4k3/8/8/3pP3/8/8/8/4K3 w - d6";
    // A promotion without a piece letter reads as a queen, with or without the from square. An
    // unknown letter, as in "e8=X", refuses the whole text.
    const char* promo_fen = "3k4/4P3/8/8/8/8/8/4K3 w - -";
    // Both knights reach d2, so "Nd2" alone is refused. A file, a rank or the full from square
    // settles it: "Nbd2" and "N1d2" both mean the knight on b1.
    const char* knights = "4k3/8/8/8/8/5N2/8/1N2K3 w - -";
    // The pin decides only between candidates. "Nd2" goes to the f3 knight, the one free to move,
    // but "Nbd2" names the pinned knight and still gives its word, so a word from read_move is not
    // proof of a legal move.
    const char* pinned = "4k3/8/8/8/8/5N2/8/rN2K3 w - -"; // the rook pins the b1 knight
    const ReadCase cases[] = {
        {START_FEN, "e2e4", "e2", "e4", WHITE_PAWN, 0, 0},
        {START_FEN, "e4", "e2", "e4", WHITE_PAWN, 0, 0},
        {START_FEN, "e2e4+", "e2", "e4", WHITE_PAWN, 0, 0},
        {START_FEN, "e3", "e2", "e3", WHITE_PAWN, 0, 0},
        {START_FEN, "Nf3", "g1", "f3", WHITE_KNIGHT, 0, 0},
        {START_FEN, "Ngf3", "g1", "f3", WHITE_KNIGHT, 0, 0},
        {START_FEN, "g1f3", "g1", "f3", WHITE_KNIGHT, 0, 0},
        {START_FEN, "Nf3!?", "g1", "f3", WHITE_KNIGHT, 0, 0},
        {"rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq -", "e5", "e7", "e5", BLACK_PAWN, 0,
         0},
        {promo_fen, "e7e8", "e7", "e8", WHITE_PAWN, 0, PROMOTE_QUEEN},
        {promo_fen, "e8", "e7", "e8", WHITE_PAWN, 0, PROMOTE_QUEEN},
        {promo_fen, "e7e8n", "e7", "e8", WHITE_PAWN, 0, PROMOTE_KNIGHT},
        {promo_fen, "e7e8=N", "e7", "e8", WHITE_PAWN, 0, PROMOTE_KNIGHT},
        {promo_fen, "e8N", "e7", "e8", WHITE_PAWN, 0, PROMOTE_KNIGHT},
        {promo_fen, "e8=R+", "e7", "e8", WHITE_PAWN, 0, PROMOTE_ROOK},
        {promo_fen, "e7e8b", "e7", "e8", WHITE_PAWN, 0, PROMOTE_BISHOP},
        {promo_fen, "e8=X", nullptr, nullptr, 0, 0, 0},
        {ep_fen, "exd6ep", "e5", "d6", WHITE_PAWN, BLACK_PAWN, 0},
        {ep_fen, "exd6", "e5", "d6", WHITE_PAWN, BLACK_PAWN, 0},
        {ep_fen, "e5d6", "e5", "d6", WHITE_PAWN, BLACK_PAWN, 0},
        {ep_fen, "ed6", "e5", "d6", WHITE_PAWN, BLACK_PAWN, 0},
        {"4k3/8/8/3p4/4P3/8/8/4K3 w - -", "exd5", "e4", "d5", WHITE_PAWN, BLACK_PAWN, 0},
        {"4k3/8/8/3p4/2P5/8/8/4K3 w - -", "cxd5", "c4", "d5", WHITE_PAWN, BLACK_PAWN, 0},
        {"4k3/8/8/3p4/2P1P3/8/8/4K3 b - -", "dxe4", "d5", "e4", BLACK_PAWN, WHITE_PAWN, 0},
        {"4k3/8/8/3p4/2P1P3/8/8/4K3 b - -", "dxc4", "d5", "c4", BLACK_PAWN, WHITE_PAWN, 0},
        {"1n2k3/P7/8/8/8/8/8/4K3 w - -", "axb8=Q", "a7", "b8", WHITE_PAWN, BLACK_KNIGHT,
         PROMOTE_QUEEN},
        {"4k3/8/8/8/8/8/8/4K2R w K -", "e1g1", "e1", "g1", WHITE_KING, 0, 0},
        {"4k3/8/8/8/8/8/8/4K2R w - -", "e1g1", "e1", "g1", WHITE_KING, 0, 0},
        {"4k3/8/8/8/8/8/8/4K2R w K -", "O-O", "e1", "g1", WHITE_KING, 0, 0},
        {"4k3/8/8/8/8/8/8/R3K3 w Q -", "0-0-0", "e1", "c1", WHITE_KING, 0, 0},
        {"r3k3/8/8/8/8/8/8/4K3 b q -", "O-O-O+", "e8", "c8", BLACK_KING, 0, 0},
        {"4k2r/8/8/8/8/8/8/4K3 b k -", "O-O", "e8", "g8", BLACK_KING, 0, 0},
        {START_FEN, "O-O-O-O", nullptr, nullptr, 0, 0, 0},
        {knights, "Nd2", nullptr, nullptr, 0, 0, 0},
        {knights, "Nbd2", "b1", "d2", WHITE_KNIGHT, 0, 0},
        {knights, "Nfd2", "f3", "d2", WHITE_KNIGHT, 0, 0},
        {knights, "N1d2", "b1", "d2", WHITE_KNIGHT, 0, 0},
        {knights, "Nf3d2", "f3", "d2", WHITE_KNIGHT, 0, 0},
        {pinned, "Nd2", "f3", "d2", WHITE_KNIGHT, 0, 0},
        {pinned, "Nbd2", "b1", "d2", WHITE_KNIGHT, 0, 0},
        {"4k3/8/8/8/Q6Q/8/8/Q5K1 w - -", "Qh4e1", "h4", "e1", WHITE_QUEEN, 0, 0},
        {"4k3/8/8/8/Q6Q/8/8/Q5K1 w - -", "Q4e4", nullptr, nullptr, 0, 0, 0},
        {"4k3/8/8/8/8/8/4n3/4K3 w - -", "Kxe2", "e1", "e2", WHITE_KING, BLACK_KNIGHT, 0},
        {"R3k3/8/8/8/8/8/8/R3K3 w - -", "R1a4", "a1", "a4", WHITE_ROOK, 0, 0},
        {START_FEN, "Pe4", nullptr, nullptr, 0, 0, 0},
        {START_FEN, "Ne4", nullptr, nullptr, 0, 0, 0},
        {START_FEN, "", nullptr, nullptr, 0, 0, 0},
        {START_FEN, "+", nullptr, nullptr, 0, 0, 0},
        {START_FEN, "Q", nullptr, nullptr, 0, 0, 0},
        {START_FEN, "e", nullptr, nullptr, 0, 0, 0},
        {START_FEN, "e9", nullptr, nullptr, 0, 0, 0},
        {START_FEN, "Nf9", nullptr, nullptr, 0, 0, 0},
        {START_FEN, "i2i4", nullptr, nullptr, 0, 0, 0},
        {START_FEN, "xyz", nullptr, nullptr, 0, 0, 0},
        {START_FEN, "axa1", nullptr, nullptr, 0, 0, 0},
        {START_FEN, "e1", nullptr, nullptr, 0, 0, 0},
    };
    for (const ReadCase& c : cases) {
        auto b = board_from_fen(c.fen);
        // Only the chosen arm is evaluated, so sq is not called with the null squares of a refused
        // text.
        const Move expected =
            c.from ? make_move_word(sq(c.from), sq(c.to), c.piece, c.captured, c.promotion) : 0;
        EXPECT_EQ(read_move(*b->pos, c.text), expected) << c.fen << " \"" << c.text << "\"";
    }
}

TEST(Notation, ReadMoveChoosesTheUnpinnedCandidate) {
    // Both knights reach e2, but the one on c3 is pinned by the bishop on a5.
    auto b = board_from_fen("4k3/8/8/b7/8/2N5/8/4K1N1 w - -");
    EXPECT_EQ(read_move(*b->pos, "Ne2"), make_move_word(sq("g1"), sq("e2"), WHITE_KNIGHT));
    // Without the bishop both knights may move to e2, so the same text is ambiguous and gives 0.
    auto free = board_from_fen("4k3/8/8/8/8/2N5/8/4K1N1 w - -");
    EXPECT_EQ(read_move(*free->pos, "Ne2"), Move(0));
}

// White's knights cannot land on their own pawn, nor Black's on their own king, so no candidate is
// left and the answer is 0.
TEST(Notation, AmbiguousTextOntoAnOccupiedTargetLeavesThePositionAlone) {
    const char* fens[] = {
        "4k3/8/8/8/8/5N2/3P4/1N2K3 w - -", // both knights reach d2, where White's own pawn stands
        "8/8/8/8/8/5n2/3k4/1n2K3 b - -",   // Black's knights and king
    };
    for (const char* fen : fens) {
        auto b = board_from_fen(fen);
        auto before = std::make_unique<Position>();
        // The copy has to be taken before the read, or a change left behind by it would be in
        // both.
        memcpy(before.get(), b->pos.get(), sizeof(Position));
        EXPECT_EQ(read_move(*b->pos, "Nd2"), Move(0)) << fen;
        EXPECT_TRUE(same_position(*before, *b->pos)) << fen;
    }
}

TEST(Notation, ReadMoveRefusesOverlongText) {
    auto b = board_from_fen(START_FEN);
    // Trailing plus signs are otherwise ignored, so length alone decides: 4 + 47 = 51 characters
    // are read, and 4 + 48 = 52 are refused though the move is the same.
    const std::string padded = "e2e4" + std::string(47, '+'); // 51 characters still fit
    EXPECT_EQ(read_move(*b->pos, padded.c_str()), make_move_word(sq("e2"), sq("e4"), WHITE_PAWN));
    const std::string longer = "e2e4" + std::string(48, '+');
    EXPECT_EQ(read_move(*b->pos, longer.c_str()), Move(0));
    const std::string huge(100000, 'N');
    EXPECT_EQ(read_move(*b->pos, huge.c_str()), Move(0));
    // A null text is a refusal like any other and gives 0.
    EXPECT_EQ(read_move(*b->pos, nullptr), Move(0));
}

// The flag picks the form: true gives bare coordinates with the promotion letter attached, false
// puts a dash between the squares and "=" before the letter. Captures are not marked in either, as
// the rook taken on a1 shows.
TEST(Notation, MoveText) {
    const Move promotion = make_move_word(sq("e7"), sq("e8"), WHITE_PAWN, 0, PROMOTE_QUEEN);
    EXPECT_STREQ(move_text(promotion, true), "e7e8q");
    EXPECT_STREQ(move_text(promotion, false), "e7-e8=q");
    const Move under = make_move_word(sq("b2"), sq("a1"), BLACK_PAWN, WHITE_ROOK, PROMOTE_KNIGHT);
    EXPECT_STREQ(move_text(under, true), "b2a1n");
    EXPECT_STREQ(move_text(under, false), "b2-a1=n");
    EXPECT_STREQ(move_text(WHITE_SHORT_CASTLE, true), "e1g1");
    EXPECT_STREQ(move_text(make_move_word(sq("g1"), sq("f3"), WHITE_KNIGHT), false), "g1-f3");
    // The zero word, which read_move returns for a refusal, has a fixed text in both forms.
    EXPECT_STREQ(move_text(0, true), "Nomove");
    EXPECT_STREQ(move_text(0, false), "Nomove");
    // Squares are numbered from 0 at a1 to 63 at h8.
    EXPECT_STREQ(square_name(0), "a1");
    EXPECT_STREQ(square_name(63), "h8");
    EXPECT_STREQ(square_name(sq("e4")), "e4");
}

struct SanCase {
    const char* fen;
    const char* move; // coordinate text, read with read_move
    const char* san;
};

// The three queen cases show how little is added to tell pieces apart. Against a queen on a3 the
// shared file makes the rank necessary, giving "Q1b2"; against one on c1 the file is enough,
// giving "Qab2"; against both it takes the full square, "Qa1b2". In the two Ra8 cases, removing
// the h7 pawn opens a flight square and turns mate into check.
TEST(Notation, MoveToSan) {
    const SanCase cases[] = {
        {START_FEN, "g1f3", "Nf3"},
        {START_FEN, "e2e4", "e4"},
        {"4k3/8/8/8/8/Q7/8/Q1Q1K3 w - -", "a1b2", "Qa1b2"},
        {"4k3/8/8/8/8/Q7/8/Q3K3 w - -", "a1b2", "Q1b2"},
        {"4k3/8/8/8/8/8/8/Q1Q1K3 w - -", "a1b2", "Qab2"},
        {"4k3/8/8/8/8/5N2/8/1N2K3 w - -", "b1d2", "Nbd2"},
        {"4k3/8/8/3p4/4P3/8/8/4K3 w - -", "e4d5", "exd5"},
        {"4k3/8/8/3pP3/8/8/8/4K3 w - d6", "e5d6", "exd6"},
        {"1n2k3/P7/8/8/8/8/8/4K3 w - -", "a7b8n", "axb8=N"},
        {"3k4/4P3/8/8/8/8/8/4K3 w - -", "e7e8q", "e8=Q+"},
        {"4k3/8/8/8/8/8/8/4K2R w K -", "e1g1", "O-O"},
        {"3k4/8/8/8/8/8/8/R3K3 w Q -", "e1c1", "O-O-O+"},
        {"6k1/5ppp/8/8/8/8/8/R3K3 w - -", "a1a8", "Ra8#"},
        {"6k1/5pp1/8/8/8/8/8/R3K3 w - -", "a1a8", "Ra8+"},
        {"r1bqkbnr/pppp1ppp/2n5/4p2Q/2B1P3/8/PPPP1PPP/RNB1K1NR w KQkq -", "h5f7", "Qxf7#"},
        {"4k3/8/8/8/8/8/4n3/4K3 w - -", "e1e2", "Kxe2"},
        {"4r1k1/8/8/8/8/8/4N3/4K3 w - -", "e2c3", "Illegal move: e2-c3"},
        {"4k3/8/8/8/8/8/8/r3K3 w - -", "e1f1", "Illegal move: e1-f1"},
    };
    for (const SanCase& c : cases) {
        auto b = board_from_fen(c.fen);
        const Move m = read_move(*b->pos, c.move);
        // The last two moves are illegal, a pinned knight and a king staying on the rook's rank,
        // yet read_move must still return their words, or move_to_san would have nothing to
        // refuse.
        ASSERT_NE(m, Move(0)) << c.move;
        EXPECT_STREQ(move_to_san(*b->pos, m, false), c.san) << c.fen;
    }
}

// The refusal text holds the move in the form move_text gives for the same flag.
TEST(Notation, IllegalMoveTextFollowsTheDialect) {
    auto b = board_from_fen("4r1k1/8/8/8/8/8/4N3/4K3 w - -");
    const Move pinned = make_move_word(sq("e2"), sq("c3"), WHITE_KNIGHT);
    EXPECT_STREQ(move_to_san(*b->pos, pinned, true), "Illegal move: e2c3");
    EXPECT_STREQ(move_to_san(*b->pos, pinned, false), "Illegal move: e2-c3");
}

TEST(Notation, SanOfWordsThatDoNotFitTheBoardLeavesItAlone) {
    auto b = board_from_fen(START_FEN);
    auto before = std::make_unique<Position>();
    memcpy(before.get(), b->pos.get(), sizeof(Position));
    // Nearly every word is well formed but disagrees with the start position, so move_to_san must
    // check it against the board before writing anything. The castling word fails because the
    // bishop and knight still stand between king and rook.
    const Move words[] = {
        make_move_word(sq("e4"), sq("e5"), WHITE_PAWN),                // nothing on e4
        make_move_word(sq("e7"), sq("e5"), BLACK_PAWN),                // not Black's turn
        make_move_word(sq("d1"), sq("d7"), WHITE_QUEEN, BLACK_PAWN),   // blocked
        make_move_word(sq("g1"), sq("e2"), WHITE_KNIGHT, WHITE_PAWN),  // own piece
        make_move_word(sq("b1"), sq("c3"), WHITE_KNIGHT, BLACK_QUEEN), // c3 is empty
        make_move_word(sq("e2"), sq("e3"), WHITE_PAWN, 0, PROMOTE_QUEEN),
        WHITE_SHORT_CASTLE,
        0,
    };
    for (Move m : words) {
        const std::string san = move_to_san(*b->pos, m, false);
        // Searching backwards from position 0 can match only at the start, so this is a test for
        // the prefix.
        EXPECT_EQ(san.rfind("Illegal move: ", 0), 0u) << san;
        EXPECT_TRUE(same_position(*before, *b->pos)) << san;
    }
    // A king capture, offered when the side not to move stands in check, is never made.
    auto checked = board_from_fen("4k3/8/8/8/8/8/8/4RK2 w - -");
    // The copy is taken again because the board to compare with is now a different one.
    memcpy(before.get(), checked->pos.get(), sizeof(Position));
    // The e-file is open and the captured piece is named correctly, so the only ground for refusal
    // is that the target is a king.
    const Move king_capture = make_move_word(sq("e1"), sq("e8"), WHITE_ROOK, BLACK_KING);
    EXPECT_STREQ(move_to_san(*checked->pos, king_capture, true), "Illegal move: e1e8");
    EXPECT_TRUE(same_position(*before, *checked->pos));
}

} // namespace
