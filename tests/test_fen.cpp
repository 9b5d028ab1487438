#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <string>

#include "tests/board_record_test.h"

namespace {

class FenText : public BoardRecordTest {
  protected:
    // Reads the text and returns what the reader printed.
    std::string read(const char* text, bool expect_accepted) {
        ::testing::internal::CaptureStdout();
        bool accepted = read_fen(pos, game, text);
        std::string printed = ::testing::internal::GetCapturedStdout();
        EXPECT_EQ(accepted, expect_accepted) << text;
        return printed;
    }
};

TEST_F(FenText, StartPositionReadsAndWritesBack) {
    EXPECT_EQ(read(START_FEN, true), "");
    EXPECT_EQ(current_castling(pos), 15);
    EXPECT_EQ(pos.side_to_move, WHITE_SIDE);
    EXPECT_EQ(current_ep(pos), 0);
    EXPECT_EQ(pos.board[A1], WHITE_ROOK);
    EXPECT_EQ(pos.board[sq("d8")], BLACK_QUEEN);
    EXPECT_EQ(pos.board[E2], WHITE_PAWN);
    EXPECT_TRUE(position_is_ok(pos));
    EXPECT_STREQ(fen_text(pos), "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - ");

    char buffer[256] = {};
    FILE* out = fmemopen(buffer, sizeof buffer, "w");
    ASSERT_NE(out, nullptr);
    write_fen(out, pos);
    fclose(out);
    EXPECT_STREQ(buffer, "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - ");
}

// Every position of the perft collection comes back as its first four fields and a blank.
TEST_F(FenText, PerftPositionsRoundTrip) {
    std::ifstream in(QUILLON_TEST_DATA_DIR "/perft.epd");
    ASSERT_TRUE(in.good());
    std::string line;
    int positions = 0;
    while (std::getline(in, line)) {
        if (line.empty())
            continue;
        size_t end = 0;
        for (int field = 0; field < 4; field++) {
            end = line.find(' ', end + (field ? 1 : 0));
            ASSERT_NE(end, std::string::npos) << line;
        }
        read(line.c_str(), true);
        EXPECT_EQ(fen_text(pos), line.substr(0, end) + " ") << line;
        EXPECT_TRUE(position_is_ok(pos)) << line;
        positions++;
    }
    EXPECT_EQ(positions, 132);
}

TEST_F(FenText, FieldsAsTheReaderTakesThem) {
    struct Case {
        const char* text;
        int side;
        int castling;
        const char* written; // fen_text afterwards
    } cases[] = {
        {"8/8/8/8/8/8/8/K6k b - -", BLACK_SIDE, 0, "8/8/8/8/8/8/8/K6k b - - "},
        {"8/8/8/8/8/8/8/K6k w - -", WHITE_SIDE, 0, "8/8/8/8/8/8/8/K6k w - - "},
        // Runs of empty squares written in several digits still cover eight squares.
        {"4k3/8/8/8/8/8/8/22K111 w - -", WHITE_SIDE, 0, "4k3/8/8/8/8/8/8/4K3 w - - "},
        // Missing third and fourth fields count as "-".
        {"r3k2r/8/8/8/8/8/8/R3K2R w", WHITE_SIDE, 0, "r3k2r/8/8/8/8/8/8/R3K2R w - - "},
        {"r3k2r/8/8/8/8/8/8/R3K2R w Kq", WHITE_SIDE, 9, "r3k2r/8/8/8/8/8/8/R3K2R w Kq - "},
        // Rights the board does not allow are dropped.
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBN1 w KQkq -", WHITE_SIDE, 2 | 4 | 8,
         "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBN1 w Qkq - "},
        {"r3k2r/8/8/8/8/8/8/R4K1R w KQkq -", WHITE_SIDE, 12, "r3k2r/8/8/8/8/8/8/R4K1R w kq - "},
        {"1r2k2r/8/8/8/8/8/8/R3K2R b KQkq -", BLACK_SIDE, 7, "1r2k2r/8/8/8/8/8/8/R3K2R b KQk - "},
        {"r3k3/8/8/8/8/8/8/R3K2R b KQkq -", BLACK_SIDE, 11, "r3k3/8/8/8/8/8/8/R3K2R b KQq - "},
        {"r2k3r/8/8/8/8/8/8/R3K2R w KQkq -", WHITE_SIDE, 3, "r2k3r/8/8/8/8/8/8/R3K2R w KQ - "},
        // "-" inside the word and repeated letters are harmless.
        {"r3k2r/8/8/8/8/8/8/R3K2R w K-kKKk -", WHITE_SIDE, 5, "r3k2r/8/8/8/8/8/8/R3K2R w Kk - "},
        // Leading blanks, move counters, EPD operations and line ends are ignored.
        {"   \t r3k2r/8/8/8/8/8/8/R3K2R b kq - 12 40", BLACK_SIDE, 12,
         "r3k2r/8/8/8/8/8/8/R3K2R b kq - "},
        {"r3k2r/8/8/8/8/8/8/R3K2R w KQ - bm O-O; id \"castle.1\";", WHITE_SIDE, 3,
         "r3k2r/8/8/8/8/8/8/R3K2R w KQ - "},
        {"r3k2r/8/8/8/8/8/8/R3K2R w KQ -\r\n", WHITE_SIDE, 3, "r3k2r/8/8/8/8/8/8/R3K2R w KQ - "},
        // Missing kings and pawns on the edge ranks are taken as given.
        {"P7/8/8/8/8/8/8/7p w - -", WHITE_SIDE, 0, "P7/8/8/8/8/8/8/7p w - - "},
    };
    for (const Case& c : cases) {
        game.move_count = 7;
        EXPECT_EQ(read(c.text, true), "") << c.text;
        EXPECT_EQ(pos.side_to_move, c.side) << c.text;
        EXPECT_EQ(current_castling(pos), c.castling) << c.text;
        EXPECT_EQ(current_fifty(pos), 0) << c.text;
        EXPECT_EQ(game.move_count, 0) << c.text;
        EXPECT_STREQ(fen_text(pos), c.written) << c.text;
        EXPECT_TRUE(position_is_ok(pos)) << c.text;
    }
}

TEST_F(FenText, EpdLineSetsTheSamePositionAsItsFourFields) {
    const char* fields = "r1bqkb1r/pppp1ppp/2n2n2/4p2Q/2B1P3/8/PPPP1PPP/RNB1K1NR w KQkq -";
    read(fields, true);
    static Position alone;
    std::memcpy(&alone, &pos, sizeof alone);
    read("r1bqkb1r/pppp1ppp/2n2n2/4p2Q/2B1P3/8/PPPP1PPP/RNB1K1NR w KQkq - bm Qxf7#; id \"mate.1\";",
         true);
    EXPECT_EQ(std::memcmp(&alone.board, &pos.board, sizeof pos.board), 0);
    EXPECT_EQ(current_key(alone), current_key(pos));
    EXPECT_EQ(current_castling(alone), current_castling(pos));
}

TEST_F(FenText, EnPassantSquares) {
    struct Case {
        const char* text;
        int ep;
    } cases[] = {
        // Kept as given with the pawn that crossed it in front, even if nothing can capture.
        {"4k3/8/8/8/4P3/8/8/4K3 b - e3", E3},
        {"rnbqkbnr/1pp1pppp/p7/3pP3/8/8/PPPP1PPP/RNBQKBNR w KQkq d6", sq("d6")},
        {"4k3/8/8/3p4/8/8/8/4K3 w - d6", sq("d6")},
        // Dropped where a capture onto it could be mistaken for en passant: wrong rank for the
        // side to move, an occupied square, or no pawn in front of it.
        {"4k3/8/8/3p4/4P3/8/8/4K3 w - d5", 0},
        {"4k3/8/8/8/4P3/8/8/4K3 w - e3", 0},
        {"4k3/8/3n4/3p4/8/8/8/4K3 w - d6", 0},
        {"4k3/8/8/8/8/8/8/4K3 w - d6", 0},
        {"4k3/8/8/3P4/8/8/8/4K3 w - d6", 0},
        {"4k3/8/8/8/8/8/8/4K3 b - a3", 0},
    };
    for (const Case& c : cases) {
        read(c.text, true);
        EXPECT_EQ(current_ep(pos), c.ep) << c.text;
        EXPECT_TRUE(position_is_ok(pos)) << c.text;
    }
}

// A refused text prints its message and leaves the position and the game exactly as they were.
TEST_F(FenText, RejectedTextsChangeNothing) {
    struct Case {
        const char* text;
        std::string message;
    } cases[] = {
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR",
         "Bad epd format: rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR\n"},
        {"   8/8/8/8/8/8/8/K6k   ", "Bad epd format: 8/8/8/8/8/8/8/K6k   \n"},
        {"", "Bad epd format: \n"},
        {"r3k2r/8/8/8/8/8/8/R3K2R w KQx -", "Setboard: Bad castle info\n"},
        {"r3k2r/8/8/8/8/8/8/R3K2R b 0 -", "Setboard: Bad castle info\n"},
        // Ranks describing more than eight squares.
        {"rnbqkbnrr/8/8/8/8/8/8/4K2k w - -", "Bad epd format: rnbqkbnrr/8/8/8/8/8/8/4K2k w - -\n"},
        {"8p/8/8/8/8/8/8/K6k w - -", "Bad epd format: 8p/8/8/8/8/8/8/K6k w - -\n"},
        {"8/8/8/8/8/8/8/K6k1 w - -", "Bad epd format: 8/8/8/8/8/8/8/K6k1 w - -\n"},
        {"8/8/8/44p/8/8/8/K6k w - -", "Bad epd format: 8/8/8/44p/8/8/8/K6k w - -\n"},
        {"8/8/8/8/8/8/8/71K6k w - -", "Bad epd format: 8/8/8/8/8/8/8/71K6k w - -\n"},
        {"4k3/9/8/8/8/8/8/4K3 w - -", "Bad epd format: 4k3/9/8/8/8/8/8/4K3 w - -\n"},
        // Ranks describing fewer than eight squares, an empty one included.
        {"4k3/7/8/8/8/8/8/4K3 w - -", "Bad epd format: 4k3/7/8/8/8/8/8/4K3 w - -\n"},
        {"4k3/8/8//8/8/8/4K3 w - -", "Bad epd format: 4k3/8/8//8/8/8/4K3 w - -\n"},
        {"4k3/8/8/8/8/8/8/4K2 w - -", "Bad epd format: 4k3/8/8/8/8/8/8/4K2 w - -\n"},
        // Fewer or more than eight ranks.
        {"4k3/8/8/8/8/8/4K3 w - -", "Bad epd format: 4k3/8/8/8/8/8/4K3 w - -\n"},
        {"4k3 w - -", "Bad epd format: 4k3 w - -\n"},
        {"4k3/8/8/8/8/8/8/4K3/ w - -", "Bad epd format: 4k3/8/8/8/8/8/8/4K3/ w - -\n"},
        {"4k3/8/8/8/8/8/8/4K3/ppp/PPP w - -",
         "Bad epd format: 4k3/8/8/8/8/8/8/4K3/ppp/PPP w - -\n"},
        // Characters that are neither piece letters nor digits 1 to 8.
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNZ w KQkq -",
         "Bad epd format: rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNZ w KQkq -\n"},
        {"4k3/8/8/8/8/8/8/4K3x w - -", "Bad epd format: 4k3/8/8/8/8/8/8/4K3x w - -\n"},
        {"4k3/8/8/8/8/8/8/4K03 w - -", "Bad epd format: 4k3/8/8/8/8/8/8/4K03 w - -\n"},
        {"4k3/8/8/8/8/8/8/4K3\x01 w - -", "Bad epd format: 4k3/8/8/8/8/8/8/4K3\x01 w - -\n"},
        // A side to move other than "w" or "b".
        {"8/8/8/8/8/8/8/K6k x - -", "Bad epd format: 8/8/8/8/8/8/8/K6k x - -\n"},
        {"8/8/8/8/8/8/8/K6k W - -", "Bad epd format: 8/8/8/8/8/8/8/K6k W - -\n"},
        {"8/8/8/8/8/8/8/K6k B - -", "Bad epd format: 8/8/8/8/8/8/8/K6k B - -\n"},
        {"8/8/8/8/8/8/8/K6k white - -", "Bad epd format: 8/8/8/8/8/8/8/K6k white - -\n"},
        {"8/8/8/8/8/8/8/K6k wb - -", "Bad epd format: 8/8/8/8/8/8/8/K6k wb - -\n"},
        {"8/8/8/8/8/8/8/K6k - - -", "Bad epd format: 8/8/8/8/8/8/8/K6k - - -\n"},
        // En-passant words that name no square.
        {"4k3/8/8/8/4P3/8/8/4K3 b - e9", "Bad epd format: 4k3/8/8/8/4P3/8/8/4K3 b - e9\n"},
        {"4k3/8/8/8/4P3/8/8/4K3 b - z3", "Bad epd format: 4k3/8/8/8/4P3/8/8/4K3 b - z3\n"},
        {"4k3/8/8/8/4P3/8/8/4K3 b - e", "Bad epd format: 4k3/8/8/8/4P3/8/8/4K3 b - e\n"},
        {"4k3/8/8/8/4P3/8/8/4K3 b - e3e", "Bad epd format: 4k3/8/8/8/4P3/8/8/4K3 b - e3e\n"},
        {"4k3/8/8/8/4P3/8/8/4K3 b - E3", "Bad epd format: 4k3/8/8/8/4P3/8/8/4K3 b - E3\n"},
    };
    static Position before;
    for (const Case& c : cases) {
        read("r1bqkb1r/pppp1ppp/2n2n2/4p2Q/2B1P3/8/PPPP1PPP/RNB1K1NR b KQkq -", true);
        game.move_count = 5;
        std::memcpy(&before, &pos, sizeof before);
        EXPECT_EQ(read(c.text, false), c.message) << c.text;
        EXPECT_EQ(std::memcmp(&before, &pos, sizeof pos), 0) << c.text;
        EXPECT_EQ(game.move_count, 5) << c.text;
    }
}

// A bogus en-passant square on an occupied square must not turn an ordinary capture there
// into an en-passant capture of a pawn that is not on the board.
TEST_F(FenText, OrdinaryCaptureOnAGivenEnPassantSquare) {
    read("4k3/8/8/3p4/4P3/8/8/4K3 w - d5", true);
    make_move(pos, make_move_word(sq("e4"), sq("d5"), WHITE_PAWN, BLACK_PAWN));
    EXPECT_TRUE(position_is_ok(pos));
    EXPECT_EQ(pos.pawns[1], 0u);
    EXPECT_EQ(pos.board[sq("d5")], WHITE_PAWN);
}

// Boards no search could start from: the plain reader takes them as given, the reader for
// positions to be played refuses them with its message and keeps the previous position.
TEST_F(FenText, PlayableReaderRefusesBoardsBeyondPlay) {
    struct Case {
        const char* text;
        const char* problem; // nullptr: playable
    } cases[] = {
        {"8/8/8/8/8/8/8/K7 w - -", "each side needs exactly one king"},
        {"k7/8/8/8/8/8/8/8 b - -", "each side needs exactly one king"},
        {"k6k/8/8/8/8/8/8/K7 w - -", "each side needs exactly one king"},
        {"k7/8/8/8/8/8/8/KK6 w - -", "each side needs exactly one king"},
        // White to move while Black's king stands attacked by the queen.
        {"4k3/8/8/8/8/8/8/4QK2 w - -", "the side not to move is in check"},
        {"4k3/8/8/8/8/8/3p4/4K3 b - -", "the side not to move is in check"},
        // The side to move may be in check; that is an ordinary position.
        {"4k3/8/8/8/8/8/8/4QK2 b - -", nullptr},
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -", nullptr},
    };
    static Position before;
    for (const Case& c : cases) {
        read("r1bqkb1r/pppp1ppp/2n2n2/4p2Q/2B1P3/8/PPPP1PPP/RNB1K1NR b KQkq -", true);
        game.move_count = 5;
        std::memcpy(&before, &pos, sizeof before);
        ::testing::internal::CaptureStdout();
        bool accepted = read_playable_fen(pos, game, c.text);
        std::string printed = ::testing::internal::GetCapturedStdout();
        if (c.problem) {
            EXPECT_FALSE(accepted) << c.text;
            EXPECT_EQ(printed,
                      std::string("Illegal position (") + c.problem + "): " + c.text + "\n");
            EXPECT_EQ(std::memcmp(&before, &pos, sizeof pos), 0) << c.text;
            EXPECT_EQ(game.move_count, 5) << c.text;
            // The plain reader takes the same board as given.
            read(c.text, true);
        } else {
            EXPECT_TRUE(accepted) << c.text;
            EXPECT_EQ(printed, "") << c.text;
            EXPECT_EQ(game.move_count, 0) << c.text;
        }
    }
}

} // namespace
