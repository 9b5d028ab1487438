/*
 * Checks the move generators in three ways: against exact lists for chosen positions, against each
 * other over random games, and against a colour-swapped mirror of the same position. Fixed cases
 * turn a FEN into a board, run one generator and compare its moves as text, so order counts. The
 * random walks hand each position to a callback, which compares lists, legality filters and attack
 * tests; where order may differ, both lists are sorted first. Callbacks work on the walk's own
 * position, so each move they make has to be taken back before they return.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <sstream>
#include <string>
#include <vector>

#include "board/attacks.h"
#include "board/movegen.h"
#include "board/notation.h"
#include "board_setup.h"
#include "search/quiesce.h"

namespace {

// Joins the moves with single spaces in list order. An empty list gives an empty string, which is
// how the cases expecting no move at all are written.
std::string texts(const Move* list, int n) {
    std::string out;
    for (int i = 0; i < n; i++) {
        if (i)
            out += ' ';
        out += move_text(list[i], true);
    }
    return out;
}

using Generator = int (*)(const Position&, Move*);

// Runs the generator without any legality filter or sorting, so the text shows its raw output and
// order. The holder b is kept in a local because the position is reached through it while gen
// runs.
std::string generated(const char* fen, Generator gen) {
    auto b = board_from_fen(fen);
    Move list[MAX_MOVES];
    return texts(list, gen(*b->pos, list));
}

// Sorts a copy and leaves the caller's array as it was. Two lists holding the same moves in
// different orders then compare equal, while a missing or doubled move still shows.
std::vector<Move> sorted(const Move* list, int n) {
    std::vector<Move> v(list, list + n);
    std::sort(v.begin(), v.end());
    return v;
}

// Takes at most the first 40 positions. The std::min matters when there are fewer: resize alone
// would pad the vector with empty strings, which are no FEN texts.
std::vector<std::string> walk_starts() {
    std::vector<std::string> starts = perft_data_positions();
    starts.resize(std::min<size_t>(starts.size(), 40));
    return starts;
}

// The moves string is the generator's whole output, so a case fails on a changed order or an extra
// move as well as on a missing one.
struct OrderCase {
    const char* name;
    const char* fen;
    Generator gen;
    const char* moves;
};

TEST(MoveGen, DocumentedOrders) {
    // The lists are not filtered for legality. With a black rook on f2, e1f1 and e1e2 are still
    // listed as king steps although the rook attacks both, but e1g1 is missing because castling
    // tests f1 itself. The evasion lists are stricter: with a rook on a1 checking e1, f1 is left
    // out too, although only the king's own body shields it. In the en-passant evasions the pawn
    // that gives check is taken by a move to the square behind it, as d5c6 removes the pawn on c5.
    const OrderCase cases[] = {
        {"white quiet, start", START_FEN, gen_white_quiet,
         "a2a3 a2a4 b2b3 b2b4 c2c3 c2c4 d2d3 d2d4 e2e3 e2e4 f2f3 f2f4 g2g3 g2g4 h2h3 h2h4 "
         "b1a3 b1c3 g1f3 g1h3"},
        {"black quiet, start", "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR b KQkq -",
         gen_black_quiet,
         "h7h6 h7h5 g7g6 g7g5 f7f6 f7f5 e7e6 e7e5 d7d6 d7d5 c7c6 c7c5 b7b6 b7b5 a7a6 a7a5 "
         "g8h6 g8f6 b8c6 b8a6"},
        {"white captures and promotions", "2r1k3/1P1P4/8/8/8/8/8/2R1K3 w - -", gen_white_captures,
         "b7b8q b7b8r b7b8b b7b8n b7c8q b7c8r b7c8b b7c8n d7d8q d7d8r d7d8b d7d8n "
         "d7e8q d7e8r d7e8b d7e8n d7c8q d7c8r d7c8b d7c8n c1c8"},
        {"white king captures last, targets up", "2r1k3/1P1P4/8/8/8/8/3pp3/2R1K3 w - -",
         gen_white_captures,
         "b7b8q b7b8r b7b8b b7b8n b7c8q b7c8r b7c8b b7c8n d7d8q d7d8r d7d8b d7d8n "
         "d7e8q d7e8r d7e8b d7e8n d7c8q d7c8r d7c8b d7c8n c1c8 e1d2 e1e2"},
        {"black captures and promotions", "2r1k3/8/8/8/8/8/1p1p4/2R1K3 b - -", gen_black_captures,
         "d2d1q d2d1r d2d1b d2d1n d2c1q d2c1r d2c1b d2c1n d2e1q d2e1r d2e1b d2e1n "
         "b2b1q b2b1r b2b1b b2b1n b2c1q b2c1r b2c1b b2c1n c8c1"},
        {"white pieces up, targets down", "4k3/8/8/2p1p3/8/3N4/8/N3K3 w - -", gen_white_captures,
         "d3e5 d3c5"},
        {"black pieces down, targets up", "n3k3/8/3n4/8/2P1P3/8/8/4K3 b - -", gen_black_captures,
         "d6c4 d6e4"},
        {"white castling after the king's steps", "4k3/8/8/8/8/8/8/R3K2R w KQ -", gen_white_quiet,
         "a1b1 a1c1 a1d1 a1a2 a1a3 a1a4 a1a5 a1a6 a1a7 a1a8 h1f1 h1g1 h1h2 h1h3 h1h4 h1h5 h1h6 "
         "h1h7 h1h8 e1d1 e1f1 e1d2 e1e2 e1f2 e1g1 e1c1"},
        {"black king targets down, castling last", "r3k2r/8/8/8/8/8/8/4K3 b kq -", gen_black_quiet,
         "h8g8 h8f8 h8h7 h8h6 h8h5 h8h4 h8h3 h8h2 h8h1 a8d8 a8c8 a8b8 a8a7 a8a6 a8a5 a8a4 a8a3 "
         "a8a2 a8a1 e8f8 e8d8 e8f7 e8e7 e8d7 e8g8 e8c8"},
        {"no castling through an attacked square", "4k3/8/8/8/8/8/5r2/R3K2R w KQ -",
         gen_white_quiet,
         "a1b1 a1c1 a1d1 a1a2 a1a3 a1a4 a1a5 a1a6 a1a7 a1a8 h1f1 h1g1 h1h2 h1h3 h1h4 h1h5 h1h6 "
         "h1h7 h1h8 e1d1 e1f1 e1d2 e1e2 e1c1"},
        {"rook check along the first rank", "4k3/8/8/8/8/8/8/r3K3 w - -", gen_white_evasions,
         "e1d2 e1e2 e1f2"},
        {"en-passant evasion, white", "4k3/8/8/2pP4/1K6/8/8/8 w - c6", gen_white_evasions,
         "d5c6 b4c5 b4a3 b4b3 b4c3 b4a4 b4c4 b4a5 b4b5"},
        {"en-passant evasion, black", "8/8/8/1k6/2Pp4/8/8/4K3 b - c3", gen_black_evasions,
         "d4c3 b5c4 b5c6 b5b6 b5a6 b5c5 b5a5 b5b4 b5a4"},
    };
    for (const OrderCase& c : cases) {
        EXPECT_EQ(generated(c.fen, c.gen), c.moves) << c.name;
    }
}

// The king's steps leave out d2, which the bishop covers through c3, and e2, where its own knight
// stands. The expected texts are complete, so a blocking or capturing move that goes missing is
// noticed too.
TEST(MoveGen, EvasionOrderWithEveryKindOfReply) {
    // The bishop on b4 checks the king on e1: pawn and rook take it, pawn, knight and bishop
    // block on c3 and d2, the king steps to the safe squares; black mirrors it running down.
    EXPECT_EQ(generated("4k3/8/8/8/1b6/P7/2P1N3/1RB1K3 w - -", gen_white_evasions),
              "a3b4 b1b4 c2c3 e2c3 c1d2 e1d1 e1f1 e1f2");
    EXPECT_EQ(generated("1rb1k3/2p1n3/p7/1B6/8/8/8/4K3 b - -", gen_black_evasions),
              "a6b5 b8b5 c7c6 e7c6 c8d7 e8f8 e8d8 e8f7");
}

// The first part lets make_move set the en-passant square through a real double step; the later
// ones set it from the FEN text, where the square may have no capturing pawn or no pawn to take.
TEST(MoveGen, EnPassantCaptureWord) {
    auto b = board_from_fen("4k3/3p4/8/4P3/8/8/8/4K3 b - -");
    make_move(*b->pos, make_move_word(sq("d7"), sq("d5"), BLACK_PAWN));
    Move list[MAX_MOVES];
    const int n = gen_captures(*b->pos, list);
    // This has to stop the test on failure, since list[0] is uninitialised when nothing was
    // generated. The push e5e6 is no capture and must not be counted.
    ASSERT_EQ(n, 1);
    // The word names a black pawn as captured although d6 is empty. A victim read from the
    // destination square would be 0 and give a different word.
    EXPECT_EQ(list[0], make_move_word(sq("e5"), sq("d6"), WHITE_PAWN, BLACK_PAWN));
    // A square given by the text is used only when a pawn attacks it.
    EXPECT_EQ(generated("4k3/8/8/3p4/8/8/8/4K3 w - d6", gen_captures), "");
    EXPECT_EQ(generated("4k3/8/8/3pP3/8/8/8/4K3 w - d6", gen_captures), "e5d6");
    // ... and never when no pawn stands behind it.
    EXPECT_EQ(generated("4k3/8/8/4P3/8/8/8/4K3 w - d6", gen_captures), "");
    // For Black the pawn to be taken stands one rank above the target, on e4 for the square e3.
    // The next text removes that pawn and the capture disappears.
    EXPECT_EQ(generated("4k3/8/8/8/3pP3/8/8/4K3 b - e3", gen_captures), "d4e3");
    EXPECT_EQ(generated("4k3/8/8/8/3p4/8/8/4K3 b - e3", gen_captures), "");
}

// The rook on e8 and the knight on d3 both check the king on e1. The queen on d1 could take the
// knight, but the rook's check would remain, so that capture must not appear among the evasions.
TEST(MoveGen, DoubleCheckGivesOnlyKingMoves) {
    auto b = board_from_fen("4r2k/8/8/8/8/3n4/8/3QK3 w - -");
    Position& pos = *b->pos;
    Move list[MAX_MOVES];
    const int n = gen_evasions(pos, list);
    ASSERT_GT(n, 0);
    for (int i = 0; i < n; i++)
        EXPECT_EQ(move_piece(list[i]), WHITE_KING) << move_text(list[i], true);
    Move all[MAX_MOVES];
    // gen_all fills the array and returns its count before filter_legal starts; the filter then
    // moves the legal moves to the front of the same array. Entries from index legal onwards are
    // leftovers.
    const int legal = filter_legal(pos, all, gen_all(pos, all));
    EXPECT_EQ(sorted(list, n), sorted(all, legal));
}

// Mate and stalemate both give a count of 0, and only in_check tells them apart. Its second
// argument is the side whose king is asked about, 0 for White and 1 for Black. The start position
// is the counter-check: 16 pawn moves and 4 knight moves make 20.
TEST(MoveGen, MateAndStalemateHaveNoMoves) {
    auto mate = board_from_fen("rnb1kbnr/pppp1ppp/8/4p3/6Pq/5P2/PPPPP2P/RNBQKBNR w KQkq -");
    EXPECT_EQ(count_legal_moves(*mate->pos), 0);
    EXPECT_TRUE(in_check(*mate->pos, 0));
    auto stalemate = board_from_fen("7k/5Q2/6K1/8/8/8/8/8 b - -");
    EXPECT_EQ(count_legal_moves(*stalemate->pos), 0);
    EXPECT_FALSE(in_check(*stalemate->pos, 1));
    auto start = board_from_fen(START_FEN);
    EXPECT_EQ(count_legal_moves(*start->pos), 20);
}

// What every generated list must satisfy, checked on every position of the random games.
void check_generators(Position& pos) {
    const std::string fen = fen_text(pos);
    Move captures[MAX_MOVES], quiet[MAX_MOVES], all[MAX_MOVES];
    const int nc = gen_captures(pos, captures);
    const int nq = gen_quiet(pos, quiet);
    const int na = gen_all(pos, all);
    // gen_all must be the captures followed by the quiet moves, each in its own generator's order.
    // The counts are compared first because the range comparisons below would otherwise read
    // entries of all that were never written.
    ASSERT_EQ(na, nc + nq) << fen;
    ASSERT_TRUE(std::equal(captures, captures + nc, all)) << fen;
    ASSERT_TRUE(std::equal(quiet, quiet + nq, all + nc)) << fen;
    std::vector<Move> unique = sorted(all, na);
    // After sorting, equal moves lie side by side, so one pass over neighbours finds a move
    // generated twice.
    ASSERT_TRUE(std::adjacent_find(unique.begin(), unique.end()) == unique.end()) << fen;
    // Kept in a variable because make_move passes the turn: in the legality loop below, the
    // question is about the king of the side that has just moved.
    const int us = pos.side_to_move;
    for (int i = 0; i < nq; i++) {
        const Move m = quiet[i];
        ASSERT_EQ(move_captured(m), 0) << fen << " " << move_text(m, true);
        ASSERT_EQ(move_promotion(m), 0) << fen << " " << move_text(m, true);
        ASSERT_EQ(pos.board[move_to(m)], 0) << fen << " " << move_text(m, true);
    }
    // A capture list holds three kinds of move. With a piece on the destination, the word must
    // name that piece. With an empty destination and a captured piece in the word, it must be en
    // passant. With neither, it can only be a pawn promoting by a straight push.
    for (int i = 0; i < nc; i++) {
        const Move m = captures[i];
        const int victim = pos.board[move_to(m)];
        if (victim)
            ASSERT_EQ(move_captured(m), victim) << fen << " " << move_text(m, true);
        else if (move_captured(m))
            ASSERT_EQ(move_to(m), current_ep(pos)) << fen << " " << move_text(m, true);
        else
            ASSERT_NE(move_promotion(m), 0) << fen << " " << move_text(m, true);
    }
    // This runs before any filtering, so move_is_valid has to accept moves that would leave the
    // mover's own king in check as well. It must not be read as a test of legality.
    for (int i = 0; i < na; i++) {
        ASSERT_EQ(piece_colour(move_piece(all[i])), us) << fen;
        ASSERT_EQ(pos.board[move_from(all[i])], move_piece(all[i])) << fen;
        ASSERT_TRUE(move_is_valid(pos, all[i])) << fen << " " << move_text(all[i], true);
    }
    // filter_legal decides most moves without making them; it must keep exactly the moves after
    // which the mover's king is not attacked, in their order.
    std::vector<Move> safe;
    for (int i = 0; i < na; i++) {
        make_move(pos, all[i]);
        if (!in_check(pos, us))
            safe.push_back(all[i]);
        unmake_move(pos, all[i]);
    }
    // From here on all holds only legal moves in its first legal entries. The loops above that run
    // to na need the unfiltered list and have to stay before this call.
    const int legal = filter_legal(pos, all, na);
    ASSERT_EQ(std::vector<Move>(all, all + legal), safe) << fen;
    ASSERT_EQ(count_legal_moves(pos), legal) << fen;
    // The evasions come in an order of their own, so they are compared with the legal moves as
    // sorted lists.
    if (in_check(pos, us)) {
        Move evasions[MAX_MOVES];
        const int ne = gen_evasions(pos, evasions);
        ASSERT_EQ(sorted(evasions, ne), sorted(all, legal)) << fen;
    }
    // gen_legal: the evasions in check, otherwise the filtered list, both in their own order.
    Move from_gen_legal[MAX_MOVES], expected[MAX_MOVES];
    const int nl = gen_legal(pos, from_gen_legal);
    const int ne = in_check(pos, us) ? gen_evasions(pos, expected)
                                     : filter_legal(pos, expected, gen_all(pos, expected));
    ASSERT_EQ(std::vector<Move>(from_gen_legal, from_gen_legal + nl),
              std::vector<Move>(expected, expected + ne))
        << fen;
}

TEST(MoveGen, ListsAreConsistentOverRandomGames) {
    int checks = 0;
    int positions = 0;
    // An ASSERT inside check_generators returns from that function only, so the walk itself goes
    // on after a failure. check_generators also plays every move on this same position, and the
    // game continues correctly only because each one is taken back.
    play_random_games(walk_starts(), 120, 12345, [&](Position& pos) {
        positions++;
        checks += in_check(pos, pos.side_to_move);
        check_generators(pos);
    });
    // Without these floors the test would pass even if the walk visited nothing, since all other
    // checks sit in the callback.
    EXPECT_GT(positions, 2000);
    EXPECT_GT(checks, 50); // the games reach enough checks to exercise the evasions
}

// The position seen from the other side: ranks mirrored top to bottom, colours exchanged.
std::string mirrored_fen(const std::string& fen) {
    // Only the first four fields are read, and extraction skips white space, so the trailing blank
    // that fen_text writes does no harm.
    std::istringstream in(fen);
    std::string placement, side, castling, ep;
    in >> placement >> side >> castling >> ep;
    std::vector<std::string> ranks;
    std::istringstream rows(placement);
    // Inserting each row at the front reverses the ranks. Files are untouched, since the text
    // within a row keeps its direction.
    for (std::string row; std::getline(rows, row, '/');)
        ranks.insert(ranks.begin(), row);
    // Works on its own copy. Digits come through unchanged, so the counts of empty squares in a
    // row survive the exchange of colours.
    auto swap_case = [](std::string t) {
        for (char& ch : t)
            ch = std::isupper(static_cast<unsigned char>(ch)) ? char(std::tolower(ch))
                                                              : char(std::toupper(ch));
        return t;
    };
    std::string out;
    for (size_t i = 0; i < ranks.size(); i++) {
        if (i)
            out += '/';
        out += swap_case(ranks[i]);
    }
    out += side == "w" ? " b " : " w ";
    if (castling == "-") {
        out += "-";
    } else {
        // Swapping the case alone would put the wrong colour first: "Kkq" becomes "kKQ". Taking
        // the capitals in one pass and the small letters in a second gives the usual "KQk".
        const std::string swapped = swap_case(castling);
        for (char ch : swapped)
            if (std::isupper(static_cast<unsigned char>(ch)))
                out += ch;
        for (char ch : swapped)
            if (std::islower(static_cast<unsigned char>(ch)))
                out += ch;
    }
    out += ' ';
    // The file letter stays and rank r becomes 9 - r, so e3 turns into e6. A lone "-" is passed
    // through, as it has no rank character to convert.
    out += ep == "-" ? ep : std::string{ep[0], char('1' + '8' - ep[1])};
    return out;
}

// XOR with 56 flips the three rank bits and keeps the file: e2 is 12 and becomes 52, which is e7.
// The promotion code is copied as it is because both colours share the same codes. A quiet move
// hands 0 to colour_flipped, and the comparison relies on 0 coming back.
Move mirrored_move(Move m) {
    return make_move_word(move_from(m) ^ 56, move_to(m) ^ 56, colour_flipped(move_piece(m)),
                          colour_flipped(move_captured(m)), move_promotion(m));
}

// Sorting has to follow the mirroring, because changed squares and pieces change the numeric order
// of the words.
std::vector<Move> mirrored_set(const Move* list, int n) {
    std::vector<Move> v;
    for (int i = 0; i < n; i++)
        v.push_back(mirrored_move(list[i]));
    std::sort(v.begin(), v.end());
    return v;
}

// Each colour's generators, attack tests, pin test and cheapest-attacker look-up answer for the
// mirrored position what the other colour's answer for the original: a fault in one colour's
// pawn direction, promotion rank, en-passant geometry, castling squares or slider sets shows as
// a difference. (The order within a list differs by design: both colours scan files a to h.)
TEST(MoveGen, ColoursMirrorEachOther) {
    int positions = 0, checks = 0;
    play_random_games(walk_starts(), 80, 777, [&](Position& pos) {
        const std::string fen = fen_text(pos);
        auto other = board_from_fen(mirrored_fen(fen));
        Position& mirror = *other->pos;
        const int us = pos.side_to_move;
        // Guards the helper itself: if the mirrored text kept the same side to move, the evasion
        // lists below would be compared for the wrong king.
        ASSERT_EQ(mirror.side_to_move, us ^ 1) << fen;
        positions++;
        // Both colours' generators run on every position, whichever side is to move, so each
        // position tests all four of them in both directions.
        struct Pair {
            const char* what;
            Generator original, mirrored;
        } const pairs[] = {
            {"quiet", gen_white_quiet, gen_black_quiet},
            {"captures", gen_white_captures, gen_black_captures},
            {"quiet", gen_black_quiet, gen_white_quiet},
            {"captures", gen_black_captures, gen_white_captures},
        };
        Move a[MAX_MOVES], b[MAX_MOVES];
        for (const Pair& p : pairs) {
            const int na = p.original(pos, a);
            const int nb = p.mirrored(mirror, b);
            ASSERT_EQ(mirrored_set(a, na), sorted(b, nb)) << p.what << " " << fen;
        }
        // Unlike the pairs above, gen_evasions takes the side from the position, so it is compared
        // only for the side to move and only when that side is in check.
        if (in_check(pos, us)) {
            checks++;
            ASSERT_TRUE(in_check(mirror, us ^ 1)) << fen;
            const int na = gen_evasions(pos, a);
            const int nb = gen_evasions(mirror, b);
            ASSERT_EQ(mirrored_set(a, na), sorted(b, nb)) << "evasions " << fen;
        }
        // Covers empty squares as well as occupied ones. Each question about White on the original
        // is put to Black on the mirror, with the square and the king's square both mirrored.
        for (int s = 0; s < 64; s++) {
            const int m = s ^ 56;
            ASSERT_EQ(attacked_by_white(pos, s), attacked_by_black(mirror, m)) << fen << " " << s;
            ASSERT_EQ(attacked_by_black(pos, s), attacked_by_white(mirror, m)) << fen << " " << s;
            ASSERT_EQ(pinned_on_white_king(pos, s, pos.king_square[0]),
                      pinned_on_black_king(mirror, m, mirror.king_square[1]))
                << fen << " " << s;
            ASSERT_EQ(pinned_on_black_king(pos, s, pos.king_square[1]),
                      pinned_on_white_king(mirror, m, mirror.king_square[0]))
                << fen << " " << s;
            // Among attackers of one kind the lowest square is taken, which the mirror does not
            // keep; the kind of the cheapest attacker it does keep.
            for (int c = 0; c < 2; c++) {
                const int x = least_valuable_attacker(pos, s, c);
                const int y = least_valuable_attacker(mirror, m, c ^ 1);
                // The value 64 means that no attacker was found. Both sides must agree on that
                // first, and the guard below keeps 64 from being used as a board index.
                ASSERT_EQ(x == 64, y == 64) << fen << " " << s;
                if (x != 64) {
                    ASSERT_EQ(piece_type(pos.board[x]), piece_type(mirror.board[y]))
                        << fen << " " << s;
                }
            }
        }
    });
    EXPECT_GT(positions, 2000);
    EXPECT_GT(checks, 50);
}

// Positions a FEN text may set up that no game reaches: the generators must stay within their
// lists and never move a king that is not there.
TEST(MoveGen, PositionsFromTextBeyondPlay) {
    // 27 queens: 278 queen moves and the king's step to b2, more than any game position has.
    auto crowded = board_from_fen("QQQQQQQk/Q6Q/Q6Q/Q6Q/Q6Q/Q1Q4Q/Q6Q/KQQQQQQQ w - -");
    EXPECT_EQ(count_legal_moves(*crowded->pos), 279);
    auto kingless = board_from_fen("4k3/8/8/8/8/8/8/R7 w - -");
    Move list[MAX_MOVES];
    const int n = gen_all(*kingless->pos, list);
    // The lone rook on a1 has 7 squares along the rank and 7 up the file. A move made up for the
    // missing white king would raise the count or fail the piece check below.
    EXPECT_EQ(n, 14);
    for (int i = 0; i < n; i++)
        EXPECT_EQ(move_piece(list[i]), WHITE_ROOK) << move_text(list[i], true);
    // Without a king of their own, white and black pieces beside a1 (where the missing king's
    // square rests) are no king's targets either.
    const char* no_king[] = {"4K3/8/8/8/8/8/8/r7 b - -", "4K3/8/8/8/8/8/8/1R5r b - -",
                             "4k3/8/8/8/8/8/1n6/7R w - -"};
    for (const char* fen : no_king) {
        auto b = board_from_fen(fen);
        // In each text the side to move owns nothing but one rook, so a move by any other piece
        // could only come from a king that is not on the board.
        const int rook = b->pos->side_to_move == 0 ? WHITE_ROOK : BLACK_ROOK;
        for (int i = 0, m = gen_all(*b->pos, list); i < m; i++)
            EXPECT_EQ(move_piece(list[i]), rook) << fen << " " << move_text(list[i], true);
    }
}

// The piece and the captured piece go into the move word as given here, independently of the
// board. That lets a case claim a bishop on g1 where a knight stands.
struct ValidCase {
    const char* fen;
    const char* from;
    const char* to;
    int piece;
    int captured;
    bool valid;
};

TEST(MoveGen, MoveIsValid) {
    // The side to move plays no part: e7e5 is valid in the start position with White to move. A
    // double step needs both squares free, so a knight on e3 or on e4 rules out e2e4, while e2e3
    // still passes with the knight on e4. Castling needs the right, an empty path and no attack on
    // the square the king crosses.
    const ValidCase cases[] = {
        {START_FEN, "g1", "f3", WHITE_KNIGHT, 0, true},
        {START_FEN, "g1", "e2", WHITE_KNIGHT, 0, true}, // a knight on its origin is all it asks
        {START_FEN, "g1", "f3", WHITE_BISHOP, 0, false},
        {START_FEN, "e2", "e4", WHITE_PAWN, 0, true},
        {START_FEN, "e7", "e5", BLACK_PAWN, 0, true},
        {"4k3/8/8/8/8/4n3/4P3/4K3 w - -", "e2", "e4", WHITE_PAWN, 0, false},
        {"4k3/8/8/8/4n3/8/4P3/4K3 w - -", "e2", "e4", WHITE_PAWN, 0, false},
        {"4k3/8/8/8/4n3/8/4P3/4K3 w - -", "e2", "e3", WHITE_PAWN, 0, true},
        {"4k3/8/8/3n4/4P3/8/8/4K3 w - -", "e4", "d5", WHITE_PAWN, BLACK_KNIGHT, true},
        {"4k3/8/8/3N4/4P3/8/8/4K3 w - -", "e4", "d5", WHITE_PAWN, WHITE_KNIGHT, false},
        {"4k3/8/8/3pP3/8/8/8/4K3 w - d6", "e5", "d6", WHITE_PAWN, BLACK_PAWN, true},
        {"4k3/8/8/3pP3/8/8/8/4K3 w - -", "e5", "d6", WHITE_PAWN, BLACK_PAWN, false},
        {"4k3/8/8/8/3pP3/8/8/4K3 b - e3", "d4", "e3", BLACK_PAWN, WHITE_PAWN, true},
        {"4k3/8/8/8/8/8/1P6/B3K3 w - -", "a1", "c3", WHITE_BISHOP, 0, false},
        {"4k3/8/8/8/8/8/8/R3K3 w - -", "a1", "a8", WHITE_ROOK, 0, true},
        {"4k3/8/8/8/8/8/8/R3K3 w - -", "a1", "f1", WHITE_ROOK, 0, false},
        {"4k3/8/8/8/8/8/8/R3K3 w - -", "e1", "f2", WHITE_KING, 0, true},
        {"4k3/8/8/8/8/8/8/4K2R w K -", "e1", "g1", WHITE_KING, 0, true},
        {"4k3/8/8/8/8/8/8/4K2R w - -", "e1", "g1", WHITE_KING, 0, false},
        {"4k3/8/8/8/8/8/8/4KN1R w K -", "e1", "g1", WHITE_KING, 0, false},
        {"4k3/8/8/8/8/8/5r2/4K2R w K -", "e1", "g1", WHITE_KING, 0, false},
        {"r3k3/8/8/8/8/8/8/4K3 b q -", "e8", "c8", BLACK_KING, 0, true},
        {"r3k3/8/8/8/8/8/8/3RK3 b q -", "e8", "c8", BLACK_KING, 0, false},
        {"4k3/8/8/8/8/8/8/4K3 w - -", "e1", "e3", WHITE_KING, 0, false},
    };
    for (const ValidCase& c : cases) {
        auto b = board_from_fen(c.fen);
        const Move m = make_move_word(sq(c.from), sq(c.to), c.piece, c.captured);
        EXPECT_EQ(move_is_valid(*b->pos, m), c.valid) << c.fen << " " << c.from << c.to;
    }
}

// A long random walk made move by move and taken back again: after every step the record agrees
// with a fresh computation, and at the end it is byte for byte the record it started from.
TEST(MoveGen, RandomGamesMakeAndUnmakeExactly) {
    // One generator serves all the starts in turn, so adding or reordering starting positions
    // changes the games played from the later ones.
    TestRandom rng{20240611};
    int plies = 0;
    for (const std::string& fen : walk_starts()) {
        auto b = board_from_fen(fen);
        Position& pos = *b->pos;
        auto before = std::make_unique<Position>();
        // The copy has to be taken before the first move, because it is what the unwound position
        // is compared with at the end.
        memcpy(before.get(), &pos, sizeof(Position));
        std::vector<Move> played;
        // Each move made here is given back only in the unwinding loop below, so the limit also
        // bounds how deep the position's stacks grow.
        for (int ply = 0; ply < 150; ply++) {
            Move list[MAX_MOVES];
            const int n = filter_legal(pos, list, gen_all(pos, list));
            if (n == 0)
                break;
            // The break above ensures that n is not 0 here, which the remainder needs.
            const Move m = list[rng.next() % n];
            make_move(pos, m);
            played.push_back(m);
            ASSERT_TRUE(position_is_ok(pos)) << fen << " after " << move_text(m, true);
        }
        plies += int(played.size());
        // Moves are taken back last first, since each unmake_move expects the position exactly as
        // its own make_move left it.
        while (!played.empty()) {
            unmake_move(pos, played.back());
            played.pop_back();
            ASSERT_TRUE(position_is_ok(pos)) << fen;
        }
        EXPECT_TRUE(same_position(*before, pos)) << fen;
    }
    // With at most 40 starts of 150 plies there can be no more than 6000, so this floor demands
    // that the games run for a fair part of their limit.
    EXPECT_GT(plies, 3000);
}

} // namespace
