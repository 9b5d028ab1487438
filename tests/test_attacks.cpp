#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "board/attacks.h"
#include "board_setup.h"

namespace {

bool on_board(int f, int r) {
    return f >= 0 && f < 8 && r >= 0 && r < 8;
}

// Attackers of s of colour c, found by walking the mailbox board square by square.
Bitboard walked_attackers(const Position& pos, int s, int c) {
    const int flag = colour_flag(c);
    Bitboard found = 0;
    auto holds = [&](int f, int r, int kind) {
        return on_board(f, r) && pos.board[make_square(f, r)] == (flag | kind);
    };
    const int sf = file_of(s), sr = rank_of(s);
    static const int knight_steps[8][2] = {{1, 2},   {2, 1},   {2, -1}, {1, -2},
                                           {-1, -2}, {-2, -1}, {-2, 1}, {-1, 2}};
    for (auto& d : knight_steps)
        if (holds(sf + d[0], sr + d[1], KNIGHT))
            found |= square_bit[make_square(sf + d[0], sr + d[1])];
    for (int df = -1; df <= 1; df++)
        for (int dr = -1; dr <= 1; dr++)
            if ((df || dr) && holds(sf + df, sr + dr, KING))
                found |= square_bit[make_square(sf + df, sr + dr)];
    // A white pawn attacks from below, a black one from above.
    const int pr = c == 0 ? sr - 1 : sr + 1;
    for (int df : {-1, 1})
        if (holds(sf + df, pr, PAWN))
            found |= square_bit[make_square(sf + df, pr)];
    for (int df = -1; df <= 1; df++)
        for (int dr = -1; dr <= 1; dr++) {
            if (!df && !dr)
                continue;
            const int slider = (df && dr) ? BISHOP : ROOK;
            for (int f = sf + df, r = sr + dr; on_board(f, r); f += df, r += dr) {
                const int code = pos.board[make_square(f, r)];
                if (code == 0)
                    continue;
                if (code == (flag | slider) || code == (flag | QUEEN))
                    found |= square_bit[make_square(f, r)];
                break;
            }
        }
    return found;
}

TEST(Attacks, AgreeWithBoardWalkOnEverySquare) {
    const std::vector<std::string> fens = perft_data_positions();
    ASSERT_GT(fens.size(), 100u);
    for (const std::string& fen : fens) {
        auto b = board_from_fen(fen);
        const Position& pos = *b->pos;
        for (int s = 0; s < 64; s++)
            for (int c = 0; c < 2; c++) {
                const Bitboard expected = walked_attackers(pos, s, c);
                ASSERT_EQ(attackers_of(pos, s, c), expected) << fen << " square " << s;
                // The evaluation's pawn guards and the exchange's cheapest attacker read these.
                ASSERT_EQ(pawn_attackers(pos, c, s), expected & pos.pawns[c])
                    << fen << " square " << s << " colour " << c;
                const bool attacked =
                    c == 0 ? attacked_by_white(pos, s) : attacked_by_black(pos, s);
                // A king also counts as attacking its own square.
                const bool king_there = pos.king_square[c] == s;
                ASSERT_EQ(attacked, expected != 0 || king_there)
                    << fen << " square " << s << " colour " << c;
            }
        EXPECT_EQ(in_check(pos, 0), walked_attackers(pos, pos.king_square[0], 1) != 0) << fen;
        EXPECT_EQ(in_check(pos, 1), walked_attackers(pos, pos.king_square[1], 0) != 0) << fen;
    }
}

struct AttackCase {
    const char* fen;
    const char* square;
    int colour; // attacking colour
    bool attacked;
};

TEST(Attacks, EdgeCases) {
    const AttackCase cases[] = {
        // The black king attacks its own square and its neighbours.
        {"8/8/8/3k4/8/8/8/4K3 w - -", "d5", 1, true},
        {"8/8/8/3k4/8/8/8/4K3 w - -", "e6", 1, true},
        {"8/8/8/3k4/8/8/8/4K3 w - -", "c4", 1, true},
        {"8/8/8/3k4/8/8/8/4K3 w - -", "f5", 1, false},
        // Pawns attack diagonally forward only, and never across the board edge.
        {"4k3/8/8/8/4P3/8/8/4K3 w - -", "d5", 0, true},
        {"4k3/8/8/8/4P3/8/8/4K3 w - -", "f5", 0, true},
        {"4k3/8/8/8/4P3/8/8/4K3 w - -", "e5", 0, false},
        {"4k3/8/8/8/P7/8/8/4K3 w - -", "b5", 0, true},
        {"4k3/8/8/8/P7/8/8/4K3 w - -", "h5", 0, false},
        {"4k3/8/8/8/P7/8/8/4K3 w - -", "h4", 0, false},
        {"4k3/8/8/p7/8/8/8/4K3 w - -", "b4", 1, true},
        {"4k3/8/8/p7/8/8/8/4K3 w - -", "h3", 1, false},
        // A rook on a1 sees up to the first piece of either colour on a4.
        {"4k3/8/8/8/P7/8/8/R3K3 w - -", "a3", 0, true},
        {"4k3/8/8/8/P7/8/8/R3K3 w - -", "a4", 0, true},
        {"4k3/8/8/8/P7/8/8/R3K3 w - -", "a5", 0, false},
        {"4k3/8/8/8/p7/8/8/R3K3 w - -", "a4", 0, true},
        {"4k3/8/8/8/p7/8/8/R3K3 w - -", "a5", 0, false},
        // A piece on the square itself does not shield it.
        {"4k3/8/8/8/8/8/8/R2nK3 w - -", "d1", 0, true},
    };
    for (const AttackCase& c : cases) {
        auto b = board_from_fen(c.fen);
        const int s = sq(c.square);
        const bool got =
            c.colour == 0 ? attacked_by_white(*b->pos, s) : attacked_by_black(*b->pos, s);
        EXPECT_EQ(got, c.attacked) << c.fen << " " << c.square;
    }
}

TEST(Attacks, AttackersIncludeAdjacentKing) {
    auto b = board_from_fen("8/8/8/3k4/8/8/8/4K3 w - -");
    EXPECT_EQ(attackers_of(*b->pos, sq("e4"), 1), square_bit[sq("d5")]);
    EXPECT_EQ(attackers_of(*b->pos, sq("d2"), 0), square_bit[sq("e1")]);
    EXPECT_EQ(attackers_of(*b->pos, sq("a8"), 0), Bitboard(0));
}

struct PinCase {
    const char* fen;
    const char* piece;
    bool pinned;
};

TEST(Attacks, PinnedOnKing) {
    const PinCase cases[] = {
        {"4r2k/8/8/8/8/8/4N3/4K3 w - -", "e2", true},
        {"4r2k/8/8/4p3/8/8/4N3/4K3 w - -", "e2", false}, // a second piece on the line
        {"4b2k/8/8/8/8/8/4N3/4K3 w - -", "e2", false},   // a bishop does not move along a file
        {"7k/8/8/8/1b6/8/3B4/4K3 w - -", "d2", true},
        {"7k/8/8/8/1r6/8/3B4/4K3 w - -", "d2", false}, // a rook does not move along a diagonal
        {"7k/8/8/8/1q6/8/3B4/4K3 w - -", "d2", true},
        {"7k/8/8/8/8/8/8/r2NK3 w - -", "d1", true},
        {"7k/8/8/8/8/8/3N4/r3K3 w - -", "d2", false}, // not on the line of the king
        {"7k/8/8/8/8/8/4N3/4K2r w - -", "e2", false},
        {"7k/8/8/8/8/8/4Q3/4K3 w - -", "e2", false}, // nothing behind it
    };
    for (const PinCase& c : cases) {
        auto b = board_from_fen(c.fen);
        EXPECT_EQ(pinned_on_white_king(*b->pos, sq(c.piece), b->pos->king_square[0]), c.pinned)
            << c.fen;
    }
    // The black twin reads white sliders.
    auto b = board_from_fen("4k3/4n3/8/8/8/8/8/K3R3 b - -");
    EXPECT_TRUE(pinned_on_black_king(*b->pos, sq("e7"), sq("e8")));
    auto c = board_from_fen("4k3/4n3/8/8/8/8/8/K3r3 b - -");
    EXPECT_FALSE(pinned_on_black_king(*c->pos, sq("e7"), sq("e8")));
}

} // namespace
