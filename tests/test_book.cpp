// The opening book: the file layout, opening damaged files, the cached binary search, the
// weights and listing of the move choice, and learning from results.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "board/notation.h"
#include "book/book.h"
#include "driver/options.h"
#include "tests/board_setup.h"
#include "tests/book_file.h"
#include "tests/e2e.h"

namespace {

// Runs the engine's opening book on small files built from rows of results and checks the text it
// prints, the move it returns and the bytes left on disk. Rows go through write_book_file to path,
// open_book loads them into the global book, and choose_book_move or learn_from_game then works
// from engine's position and game history. Because book is shared by the whole process, a test
// closes one book before it opens the next. Expected keys come from key_after, which replays moves
// from the start position, so a row belongs to the position reached by its last move. BookLearning
// adds a fixed game and checks how its result changes the stored weights.
class BookTest : public ::testing::Test {
  protected:
    void SetUp() override {
        reset_options();
        key_after({}); // the start-up keys
        engine = create_engine_record();
        start_game();
        dir = make_temp_dir();
        path = dir + "/test.bok";
    }
    void TearDown() override {
        // Closed before the directory goes, so that no book file is still open when its folder is
        // removed and the next test starts without a book.
        close_book();
        free_engine_record(engine);
        remove_temp_dir(dir);
    }
    // The start position with an empty game.
    void start_game() {
        // Clearing both records also drops the ratings and the moves of an earlier game, so a test
        // that sets a result or ratings must do so after this call.
        memset(&engine->pos, 0, sizeof(Position));
        memset(engine->history, 0, sizeof(GameHistory));
        engine->history->game_result = NO_RESULT;
        ASSERT_TRUE(read_fen(engine->pos, *engine->history, START_FEN));
    }
    // Opens the book at path and returns what it printed.
    std::string open_at(const std::string& name, int& enabled) {
        // Only one capture of stdout can be active at a time, so the capture spans just the call
        // and ends before another helper starts its own. The caller sets enabled to 1 beforehand;
        // a refused book turns it to 0.
        testing::internal::CaptureStdout();
        open_book(name.c_str(), enabled);
        return testing::internal::GetCapturedStdout();
    }
    // Does not close a book that is already open; callers that open a second one call close_book
    // first. The header text is dropped here, as other tests check it.
    void open_rows(const std::vector<BookRow>& rows) {
        write_book_file(path, rows);
        int enabled = 1;
        open_at(path, enabled);
        ASSERT_TRUE(book_is_open());
    }
    // Moves go through push_game_move and not just onto the board, because the repetition test and
    // learning both depend on the game history. A move that cannot be read stops the helper at
    // once, before a zero move is pushed.
    void play(const std::vector<std::string>& moves) {
        for (const std::string& text : moves) {
            Move m = read_move(engine->pos, text.c_str());
            ASSERT_NE(m, 0u) << text;
            ASSERT_TRUE(push_game_move(engine->pos, *engine->history, m));
        }
    }
    // The move chosen and everything the choice printed.
    Move choose(std::string& printed) {
        testing::internal::CaptureStdout();
        Move m = choose_book_move(*engine);
        printed = testing::internal::GetCapturedStdout();
        return m;
    }
    std::string learn(int side) {
        testing::internal::CaptureStdout();
        learn_from_game(*engine, side);
        return testing::internal::GetCapturedStdout();
    }

    Engine* engine = nullptr;
    std::string dir;
    std::string path;
};

// The listing line of a move without the chosen-move mark in front, "" when it is not listed.
std::string listed(const std::string& printed, const std::string& san) {
    // Column 0 holds the chosen-move mark, so the comparison starts at column 1. The space
    // required on both sides of san keeps "e4" from matching a line for "e4!". The returned text
    // starts at column 1, which makes its offsets one less than those of the printed line.
    size_t start = 0;
    while (start < printed.size()) {
        size_t end = printed.find('\n', start);
        if (end == std::string::npos)
            end = printed.size();
        const std::string line = printed.substr(start, end - start);
        if (line.size() > san.size() + 2 && line.compare(1, san.size() + 2, " " + san + " ") == 0)
            return line.substr(1);
        start = end + 1;
    }
    return "";
}

// A Position whose only meaningful field is its key: enough for the record search.
std::unique_ptr<Position> position_with_key(uint64_t key) {
    auto pos = std::make_unique<Position>();
    memset(pos.get(), 0, sizeof(Position));
    // The zeroed cursor pos->key is 0, so entry 0 of the stack is the current key.
    pos->key_stack[0] = key;
    return pos;
}

// Distinct increasing keys spread over the whole 64-bit range, a fixed sequence.
std::vector<BookRow> filler_rows(int n, uint64_t seed = 1) {
    std::vector<BookRow> rows;
    uint64_t x = seed;
    for (int i = 0; i < n; i++) {
        // Setting the lowest bit makes every key odd, so a key one above or below it is even and
        // cannot be in the book. It can also turn two values into the same key, which is why
        // duplicates are removed below and why the result may hold fewer than n rows.
        x = x * 6364136223846793005ull + 1442695040888963407ull;
        rows.push_back({x | 1, 1, 0, 0, 1, 50000, 0});
    }
    std::sort(rows.begin(), rows.end(),
              [](const BookRow& a, const BookRow& b) { return a.key < b.key; });
    rows.erase(std::unique(rows.begin(), rows.end(),
                           [](const BookRow& a, const BookRow& b) { return a.key == b.key; }),
               rows.end());
    return rows;
}

TEST_F(BookTest, FileLayoutIsLittleEndianAndMatchesAnIndependentWriter) {
    // The eight key bytes all differ, so swapped halves or a reversed byte order would show up.
    // The fields after the key are played, white wins, black wins, draws, learned weight and
    // flags.
    const BookRow row = {0x0102030405060708ull, 9, 5, 3, 1, 50000, 8 | 1};
    const std::string bytes = book_bytes({row}, 42);
    ASSERT_EQ(bytes.size(), 68u + 32u);
    // Key low half first, each field least significant byte first.
    EXPECT_EQ(bytes.substr(68, 8), std::string("\x08\x07\x06\x05\x04\x03\x02\x01", 8));
    // One record and depth 42 (0x2a). The length is given because the text contains zero bytes,
    // which would otherwise end it early.
    EXPECT_EQ(bytes.substr(60, 8), std::string("\x01\0\0\0\x2a\0\0\0", 8));

    BookHeader header;
    decode_book_header(reinterpret_cast<const unsigned char*>(bytes.data()), header);
    EXPECT_STREQ(header.version, "0.3");
    EXPECT_STREQ(header.created, "Tue Dec 22 08:00:00 2026");
    EXPECT_EQ(header.record_count, 1);
    EXPECT_EQ(header.depth, 42);
    BookRecord r;
    decode_book_record(reinterpret_cast<const unsigned char*>(bytes.data()) + 68, r);
    EXPECT_EQ(book_record_key(r), row.key);
    EXPECT_EQ(r.played, 9u);
    EXPECT_EQ(r.white_wins, 5u);
    EXPECT_EQ(r.black_wins, 3u);
    EXPECT_EQ(r.draws, 1u);
    EXPECT_EQ(r.learn, 50000u);
    EXPECT_EQ(r.flags, 9u);

    // Encoding the decoded header and record must give back all 100 bytes, including those behind
    // the text in the version and date fields.
    unsigned char again[68 + 32];
    encode_book_header(header, again);
    encode_book_record(r, again + 68);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(again), sizeof again), bytes);
}

TEST_F(BookTest, DamagedOrForeignFilesAreReportedAndLeftAlone) {
    const std::string good = book_bytes(filler_rows(10));
    std::string garbage(300, '\xab');
    // The header's fields: version 0..31, created 32..59, record count 60..63, depth 64..67.
    const auto with = [&](size_t at, const std::string& bytes) {
        std::string damaged = good;
        damaged.replace(at, bytes.size(), bytes);
        return damaged;
    };
    struct Case {
        const char* name;
        std::string bytes;
        const char* message; // null: the header is refused before any of it is shown
    };
    // The version case is the only one whose header is shown before the refusal: its fields are
    // readable and just the version differs. The huge count would need 374512692 * 32 =
    // 11984406144 bytes, more than 32 bits can hold, so a size worked out in 32 bits would be
    // wrong.
    const Case cases[] = {
        {"empty.bok", "", nullptr},
        {"short.bok", good.substr(0, 40), nullptr},
        {"version.bok", book_bytes(filler_rows(10), 60, "0.2"),
         "Book version 0.2 created Tue Dec 22 08:00:00 2026\n10 book moves, depth=60\n"
         "Fatal: cannot use book version 0.2, expecting 0.3\n"},
        {"garbage.bok", garbage, nullptr},
        // A header written over by other bytes, the records behind it intact.
        {"overwritten.bok", garbage.substr(0, 68) + good.substr(68), nullptr},
        {"unended version.bok", with(0, std::string(32, '3')), nullptr},
        {"control characters in the version.bok", with(0, "0.\x01"), nullptr},
        {"damaged date.bok", with(40, "\x9b[2J\x07"), nullptr},
        {"unended date.bok", with(32, std::string(28, 'x')), nullptr},
        // The header promises more records than the file holds.
        {"truncated.bok", good.substr(0, 68 + 32 * 5), nullptr},
        {"negative.bok", book_bytes(filler_rows(10), 60, "0.3", -3), nullptr},
        {"huge count.bok", book_bytes(filler_rows(10), 60, "0.3", 374512692), nullptr},
        {"negative depth.bok", book_bytes(filler_rows(10), -747421456), nullptr},
        {"depth beyond any game.bok", book_bytes(filler_rows(10), 1001), nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string name = dir + "/" + c.name;
        write_file(name, c.bytes);
        int enabled = 1;
        const std::string printed = open_at(name, enabled);
        EXPECT_EQ(printed, "Open book: " + name + "\n" +
                               (c.message ? c.message : "Invalid book file: " + name + "\n"));
        EXPECT_EQ(enabled, 0);
        EXPECT_FALSE(book_is_open());
        // A refused file must keep its bytes, and with no book open a move choice returns 0 and
        // prints nothing, not even the cache line.
        EXPECT_EQ(read_file(name), c.bytes);
        std::string choice;
        EXPECT_EQ(choose(choice), 0u);
        EXPECT_EQ(choice, "");
    }

    // The extremes of a sound header still open.
    for (int depth : {0, 1000}) {
        SCOPED_TRACE(depth);
        close_book();
        write_file(path, book_bytes(filler_rows(3), depth));
        int enabled = 1;
        EXPECT_NE(open_at(path, enabled).find("3 book moves, depth=" + std::to_string(depth)),
                  std::string::npos);
        EXPECT_TRUE(book_is_open());
    }
    close_book();

    int enabled = 1;
    EXPECT_EQ(open_at("", enabled), "Opening book disabled\n");
    EXPECT_EQ(enabled, 0);
    enabled = 1;
    EXPECT_EQ(open_at(dir + "/missing.bok", enabled),
              "Open book: " + dir + "/missing.bok\nCannot open opening book: " + dir +
                  "/missing.bok: No such file or directory\n");
    EXPECT_EQ(enabled, 0);
    enabled = 1;
    // Text around the message is left open here, unlike in the cases that compare the whole
    // output.
    EXPECT_NE(open_at(dir, enabled).find("Invalid book file: " + dir + "\n"), std::string::npos);
    EXPECT_EQ(enabled, 0);
    EXPECT_FALSE(book_is_open());
}

TEST_F(BookTest, AGoodBookOpensWithItsHeaderShown) {
    // Bytes past the last record do no harm.
    write_file(path, book_bytes(filler_rows(3), 24) + "trailing");
    int enabled = 1;
    EXPECT_EQ(open_at(path, enabled), "Open book: " + path +
                                          "\nBook version 0.3 created Tue Dec 22 08:00:00 2026\n"
                                          "3 book moves, depth=24\n");
    EXPECT_EQ(enabled, 1);
    EXPECT_TRUE(book_is_open());
    // Learning writes to the opened file, so the BookLearning tests depend on an ordinary file
    // being opened for writing.
    EXPECT_FALSE(book.read_only);
}

TEST_F(BookTest, EveryKeyIsFoundAndAbsentKeysAreNot) {
    // 512 records are one scan; above that the midpoints are halved and cached, and in 30000
    // records midpoints 10000 apart share a cache slot.
    for (int size : {1, 512, 513, 5000, 30000}) {
        SCOPED_TRACE(size);
        close_book();
        const std::vector<BookRow> rows = filler_rows(size, uint64_t(size));
        // Removing duplicates could shorten the list, and the indices checked below are right only
        // if exactly size rows remain.
        ASSERT_EQ(int(rows.size()), size);
        open_rows(rows);
        const uint32_t probes_before = book.cache_probes;
        // Small books are checked record by record. In the larger ones every 37th key is looked
        // up, about 136 of 5000, which still reaches all parts of the file.
        for (int i = 0; i < size; i += (size > 600 ? 37 : 1)) {
            auto pos = position_with_key(rows[i].key);
            ASSERT_EQ(find_book_record(*pos, 0, size), i);
        }
        // Below the first key, just above a middle one and just above the last. All three are even
        // while the stored keys are odd, so none can be present.
        for (uint64_t key : {rows[0].key - 1, rows[size / 2].key + 1, rows.back().key + 1}) {
            auto pos = position_with_key(key);
            EXPECT_EQ(find_book_record(*pos, 0, size), -1);
        }
        if (size <= 512)
            EXPECT_EQ(book.cache_probes, probes_before);
        else
            EXPECT_GT(book.cache_probes, probes_before);
        // A search repeated at once finds every midpoint of its path in the cache.
        auto pos = position_with_key(rows[size / 3].key);
        // The first call fills the cache along this path. In the second, the rise in probes must
        // equal the rise in hits; for books of up to 512 records both stay at zero.
        find_book_record(*pos, 0, size);
        const uint32_t probes = book.cache_probes, hits = book.cache_hits;
        EXPECT_EQ(find_book_record(*pos, 0, size), size / 3);
        EXPECT_EQ(book.cache_probes - probes, book.cache_hits - hits);
    }
}

TEST_F(BookTest, WeightsFollowTheMoversResultsTheLearnedWeightAndTheMarks) {
    // d4 with three draws weighs 3 beside every e4 record; e4's share shows its weight.
    struct Case {
        BookRow e4;
        const char* share; // "" when e4 is not listed
        const char* name;
        const char* last;
    };
    // White's weight is two per win plus one per draw, scaled by learn / 50000. One win weighs 2,
    // so the share is 2 / (2 + 3) = 40%; with learn at 25000 it weighs 1, or 25%. The good mark
    // doubles the weight, the very good mark makes it tenfold (10 / 13 = 76.92%), the dubious mark
    // halves it and the bad mark removes it. A last result of lost divides it by eight (16 draws
    // count as 2), won doubles it and a draw leaves it alone.
    const Case cases[] = {
        {book_row({"e2e4"}, 0, 0, 1), " 25.00%", "e4", " "},
        {book_row({"e2e4"}, 1, 0, 0), " 40.00%", "e4", " "},
        {book_row({"e2e4"}, 1, 0, 0, 0, 25000), " 25.00%", "e4", " "},
        {book_row({"e2e4"}, 0, 0, 1, BOOK_MARK_GOOD), " 40.00%", "e4!", " "},
        {book_row({"e2e4"}, 0, 0, 1, BOOK_MARK_VERY_GOOD), " 76.92%", "e4!!", " "},
        {book_row({"e2e4"}, 0, 0, 2, BOOK_MARK_DUBIOUS), " 25.00%", "e4?", " "},
        {book_row({"e2e4"}, 100, 0, 0, BOOK_MARK_BAD), "", "e4??", " "},
        {book_row({"e2e4"}, 0, 0, 16, BOOK_RESULT_LOST), " 40.00%", "e4", "-"},
        {book_row({"e2e4"}, 0, 0, 1, BOOK_RESULT_WON), " 40.00%", "e4", "+"},
        {book_row({"e2e4"}, 0, 0, 1, BOOK_RESULT_DRAW), " 25.00%", "e4", "="},
        // Black's wins count nothing for White's move.
        {book_row({"e2e4"}, 0, 5, 0), "", "e4", " "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name + std::string(" ") + c.share);
        close_book();
        open_rows({c.e4, book_row({"d2d4"}, 0, 0, 3)});
        std::string printed;
        const Move m = choose(printed);
        ASSERT_NE(m, 0u);
        EXPECT_NE(printed.find("  Move    Played   Prop[%]  Score[%]  Last Learn     +        -"
                               "        =\n"),
                  std::string::npos)
            << printed;
        const std::string line = listed(printed, c.name);
        // A move of weight zero is left out of the listing, so d4 must be chosen and carry the
        // whole 100%.
        if (!c.share[0]) {
            EXPECT_EQ(line, "") << printed;
            EXPECT_EQ(m, read_move(engine->pos, "d2d4"));
            EXPECT_NE(listed(printed, "d4").find("100.00%"), std::string::npos) << printed;
            continue;
        }
        ASSERT_NE(line, "") << printed;
        // Offsets into the text from listed, which lacks the mark column: the share takes columns
        // 18 to 24, and the sign of the last result stands in column 39.
        EXPECT_EQ(line.substr(18, 7), c.share) << line;
        EXPECT_EQ(line.substr(39, 1), c.last) << line;
        EXPECT_EQ(count_of(printed, "corrupted book file\n"), 0);
    }
}

TEST_F(BookTest, ListingColumnsAreFromTheChoosingSide) {
    // White to move: 3 wins, 1 loss, 2 draws weigh 8 against d4's 3.
    open_rows({book_row({"e2e4"}, 3, 1, 2), book_row({"d2d4"}, 0, 0, 3)});
    std::string printed;
    choose(printed);
    EXPECT_EQ(listed(printed, "e4"),
              " e4           6    72.73%    66.67%        1.00   50.00%   16.67%   33.33")
        << printed;
    EXPECT_NE(printed.find("\nBook: cache "), std::string::npos);
    EXPECT_NE(printed.find("%, time 0."), std::string::npos) << printed;

    // Black to move: Black's wins are the "+" column.
    close_book();
    play({"e2e4"});
    // Three of the four games were won by Black, which gives a score of 75%, and a stored weight
    // of 100000 is shown as 2.00. With no other book move the share is 100% whatever the weight.
    open_rows({book_row({"e2e4", "e7e5"}, 1, 3, 0, 0, 100000)});
    Move m = choose(printed);
    EXPECT_EQ(m, read_move(engine->pos, "e7e5"));
    EXPECT_EQ(printed.substr(0, printed.find('\n') + 1),
              "  Move    Played   Prop[%]  Score[%]  Last Learn     +        -        =\n");
    EXPECT_EQ(listed(printed, "e5"),
              " e5           4   100.00%    75.00%        2.00   75.00%   25.00%    0.00")
        << printed;
    // The chosen move's line must come directly after the heading, with "*" in its first column.
    EXPECT_EQ(printed.substr(0, printed.find("Book: cache")).find("* e5 "), printed.find('\n') + 1);
}

TEST_F(BookTest, InvalidResultBitsAreReportedAndTheMoveStaysUsable) {
    // The value 3 in the result bits matches none of the results won, lost or drawn. It is
    // reported twice during one choice, yet the draw still gives the move its weight.
    open_rows({book_row({"e2e4"}, 0, 0, 1, 3)});
    std::string printed;
    EXPECT_EQ(choose(printed), read_move(engine->pos, "e2e4"));
    EXPECT_EQ(count_of(printed, "corrupted book file\n"), 2) << printed;
    EXPECT_NE(listed(printed, "e4").find("100.00%"), std::string::npos) << printed;
}

TEST_F(BookTest, AMoveThatRepeatsAPositionWeighsNothing) {
    play({"g1f3", "g8f6", "f3g1"});
    // Ng8 brings back the start position; e5 is the only other book move.
    open_rows({{key_after({}), 100, 0, 100, 0, 50000, 0},
               book_row({"g1f3", "g8f6", "f3g1", "e7e5"}, 0, 0, 1)});
    std::string printed;
    EXPECT_EQ(choose(printed), read_move(engine->pos, "e7e5"));
    EXPECT_EQ(listed(printed, "Ng8"), "") << printed;
}

TEST_F(BookTest, NothingToChooseLeavesThePositionAndPrintsOnlyTheCacheLine) {
    // The copy is compared through same_position, which ignores stack entries above the cursors;
    // those may differ once moves have been tried and taken back.
    auto before = std::make_unique<Position>(engine->pos);
    std::string printed;
    EXPECT_EQ(choose(printed), 0u); // no book open
    EXPECT_EQ(printed, "");
    open_rows(filler_rows(2000));
    EXPECT_EQ(choose(printed), 0u);
    // The random keys match no position after a first move, so the lookups come up empty and no
    // listing is printed.
    EXPECT_EQ(printed.rfind("Book: cache ", 0), 0u) << printed;
    EXPECT_EQ(count_of(printed, "\n"), 1);
    EXPECT_TRUE(same_position(*before, engine->pos));

    // A mated side has no move to look up.
    close_book();
    // Black is checkmated, so there is not a single lookup to report and even the cache line stays
    // away.
    ASSERT_TRUE(read_fen(engine->pos, *engine->history, "7k/6Q1/6K1/8/8/8/8/8 b - -"));
    open_rows({book_row({"e2e4"}, 1, 0, 0)});
    EXPECT_EQ(choose(printed), 0u);
    EXPECT_EQ(printed, "");
}

TEST_F(BookTest, MovesAreDrawnInProportionToTheirWeights) {
    open_rows({book_row({"e2e4"}, 0, 0, 1), book_row({"d2d4"}, 0, 0, 3)});
    const Move e4 = read_move(engine->pos, "e2e4");
    int e4_chosen = 0;
    // The weights are 1 and 3, so about 100 of the 400 choices should be e4. The spread is about
    // 9, which puts the limits of 50 and 150 more than five spreads away and makes a chance
    // failure very unlikely.
    for (int i = 0; i < 400; i++) {
        std::string printed;
        e4_chosen += choose(printed) == e4;
    }
    EXPECT_GT(e4_chosen, 50);
    EXPECT_LT(e4_chosen, 150);
}

TEST_F(BookTest, ARecordThatDoesNotMatchItsKeyTurnsTheBookOff) {
    // e4's record is the first midpoint of 2001 records; the search caches its key. The file
    // then changes under the engine, as when a book is rebuilt while the engine runs.
    const uint64_t e4 = key_after({"e2e4"});
    std::vector<BookRow> rows;
    // A thousand keys on each side of e4's put its record at index 1000 in key order, the middle
    // of 2001.
    for (uint64_t i = 1; i <= 1000; i++) {
        rows.push_back({e4 - i, 1, 0, 0, 1, 50000, 0});
        rows.push_back({e4 + i, 1, 0, 0, 1, 50000, 0});
    }
    rows.push_back(book_row({"e2e4"}, 1, 0, 0));
    open_rows(rows);
    std::string printed;
    ASSERT_EQ(choose(printed), read_move(engine->pos, "e2e4"));
    // The row added last is still e4's. Moving its key to the far end shifts the larger keys down
    // by one, so index 1000 now holds e4 + 1 while the cache still says e4 is there.
    rows.back().key = e4 + 5000;
    write_file(path, book_bytes(rows));
    const std::string before = read_file(path);
    EXPECT_EQ(choose(printed), 0u);
    EXPECT_NE(printed.find("\nSearch failed\n"), std::string::npos) << printed;
    // The mismatch closes the book for good instead of returning a move from the wrong record, and
    // the file is not written to.
    EXPECT_FALSE(book_is_open());
    EXPECT_EQ(read_file(path), before);
}

class BookLearning : public BookTest {
  protected:
    // The engine played White: e4, Nf3 and Bb5 are in the book, and so is Black's e5.
    void SetUp() override {
        // The base fixture must run first, since it sets up the keys that book_row needs and the
        // engine that the games are played on.
        BookTest::SetUp();
        rows = {book_row({"e2e4"}, 10, 5, 5), book_row({"e2e4", "e7e5"}, 3, 3, 4),
                book_row({"e2e4", "e7e5", "g1f3"}, 6, 2, 2),
                book_row({"e2e4", "e7e5", "g1f3", "b8c6", "f1b5"}, 4, 1, 1)};
        game = {"e2e4", "e7e5", "g1f3", "b8c6", "f1b5", "a7a6"};
    }
    // Learns from the game with the result and returns the printed text; the final position
    // must stand again afterwards.
    std::string learn_game(int result, int side, bool reopen = true) {
        if (reopen) {
            close_book();
            open_rows(rows);
        }
        start_game();
        play(game);
        // Set after start_game, which would reset it, and after the moves have been played.
        engine->history->game_result = result;
        auto before = std::make_unique<Position>(engine->pos);
        std::string printed = learn(side);
        EXPECT_TRUE(same_position(*before, engine->pos));
        return printed;
    }
    // The learned weight of the record of the position after the moves, 0 when there is none.
    uint32_t learn_of(const std::vector<std::string>& moves) {
        const uint64_t key = key_after(moves);
        for (const BookRow& r : read_book_rows(path))
            if (r.key == key)
                return r.learn;
        return 0;
    }

    std::vector<BookRow> rows;
    std::vector<std::string> game;
};

TEST_F(BookLearning, AWinRaisesAndALossLowersTheEnginesOwnMoves) {
    // Moves of the engine's own side that are in the book get a mark and their weight before and
    // after; the opponent's moves are listed bare, whether or not the book has them. A win
    // multiplies the weight by 1.1: 50000 becomes 55000.
    EXPECT_EQ(learn_game(RESULT_WHITE_WINS, WHITE_SIDE),
              "Learning from result\nLearning:e4! (1.00==>1.10) e5Nf3! (1.00==>1.10) "
              "Nc6Bb5! (1.00==>1.10) a6\n");
    std::vector<BookRow> learned = read_book_rows(path);
    ASSERT_EQ(learned.size(), rows.size());
    for (const BookRow& r : learned) {
        const bool black_move = r.key == key_after({"e2e4", "e7e5"});
        EXPECT_EQ(r.learn, black_move ? 50000u : 55000u);
        EXPECT_EQ(r.flags, black_move ? 0u : BOOK_RESULT_WON);
    }
    // Nothing but the learned records changed.
    std::vector<BookRow> sorted = rows;
    std::sort(sorted.begin(), sorted.end(),
              [](const BookRow& a, const BookRow& b) { return a.key < b.key; });
    for (size_t i = 0; i < sorted.size(); i++) {
        sorted[i].learn = learned[i].learn;
        sorted[i].flags = learned[i].flags;
    }
    EXPECT_EQ(read_file(path), book_bytes(sorted));

    // Another win on the same book builds on the stored weight: 55000 * 1.1 = 60500.
    learn_game(RESULT_WHITE_WINS, WHITE_SIDE, false);
    EXPECT_EQ(learn_of({"e2e4"}), 60500u);

    // Black lost as well when White won: Black's record of e5 goes down.
    EXPECT_EQ(learn_game(RESULT_WHITE_WINS, BLACK_SIDE),
              "Learning from result\nLearning: e4e5? (1.00==>0.90) Nf3 Bb5\n");
    for (const BookRow& r : read_book_rows(path))
        if (r.key == key_after({"e2e4", "e7e5"})) {
            EXPECT_EQ(r.learn, 45000u);
            EXPECT_EQ(r.flags, BOOK_RESULT_LOST);
        }
}

TEST_F(BookLearning, LearnedWeightsStayBetweenAQuarterAndFour) {
    struct Case {
        uint32_t learn;
        uint32_t flags;
        int result;
        uint32_t new_learn;
        uint32_t new_flags;
    };
    // A win takes 190000 to 209000, which is cut to 200000, and a loss takes 13000 to 11700, which
    // is lifted to 12500. The new result replaces the old result bits as a whole, even when all
    // three are set, while the move's mark is kept. A weight already at the limit still gets its
    // new result.
    const Case cases[] = {
        {190000, 0, RESULT_WHITE_WINS, 200000, BOOK_RESULT_WON},
        {200000, BOOK_RESULT_LOST, RESULT_WHITE_WINS, 200000, BOOK_RESULT_WON},
        {13000, BOOK_RESULT_WON | BOOK_MARK_GOOD, RESULT_BLACK_WINS, 12500,
         BOOK_RESULT_LOST | BOOK_MARK_GOOD},
        {50000, BOOK_MARK_VERY_GOOD | 7, RESULT_BLACK_WINS, 45000,
         BOOK_RESULT_LOST | BOOK_MARK_VERY_GOOD},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.learn);
        for (BookRow& r : rows) {
            r.learn = c.learn;
            r.flags = c.flags;
        }
        learn_game(c.result, WHITE_SIDE);
        for (const BookRow& r : read_book_rows(path))
            if (r.key == key_after({"e2e4"})) {
                EXPECT_EQ(r.learn, c.new_learn);
                EXPECT_EQ(r.flags, c.new_flags);
            }
    }
    // Repeated losses: 50000, 45000, 40500, ... down to the floor.
    for (BookRow& r : rows)
        r.learn = 50000, r.flags = 0;
    learn_game(RESULT_BLACK_WINS, WHITE_SIDE);
    uint32_t expected = 45000;
    // The expected value uses the same whole-number division: 45000, 40500, 36450, 32805, 29524
    // and so on. It reaches 12500 at the fourteenth loss, so the remaining rounds check that the
    // weight stays there.
    for (int i = 0; i < 20; i++) {
        EXPECT_EQ(learn_of({"e2e4"}), expected);
        expected = std::max<uint32_t>(expected * 90 / 100, 12500);
        learn_game(RESULT_BLACK_WINS, WHITE_SIDE, false);
    }
    EXPECT_EQ(expected, 12500u);
}

TEST_F(BookLearning, NothingIsLearnedWithoutADecisionOrAgainstAnUnfairOpponent) {
    struct Case {
        int result;
        int own, opponent;
        const char* message;
    };
    // A loss to an opponent rated 200 higher and a win over one rated 200 lower say little about
    // the opening, so both are ignored. Other tests leave both ratings at zero, a difference of 0,
    // and do learn.
    const Case cases[] = {
        {RESULT_DRAW, 0, 0, "Learning from result\nIgnoring draw\n"},
        {NO_RESULT, 0, 0, "Learning from result\nIgnoring result\n"},
        {RESULT_BLACK_WINS, 2400, 2600, "Learning from result\nIgnore learning strong opponent\n"},
        {RESULT_WHITE_WINS, 2600, 2400, "Learning from result\nIgnore learning weak opponent\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        close_book();
        open_rows(rows);
        const std::string before = read_file(path);
        start_game();
        play(game);
        engine->history->game_result = c.result;
        engine->history->own_rating = c.own;
        engine->history->opponent_rating = c.opponent;
        EXPECT_EQ(learn(WHITE_SIDE), c.message);
        EXPECT_EQ(read_file(path), before);
    }
    // A difference of exactly 150 learns.
    for (int result : {RESULT_WHITE_WINS, RESULT_BLACK_WINS}) {
        close_book();
        open_rows(rows);
        start_game();
        play(game);
        engine->history->game_result = result;
        engine->history->own_rating = result == RESULT_WHITE_WINS ? 2550 : 2400;
        engine->history->opponent_rating = result == RESULT_WHITE_WINS ? 2400 : 2550;
        EXPECT_NE(learn(WHITE_SIDE).find("Learning:e4"), std::string::npos);
    }

    // A read-only book teaches nothing.
    close_book();
    open_rows(rows);
    // Set by hand after opening, because open_rows gives a writable book. The flag alone must stop
    // learning, before the result is even considered.
    book.read_only = 1;
    const std::string before = read_file(path);
    start_game();
    play(game);
    engine->history->game_result = RESULT_WHITE_WINS;
    EXPECT_EQ(learn(WHITE_SIDE), "Book learning disabled\n");
    EXPECT_EQ(read_file(path), before);
}

TEST_F(BookLearning, ThreeNetMissesEndLearning) {
    // Only Bb5 is in the book: e4, Nf3 and a third own move miss first.
    rows = {book_row({"e2e4", "e7e5", "g1f3", "b8c6", "f1b5"}, 4, 1, 1)};
    // White's Nf3, Nc3 and e4 all lead to positions without a record. The third miss ends learning
    // before Black's e5 is listed, so the expected text stops at Nc6, and misses themselves print
    // nothing.
    game = {"g1f3", "g8f6", "b1c3", "b8c6", "e2e4", "e7e5", "f1b5"};
    EXPECT_EQ(learn_game(RESULT_WHITE_WINS, WHITE_SIDE),
              "Learning from result\nLearning: Nf6 Nc6\n");
    // A move found cancels a miss: the third own move is found after two misses.
    rows = {book_row({"g1f3", "g8f6", "b1c3", "b8c6", "e2e4"}, 4, 1, 1),
            book_row({"g1f3", "g8f6", "b1c3", "b8c6", "e2e4", "e7e5", "f1c4"}, 4, 1, 1)};
    game = {"g1f3", "g8f6", "b1c3", "b8c6", "e2e4", "e7e5", "d2d4", "d7d6", "f1c4"};
    EXPECT_EQ(learn_game(RESULT_WHITE_WINS, WHITE_SIDE),
              "Learning from result\nLearning: Nf6 Nc6e4! (1.00==>1.10) e5\n");
}

} // namespace
