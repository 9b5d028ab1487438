// Polyglot books behind the engine's book: opening one by its name, the listing and the choice,
// the moves the "bk" command lists, and learning, which never writes to them.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "board/notation.h"
#include "book/book.h"
#include "driver/options.h"
#include "tests/board_setup.h"
#include "tests/book_file.h"
#include "tests/e2e.h"

namespace {

const char* const FIXTURE_BOOK = QUILLON_TEST_DATA_DIR "/polyglot.bin";

class PolyglotChoice : public ::testing::Test {
  protected:
    void SetUp() override {
        reset_options();
        key_after({}); // the start-up keys
        engine = create_engine_record();
        memset(&engine->pos, 0, sizeof(Position));
        memset(engine->history, 0, sizeof(GameHistory));
        engine->history->game_result = NO_RESULT;
        ASSERT_TRUE(read_fen(engine->pos, *engine->history, START_FEN));
        dir = make_temp_dir();
    }
    void TearDown() override {
        close_book();
        free_engine_record(engine);
        remove_temp_dir(dir);
    }
    std::string open_at(const std::string& name, int& enabled, int& result) {
        testing::internal::CaptureStdout();
        result = open_book(name.c_str(), enabled);
        return testing::internal::GetCapturedStdout();
    }
    Move choose(std::string& printed) {
        testing::internal::CaptureStdout();
        Move m = choose_book_move(*engine);
        printed = testing::internal::GetCapturedStdout();
        return m;
    }
    void play(const std::vector<std::string>& moves) {
        for (const std::string& text : moves)
            ASSERT_TRUE(
                push_game_move(engine->pos, *engine->history, read_move(engine->pos, text.c_str())))
                << text;
    }
    Engine* engine = nullptr;
    std::string dir;
};

TEST_F(PolyglotChoice, ABinFileOpensAsAPolyglotBookForReadingOnly) {
    int enabled = 1, result = 0;
    const std::string printed = open_at(FIXTURE_BOOK, enabled, result);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(enabled, 1);
    EXPECT_EQ(printed,
              std::string("Open book: ") + FIXTURE_BOOK + "\nPolyglot book, 122 entries\n");
    EXPECT_TRUE(book_is_open());
    EXPECT_EQ(book.file, nullptr) << "not read as a book of the own format";
    EXPECT_TRUE(book.read_only);
    close_book();
    EXPECT_FALSE(book_is_open());
}

// A file of odd size, or none, is refused and leaves the engine without a book.
TEST_F(PolyglotChoice, ADamagedOrMissingBinFileIsRefused) {
    const std::string whole = read_file(FIXTURE_BOOK);
    write_file(dir + "/cut.bin", whole.substr(0, whole.size() - 5));
    struct Case {
        std::string name;
        std::string message;
    } cases[] = {
        {dir + "/cut.bin", "Invalid Polyglot book: " + dir +
                               "/cut.bin: 1947 bytes are no whole number of 16-byte entries\n"},
        {dir + "/none.bin",
         "Cannot open opening book: " + dir + "/none.bin: No such file or directory\n"},
    };
    for (const Case& c : cases) {
        int enabled = 1, result = 0;
        const std::string printed = open_at(c.name, enabled, result);
        EXPECT_EQ(result, -1);
        EXPECT_EQ(enabled, 0);
        EXPECT_NE(printed.find(c.message), std::string::npos) << printed;
        EXPECT_FALSE(book_is_open());
        std::string listing;
        EXPECT_EQ(choose(listing), 0u);
        EXPECT_EQ(listing, "");
    }
}

// The listing of the own format: the Polyglot weight in the "Played" column and its share, the
// columns the format has no data for left out.
TEST_F(PolyglotChoice, TheListingShowsTheWeightsAsPlayed) {
    int enabled = 1, result = 0;
    open_at(FIXTURE_BOOK, enabled, result);
    std::string printed;
    const Move m = choose(printed);
    const std::string e4 = read_move(engine->pos, "e2e4") == m ? "*" : " ";
    const std::string d4 = e4 == "*" ? " " : "*";
    EXPECT_TRUE(m == read_move(engine->pos, "e2e4") || m == read_move(engine->pos, "d2d4"));
    EXPECT_EQ(printed.substr(0, printed.rfind("Book: time ")),
              "  Move    Played   Prop[%]  Score[%]  Last Learn     +        -        =\n" + e4 +
                  " e4          44    66.67%\n" + d4 + " d4          22    33.33%\n");
    EXPECT_NE(printed.find("\nBook: time "), std::string::npos) << printed;
    EXPECT_EQ(printed.find("cache"), std::string::npos) << printed;

    // No book move after 1.a3: only the time line.
    play({"a2a3"});
    EXPECT_EQ(choose(printed), 0u);
    EXPECT_EQ(printed.rfind("Book: time ", 0), 0u) << printed;
}

TEST_F(PolyglotChoice, MovesAreDrawnInProportionToTheirWeights) {
    int enabled = 1, result = 0;
    open_at(FIXTURE_BOOK, enabled, result);
    const Move e4 = read_move(engine->pos, "e2e4");
    const Move d4 = read_move(engine->pos, "d2d4");
    int e4_chosen = 0, d4_chosen = 0;
    for (int i = 0; i < 600; i++) {
        std::string printed;
        const Move m = choose(printed);
        e4_chosen += m == e4;
        d4_chosen += m == d4;
    }
    EXPECT_EQ(e4_chosen + d4_chosen, 600);
    // 44 : 22, so about 400 times e4.
    EXPECT_GT(e4_chosen, 340);
    EXPECT_LT(e4_chosen, 460);
}

// Learning leaves a Polyglot book as it is.
TEST_F(PolyglotChoice, LearningIsDisabled) {
    write_file(dir + "/book.bin", read_file(FIXTURE_BOOK));
    int enabled = 1, result = 0;
    open_at(dir + "/book.bin", enabled, result);
    play({"e2e4", "e7e5"});
    engine->history->game_result = RESULT_WHITE_WINS;
    testing::internal::CaptureStdout();
    learn_from_game(*engine, WHITE_SIDE);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Book learning disabled\n");
    close_book();
    EXPECT_EQ(read_file(dir + "/book.bin"), read_file(FIXTURE_BOOK));
}

struct Listed {
    std::string move;
    uint32_t weight, played;
    bool operator==(const Listed&) const = default;
};

std::vector<Listed> listed(Engine& engine) {
    BookMoveInfo moves[MAX_MOVES];
    const int n = list_book_moves(engine, moves);
    std::vector<Listed> out;
    for (int i = 0; i < n; i++)
        out.push_back({move_text(moves[i].move, true), moves[i].weight, moves[i].played});
    return out;
}

// What "bk" shows: the moves the book chooses from, largest weight first, in both formats; moves
// the book holds with no weight are left out.
TEST_F(PolyglotChoice, BookMovesAreListedLargestWeightFirst) {
    int enabled = 1, result = 0;
    open_at(FIXTURE_BOOK, enabled, result);
    EXPECT_EQ(listed(*engine), (std::vector<Listed>{{"e2e4", 44, 44}, {"d2d4", 22, 22}}));
    play({"e2e4", "e7e5", "g1f3", "b8c6", "f1b5", "g8f6"});
    EXPECT_EQ(listed(*engine), (std::vector<Listed>{{"e1g1", 7, 7}}));
    play({"a2a3"});
    EXPECT_EQ(listed(*engine), std::vector<Listed>{});
    close_book();

    // The own format: weight = draws + 2 x the mover's wins; played = the games.
    write_book_file(dir + "/own.bok",
                    {book_row({"e2e4"}, 3, 1, 2), book_row({"d2d4"}, 1, 1, 1),
                     book_row({"c2c4"}, 9, 0, 0, BOOK_MARK_BAD), book_row({"g1f3"}, 0, 5, 0)});
    engine->history->move_count = 0;
    ASSERT_TRUE(read_fen(engine->pos, *engine->history, START_FEN));
    open_at(dir + "/own.bok", enabled, result);
    EXPECT_EQ(listed(*engine), (std::vector<Listed>{{"e2e4", 8, 6}, {"d2d4", 3, 3}}));
    EXPECT_EQ(listed(*engine), listed(*engine)) << "listing chooses nothing and changes nothing";
}

} // namespace
