// Building a book from PGN: results, tags, the depth cut, the minimum, marks, comments and
// variations, temporary files and their merges, and agreement with a direct count of the games.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "board/fen.h"
#include "board/notation.h"
#include "book/book.h"
#include "driver/options.h"
#include "tests/book_file.h"
#include "tests/e2e.h"

namespace {

// Counts of one position, as a direct count over the games gives them.
struct Counts {
    // The zero defaults matter: counts[key] in count_game creates the entry the first time a
    // position is met and increments it at once. The direct count leaves flags at 0.
    uint32_t played = 0, white_wins = 0, black_wins = 0, draws = 0, flags = 0;
};

// Every test works in a fresh temporary directory that is also the working directory, so relative
// names such as games.pgn and test.bok land there and files_here() sees exactly what a build left
// behind.
class BookBuild : public ::testing::Test {
  protected:
    void SetUp() override {
        reset_options();
        key_after({});
        dir = make_temp_dir();
        char here[PATH_MAX];
        // The old working directory has to be read before the chdir below, since TearDown returns
        // to it.
        ASSERT_NE(getcwd(here, sizeof here), nullptr);
        old_dir = here;
        ASSERT_EQ(chdir(dir.c_str()), 0);
    }
    void TearDown() override {
        // The process leaves the directory before it is deleted. Otherwise the next test's getcwd
        // would run in a directory that no longer exists and SetUp would fail.
        EXPECT_EQ(chdir(old_dir.c_str()), 0);
        remove_temp_dir(dir);
    }
    // Builds test.bok from the PGN text; returns what the builder printed.
    std::string build(const std::string& pgn, int depth = 60, int min_played = 1,
                      int pool = BOOK_POOL_RECORDS) {
        // Both file names are fixed, so a second build in the same test overwrites the first one's
        // input and book, and row() then reports on the later build. A small pool makes the
        // builder spill to temporary files.
        write_file("games.pgn", pgn);
        testing::internal::CaptureStdout();
        build_book("games.pgn", "test.bok", depth, min_played, pool);
        return testing::internal::GetCapturedStdout();
    }
    // The record of the position after the moves; played 0 when it is not in the book.
    BookRow row(const std::vector<std::string>& moves) {
        const uint64_t key = key_after(moves);
        // The book is read again on each call and searched from the front by key, so the answer
        // follows the latest build and does not depend on the order of the records.
        for (const BookRow& r : read_book_rows("test.bok"))
            if (r.key == key)
                return r;
        // A played count of 0 can stand for "absent" because the builds here use a minimum of at
        // least 1, so a stored record has been played at least once.
        return {key, 0, 0, 0, 0, 0, 0};
    }
    std::vector<std::string> files_here() {
        std::vector<std::string> names;
        for (const auto& e : std::filesystem::directory_iterator("."))
            names.push_back(e.path().filename().string());
        // A directory iterator gives names in no fixed order; sorting lets tests compare with a
        // literal list. Hidden files are listed too, so a leftover of any name makes the
        // comparison fail.
        std::sort(names.begin(), names.end());
        return names;
    }

    std::string dir;
    std::string old_dir;
};

// The arguments after played run white, black, draws. The three need not add up to played, because
// a game without a known result raises played alone. Flags and learn are not compared.
void expect_counts(const BookRow& r, uint32_t played, uint32_t white, uint32_t black,
                   uint32_t draws) {
    EXPECT_EQ(r.played, played);
    EXPECT_EQ(r.white_wins, white);
    EXPECT_EQ(r.black_wins, black);
    EXPECT_EQ(r.draws, draws);
}

TEST_F(BookBuild, ResultsComeFromTheResultTagAndCarryOver) {
    // Six games in one text, most of them without an Event tag, so the builder must find the game
    // boundaries from the results and the tags. The third game has no Result tag and takes the 1-0
    // of the second.
    const std::string printed =
        build("1. e4 e5 2. Nf3 *\n\n"                               // no Result tag yet
              "[Event \"x\"]\n[Result \"1-0\"]\n\n1. e4 c5 1-0\n\n" // White won
              "1. e4 e5 1-0\n\n"                                    // keeps 1-0
              "[Result \"0-1\"]\n1.d4 d5 0-1\n"                     // numbers joined to moves
              "[Result \"1/2-1/2\"]\n1. d4 1... d5 2. c4 1/2-1/2\n" // three-dot numbers
              "[Result \"1-0\"]\n[FEN \"8/8/8/8/8/8/8/K6k w - -\"]\n1. d4 d5 1-0\n");
    // Games 1, 2 and 3 open with e4. The first was read before any Result tag, so it adds to
    // played but to no result: 3 played, 2 won by White.
    expect_counts(row({"e2e4"}), 3, 2, 0, 0);
    expect_counts(row({"e2e4", "e7e5"}), 2, 1, 0, 0);
    expect_counts(row({"e2e4", "e7e5", "g1f3"}), 1, 0, 0, 0);
    expect_counts(row({"e2e4", "c7c5"}), 1, 1, 0, 0);
    // The game after the FEN tag is not used.
    expect_counts(row({"d2d4"}), 2, 0, 1, 1);
    expect_counts(row({"d2d4", "d7d5", "c2c4"}), 1, 0, 0, 1);
    EXPECT_EQ(count_of(printed, "SN\n"), 1);
    EXPECT_NE(printed.find("Creating book test.bok 60\n"), std::string::npos) << printed;
    EXPECT_NE(printed.find("Removing moves played lesser then 1 times\n"), std::string::npos);
    // A newly built record has learn at 50000, whatever its results are.
    EXPECT_EQ(row({"e2e4"}).learn, 50000u);
    // The seven are e4, e4 e5, e4 e5 Nf3, e4 c5, d4, d4 d5 and d4 d5 c4. The start position itself
    // gets no record.
    EXPECT_EQ(read_book_rows("test.bok").size(), 7u);
    // Only the book is left.
    EXPECT_EQ(files_here(), (std::vector<std::string>{"games.pgn", "test.bok"}));
}

TEST_F(BookBuild, DepthAndMinimumLimitTheBook) {
    const std::string games = "[Result \"1-0\"]\n1. e4 e5 2. Nf3 Nc6 3. Bb5 1-0\n"
                              "[Result \"0-1\"]\n1. e4 e5 2. Nf3 Nf6 0-1\n"
                              "[Result \"0-1\"]\n1. d4 0-1\n";
    // Depth counts plies, not full moves: at 3, the position after 2. Nf3 is the last one kept and
    // 2... Nc6 is cut. That leaves e4, e4 e5, e4 e5 Nf3 and d4.
    build(games, 3, 1);
    EXPECT_EQ(row({"e2e4", "e7e5", "g1f3"}).played, 2u);
    EXPECT_EQ(row({"e2e4", "e7e5", "g1f3", "b8c6"}).played, 0u);
    EXPECT_EQ(read_book_rows("test.bok").size(), 4u);

    // With a minimum of 2, the positions after Nc6, Bb5, Nf6 and d4 fall out, each having been
    // played once. The count of 2 for Nf3, not 4, also shows that a rebuild replaces the book and
    // does not add to it.
    build(games, 60, 2);
    EXPECT_EQ(read_book_rows("test.bok").size(), 3u);
    expect_counts(row({"e2e4", "e7e5", "g1f3"}), 2, 1, 1, 0);
    EXPECT_EQ(row({"d2d4"}).played, 0u);
}

TEST_F(BookBuild, MarksCommentsVariationsAndGlyphs) {
    build("[Result \"1/2-1/2\"]\n"
          "1. e4! e5!! 2. Nf3?? Nc6? 3. Bb5!? a6 $1 {a comment (with e4)} 4. Ba4 {one}\n"
          "(4. Bxc6 (4. Bc4 Bc5) dxc6) Nf6 ( 4... b5\n5. Bb3 ) 5. O-O 1/2-1/2\n");
    // A mark is stored with the position that the marked move leads to, so 1. e4! is found in the
    // record after e2e4.
    EXPECT_EQ(row({"e2e4"}).flags, BOOK_MARK_GOOD);
    EXPECT_EQ(row({"e2e4", "e7e5"}).flags, BOOK_MARK_VERY_GOOD);
    EXPECT_EQ(row({"e2e4", "e7e5", "g1f3"}).flags, BOOK_MARK_BAD);
    EXPECT_EQ(row({"e2e4", "e7e5", "g1f3", "b8c6"}).flags, BOOK_MARK_DUBIOUS);
    // The mark !? sets no flag, unlike the four marks before it.
    EXPECT_EQ(row({"e2e4", "e7e5", "g1f3", "b8c6", "f1b5"}).flags, 0u);
    const BookRow castled =
        row({"e2e4", "e7e5", "g1f3", "b8c6", "f1b5", "a7a6", "b5a4", "g8f6", "e1g1"});
    // This record exists only if the main line was picked up again after the comment, the nested
    // variation and the one that runs over a line end; a single move taken from any of them would
    // have led to another position.
    expect_counts(castled, 1, 0, 0, 1);
    // Nothing of the variations is counted.
    EXPECT_EQ(read_book_rows("test.bok").size(), 9u);
}

TEST_F(BookBuild, AnInvalidMoveIsReportedAndItsGameIsNotReplayedFurther) {
    const std::string printed = build("[Event \"one\"]\n[Result \"1-0\"]\n\n"
                                      "1. e4 e5 2. Qh8 Nc6 3. Nf3 1-0\n\n"
                                      "[Event \"two\"]\n1. e4 e6\n2. d4 1-0\n\n"
                                      "[Event \"three\"]\n1. e4 e5 2. Qh5 Nc6\n"
                                      "3. Qxe5+ Nf6 4. Nf3 1-0\n");
    // Qh8 cannot be played; Nf6 leaves Black's king in check. Each report names the game and
    // the line of the file.
    EXPECT_EQ(count_of(printed, "Invalid move: "), 2) << printed;
    // Qh8 matches no move of the position, so the report has no squares to show and prints Nomove.
    // The Nf6 of the third game was read as a move and is named by its squares.
    EXPECT_NE(printed.find("Invalid move: Nomove (game 1, line 4)\n"), std::string::npos)
        << printed;
    EXPECT_NE(printed.find("Invalid move: g8-f6 (game 3, line 12)\n"), std::string::npos)
        << printed;
    // Two positions come from game 1 (e4, e4 e5), two more from game 2 (e6, d4) and three more
    // from game 3 (Qh5, Nc6, Qxe5+).
    EXPECT_EQ(read_book_rows("test.bok").size(), 7u);
    EXPECT_EQ(row({"e2e4", "e7e5", "d1h5", "b8c6", "h5e5"}).played, 1u);
    EXPECT_EQ(row({"e2e4"}).played, 3u);
    EXPECT_EQ(row({"e2e4", "e7e6", "d2d4"}).played, 1u);
}

TEST_F(BookBuild, FullPoolsAreSpilledAndMergedIntoTheSameBook) {
    std::string games;
    const char* const lines[] = {"1. e4 e5 2. Nf3 Nc6 3. Bb5 a6", "1. d4 d5 2. c4 e6 3. Nc3 Nf6",
                                 "1. e4 c5 2. Nf3 d6 3. d4 cxd4", "1. c4 e5 2. Nc3 Nf6 3. g3 d5",
                                 "1. e4 e5 2. Nf3 Nf6 3. Nxe5 d6"};
    // Three copies of five games spread the same positions over different temporary files, and the
    // middle copy has the other result. The merge must therefore add records up: the position
    // after e4 comes from nine games, six won by White and three by Black.
    for (int copy = 0; copy < 3; copy++)
        for (const char* line : lines)
            games +=
                std::string("[Result \"") + (copy == 1 ? "0-1" : "1-0") + "\"]\n" + line + " *\n";
    build(games);
    const std::string whole = read_file("test.bok");
    // Pools of 7 records: 13 temporary files and the last, one merge; pools of 1: 91 files,
    // merges of 20.
    for (int pool : {7, 1}) {
        SCOPED_TRACE(pool);
        const std::string printed = build(games, 60, 1, pool);
        // Without this check the comparison below would also pass if the pool size were ignored
        // and nothing had been spilled.
        EXPECT_NE(printed.find("Merging book.tmp."), std::string::npos);
        // Together the two comparisons cover the file from byte 60 to its end; the first 60 bytes
        // are left out.
        EXPECT_EQ(read_file("test.bok").substr(68), whole.substr(68));
        EXPECT_EQ(read_file("test.bok").substr(60, 8), whole.substr(60, 8));
        EXPECT_EQ(files_here(), (std::vector<std::string>{"games.pgn", "test.bok"}));
    }
    const std::string printed = build(games, 60, 1, 1);
    // The first merge takes the newest 20 files, 90 down to 71, and writes its output under the
    // last of these names. The next merge therefore starts with book.tmp.71 again, followed by 70.
    EXPECT_NE(printed.find("Merging book.tmp.90 book.tmp.89"), std::string::npos) << printed;
    EXPECT_NE(printed.find("book.tmp.71\nMerging book.tmp.71 book.tmp.70"), std::string::npos)
        << printed;
}

// Counts the first 60 plies of one game's move text on a board of its own.
void count_game(const std::string& moves, int result, std::map<uint64_t, Counts>& counts) {
    std::string flat; // without comments and variations
    // Nesting depths. The openers are added before a character is tested and the closers
    // subtracted after it, so the brackets themselves stay out of flat along with what they
    // enclose.
    int comment = 0, variation = 0;
    for (char c : moves) {
        comment += c == '{';
        if (!comment) {
            // Parentheses are looked at only outside comments; in {a comment (with e4)} they must
            // not open a variation.
            variation += c == '(';
            if (!variation)
                flat += c;
            // The test for a depth above 0 keeps a stray closing parenthesis from driving the
            // depth negative, which would count as true above and drop the rest of the game.
            variation -= c == ')' && variation > 0;
        }
        comment -= c == '}' && comment > 0;
    }
    std::vector<std::string> played;
    std::istringstream words(flat);
    for (std::string w; words >> w;) {
        if (w[0] == '$' || w == "1-0" || w == "0-1" || w == "1/2-1/2" || w == "*")
            continue;
        // Cuts a move number off the front: "1.d4" becomes "d4", while "12." and "4..." become
        // empty and are dropped below.
        const size_t dot = w.rfind('.');
        if (dot != std::string::npos)
            w = w.substr(dot + 1);
        if (!w.empty())
            played.push_back(w);
    }
    auto pos = std::make_unique<Position>();
    auto history = std::make_unique<GameHistory>();
    memset(pos.get(), 0, sizeof(Position));
    memset(history.get(), 0, sizeof(GameHistory));
    read_fen(*pos, *history, "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -");
    // The limit of 60 must equal the depth given to build_book in the collection test, or the two
    // counts cover different positions.
    for (size_t ply = 0; ply < played.size() && ply < 60; ply++) {
        const Move m = read_move(*pos, played[ply].c_str());
        // An unreadable move fails the test and ends this game, but the positions before it remain
        // counted, as they do in the builder.
        EXPECT_NE(m, 0u) << played[ply];
        if (m == 0)
            return;
        make_move(*pos, m);
        // The key is taken after the move, so the start position is not counted. A position
        // reached by different move orders shares one entry, and one that recurs within a game is
        // counted each time.
        Counts& c = counts[current_key(*pos)];
        c.played++;
        c.white_wins += result == 1;
        c.black_wins += result == 2;
        c.draws += result == 3;
    }
}

// An independent count over a collection whose games each begin with an Event tag and carry a
// Result tag: the tag lines are read as lines, the move text as words.
std::map<uint64_t, Counts> direct_count(const std::string& pgn_path) {
    std::ifstream in(pgn_path, std::ios::binary);
    std::map<uint64_t, Counts> counts;
    std::string moves;
    // 0 until the first Result tag, then 1 for White, 2 for Black, 3 for a draw and 4 for any
    // other value. It is not reset between games, so a game without the tag takes the previous
    // one, as in the builder.
    int result = 0;
    bool from_fen = false;
    // Closes the game collected so far. It uses the result as it stands at the call, so it must
    // run before the next game's Result tag is read; that is why each game has to begin with its
    // Event tag.
    auto finish = [&] {
        // Games from a set-up position and games with an unknown result value are left out
        // altogether, as the builder leaves them out.
        if (!moves.empty() && !from_fen && result != 4)
            count_game(moves, result, counts);
        moves.clear();
        from_fen = false;
    };
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.rfind("[Event ", 0) == 0)
            finish();
        if (line.rfind("[Result \"", 0) == 0) {
            // The value starts at index 9, just behind the opening quote. For [Result "1-0"] the
            // closing quote is at 12, so three characters are taken.
            const std::string value = line.substr(9, line.find('"', 9) - 9);
            result = value == "1-0" ? 1 : value == "0-1" ? 2 : value == "1/2-1/2" ? 3 : 4;
        } else if (line.rfind("[FEN ", 0) == 0) {
            from_fen = true;
        } else if (line.empty() || line[0] != '[') {
            // The added space keeps the last word of one line apart from the first word of the
            // next. Blank lines add just a space, which count_game skips.
            moves += line + " ";
        }
    }
    // No Event tag follows the last game, so it has to be closed here or it would be missing from
    // the count.
    finish();
    return counts;
}

TEST_F(BookBuild, ABookOfACollectionAgreesWithADirectCountOfItsGames) {
    const std::string pgn =
        std::string(QUILLON_SHARED_DATA_DIR) + "/pgn/collections/capablanca.pgn";
    if (!std::filesystem::exists(pgn))
        GTEST_SKIP() << "the shared game collections are not beside the clone";
    testing::internal::CaptureStdout();
    build_book(pgn.c_str(), "test.bok", 60, 2);
    const std::string printed = testing::internal::GetCapturedStdout();
    // Nothing may have been rejected while reading; a game cut short would make the counts differ
    // for a reason other than the counting.
    EXPECT_EQ(printed.find("Invalid move"), std::string::npos) << printed;

    std::map<uint64_t, Counts> expected = direct_count(pgn);
    // Matches the minimum of 2 given to build_book, since the direct count has no minimum of its
    // own.
    std::erase_if(expected, [](const auto& e) { return e.second.played < 2; });
    const std::vector<BookRow> rows = read_book_rows("test.bok");
    // Equal sizes are required before the walk below, which advances e once per row and would
    // otherwise run past the end of the map.
    ASSERT_EQ(rows.size(), expected.size());
    auto e = expected.begin();
    for (const BookRow& r : rows) {
        // The map is in ascending key order, so this also requires the rows of the book to be
        // sorted by key without duplicates. After one mismatch the later pairs would be
        // meaningless, so the test stops.
        ASSERT_EQ(r.key, e->first);
        EXPECT_EQ(r.played, e->second.played);
        EXPECT_EQ(r.white_wins, e->second.white_wins);
        EXPECT_EQ(r.black_wins, e->second.black_wins);
        EXPECT_EQ(r.draws, e->second.draws);
        EXPECT_EQ(r.learn, 50000u);
        ++e;
    }

    // The engine plays and lists the start position's moves with those counts.
    ProgramResult run = run_quillon({"-B", "test.bok"}, dir, "book\ngo\n");
    for (const char* move : {"e2e4", "d2d4"}) {
        const Counts& c = expected[key_after({move})];
        const std::string san = std::string(move) == "e2e4" ? "e4" : "d4";
        char played[16];
        // The count is right-aligned in seven columns: 123 becomes four spaces and the digits. The
        // line searched for is the move, five spaces and this field.
        snprintf(played, sizeof played, "%7u", c.played);
        EXPECT_NE(run.out.find(" " + san + "     " + played), std::string::npos) << run.out;
    }
    EXPECT_NE(run.out.find("Suggested move: "), std::string::npos);
    EXPECT_NE(run.out.find(" score 0.00\n"), std::string::npos) << run.out;
}

TEST_F(BookBuild, TheProgramBuildsWithDashIAndReportsBadInput) {
    // At a depth of one ply the two games share their only counted position, so the book has a
    // single record played twice.
    write_file("games.pgn", "[Result \"1-0\"]\n1. e4 e5 1-0\n[Result \"1-0\"]\n1. e4 c5 1-0\n");
    ProgramResult r =
        run_quillon({"-I", "games.pgn", "-B", "made.bok", "-P", "1", "-D", "1"}, dir, "");
    EXPECT_EQ(r.status, 0);
    ASSERT_EQ(read_book_rows(dir + "/made.bok").size(), 1u);
    EXPECT_EQ(read_book_rows(dir + "/made.bok")[0].played, 2u);

    // A Result tag of another value loses its game (and the next one without a tag of its own),
    // not the build; the report names the game and the line.
    write_file("games.pgn", "[Result \"1-0\"]\n1. e4 e5 1-0\n"
                            "[Result \"2-0\"]\n1. d4 d5 1-0\n1. d4 Nf6 1-0\n"
                            "[Result \"0-1\"]\n1. e4 c5 0-1\n");
    r = run_quillon({"-I", "games.pgn", "-B", "made.bok", "-P", "1", "-D", "1"}, dir, "");
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.out.find("Parse error: \"2-0\"] (game 2, line 3)\n"), std::string::npos) << r.out;
    const std::vector<BookRow> rows = read_book_rows(dir + "/made.bok");
    // Both d4 games are missing: the one with the 2-0 tag and the untagged one after it, which
    // inherits the unusable value. The next good tag ends this, so e4 is counted from the first
    // and the last game, one win for each side.
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].key, key_after({"e2e4"}));
    EXPECT_EQ(rows[0].played, 2u);
    EXPECT_EQ(rows[0].black_wins, 1u);
}

TEST_F(BookBuild, TemporaryFilesNeverMeetTheUsersFilesAndAreGoneAfterwards) {
    // Files of the builder's own names, here and beside the book, stay as they are.
    ASSERT_EQ(mkdir("books", 0755), 0);
    // These are the names the builder prints for its own temporary files. Each decoy holds its own
    // name and place, so a file that was overwritten or swapped with another would be noticed.
    const std::vector<std::string> decoys = {"book.tmp", "book.tmp.0", "book.tmp.1"};
    for (const std::string& name : decoys) {
        write_file(name, "mine: " + name);
        write_file("books/" + name, "mine too: " + name);
    }
    write_file("games.pgn", "[Result \"1-0\"]\n1. e4 e5 2. Nf3 Nc6 1-0\n"
                            "[Result \"0-1\"]\n1. d4 d5 2. c4 e6 0-1\n"
                            "[Result \"1-0\"]\n1. e4 c5 2. Nf3 d6 1-0\n");
    testing::internal::CaptureStdout();
    build_book("games.pgn", "books/test.bok", 60, 1, 3); // pools of 3: five temporary files
    const std::string printed = testing::internal::GetCapturedStdout();
    EXPECT_NE(printed.find("Merging book.tmp.4 book.tmp.3 book.tmp.2 book.tmp.1 book.tmp.0\n"),
              std::string::npos)
        << printed;
    // The messages name book.tmp.0 and book.tmp.1, yet the files of those names are untouched both
    // here and beside the book: the builder's own files are in a folder apart.
    for (const std::string& name : decoys) {
        EXPECT_EQ(read_file(name), "mine: " + name);
        EXPECT_EQ(read_file("books/" + name), "mine too: " + name);
    }
    // Three games of four plies give 12 records, and the position after e4 is shared by two of
    // them, which leaves 11 positions.
    EXPECT_EQ(read_book_rows("books/test.bok").size(), 11u);
    EXPECT_EQ(files_here(), (std::vector<std::string>{"book.tmp", "book.tmp.0", "book.tmp.1",
                                                      "books", "games.pgn"}));
    std::vector<std::string> beside;
    for (const auto& e : std::filesystem::directory_iterator("books"))
        beside.push_back(e.path().filename().string());
    std::sort(beside.begin(), beside.end());
    EXPECT_EQ(beside,
              (std::vector<std::string>{"book.tmp", "book.tmp.0", "book.tmp.1", "test.bok"}));
}

TEST_F(BookBuild, ABuildThatCannotWriteKeepsTheOldBookAndLeavesNothingBehind) {
    // 400 games of two plies: some 13 KB of records, more than the file size limit allows.
    const char* const white[] = {"a3", "a4", "b3", "b4", "c3", "c4", "d3",  "d4",  "e3",  "e4",
                                 "f3", "f4", "g3", "g4", "h3", "h4", "Na3", "Nc3", "Nf3", "Nh3"};
    const char* const black[] = {"a6", "a5", "b6", "b5", "c6", "c5", "d6",  "d5",  "e6",  "e5",
                                 "f6", "f5", "g6", "g5", "h6", "h5", "Na6", "Nc6", "Nf6", "Nh6"};
    std::string games;
    // Each of White's 20 first moves is paired with each of Black's 20 replies: 20 positions after
    // one ply and 400 after two, the 420 expected at the end.
    for (const char* w : white)
        for (const char* b : black)
            games += std::string("[Result \"1-0\"]\n1. ") + w + " " + b + " 1-0\n";
    write_file("games.pgn", games);
    write_book_file("made.bok", {book_row({"e2e4"}, 1, 0, 0)});
    const std::string before = read_file("made.bok");

    // The shell ignores the signal of the limit, so that the writes fail instead.
    const ProgramResult r =
        run_program("/bin/sh",
                    {"-c", "trap '' XFSZ; ulimit -f 8; exec \"$0\" -I games.pgn -B made.bok -P 1",
                     QUILLON_BINARY},
                    dir, "");
    // With sh -c the first argument after the script becomes $0, here the engine. An ignored
    // signal stays ignored across exec, so the engine's write gets an error instead of the process
    // being killed. The limit of 8 blocks is at most 8 KB, whether a shell counts 512 or 1024
    // bytes to a block.
    EXPECT_EQ(r.status, 1) << r.out << r.err;
    EXPECT_NE(r.out.find("book: fwrite: File too large\n"), std::string::npos) << r.out;
    // The message gives the resolved path of the temporary folder, hence canonical. What follows
    // "tmp-" is not known beforehand, so the start and the end of the message are checked
    // separately.
    const std::string folder = std::filesystem::canonical(dir).string() + "/made.bok.tmp-";
    EXPECT_EQ(r.err.find("Cannot build made.bok: writing the temporary file " + folder), 0u)
        << r.err;
    EXPECT_NE(r.err.find("/book.tmp.0: File too large\nThe book made.bok is left as it was\n"),
              std::string::npos)
        << r.err;
    EXPECT_EQ(read_file("made.bok"), before);
    EXPECT_EQ(files_here(), (std::vector<std::string>{"games.pgn", "made.bok"}));

    // Without the limit the same build replaces the book.
    const ProgramResult ok = run_quillon({"-I", "games.pgn", "-B", "made.bok", "-P", "1"}, dir, "");
    EXPECT_EQ(ok.status, 0);
    EXPECT_EQ(read_book_rows("made.bok").size(), 420u);
    EXPECT_EQ(files_here(), (std::vector<std::string>{"games.pgn", "made.bok"}));
}

// A -I job that cannot do its work says why on standard error, exits with status 1 and leaves
// every file as it was: the old book byte for byte, and nothing of the build behind.
TEST_F(BookBuild, ADashIJobThatCannotBuildSaysWhyExitsOneAndLeavesTheOldBook) {
    write_file("games.pgn", "[Result \"1-0\"]\n1. e4 e5 1-0\n");
    write_book_file("keep.bok", {book_row({"d2d4"}, 1, 0, 0)});
    ASSERT_EQ(mkdir("folder", 0755), 0);
    write_file("empty.pgn", "");
    // A program's text: "1.0" reads as the start of a game, but nothing in it is a move.
    write_file("program.c", "#include <stdio.h>\nint main(void) {\n    double x = 1.0;\n"
                            "    printf(\"%f\\n\", x); /* e4 */\n    return 0;\n}\n");
    std::string binary;
    // A fixed formula gives the same bytes in every run, so a failure can be repeated.
    for (int i = 0; i < 4096; i++)
        binary += char((i * 7919 + (i >> 3) * 31) & 0xff);
    write_file("binary.dat", binary);
    // A sound game, but it starts from a set-up position and is not counted, which leaves the file
    // with no games to count.
    write_file("set-up.pgn", "[Result \"1-0\"]\n[FEN \"4k3/8/8/8/8/8/4P3/4K3 w - -\"]\n"
                             "1. e4 Kd7 1-0\n");
    // A symbolic and a hard link give games.pgn two more names. Comparing path strings would not
    // show that the book and the PGN file are one and the same.
    ASSERT_EQ(symlink("games.pgn", "link.bok"), 0);
    ASSERT_EQ(link("games.pgn", "hard.bok"), 0);
    ASSERT_EQ(mkfifo("fifo.bok", 0644), 0);
    write_file("locked.pgn", "[Result \"1-0\"]\n1. e4 e5 1-0\n");
    // The text of the file is a good game, so the missing read permission is the only thing that
    // can stop the build.
    ASSERT_EQ(chmod("locked.pgn", 0), 0);

    const std::string kept = "The book keep.bok is left as it was\n";
    const std::string no_games = " holds no games to count\n" + kept;
    struct Case {
        std::string pgn, book, err;
    };
    // Each err is the complete standard error and is compared for equality. Where the target is a
    // folder or a fifo, there is no old book, and the closing line about it is absent.
    std::vector<Case> cases = {
        {"folder", "keep.bok", "folder: Is a directory\n" + kept},
        {"missing.pgn", "keep.bok", "missing.pgn: No such file or directory\n" + kept},
        {"/dev/null", "keep.bok", "Cannot build keep.bok: /dev/null" + no_games},
        {"empty.pgn", "keep.bok", "Cannot build keep.bok: empty.pgn" + no_games},
        {"program.c", "keep.bok", "Cannot build keep.bok: program.c" + no_games},
        {"binary.dat", "keep.bok", "Cannot build keep.bok: binary.dat" + no_games},
        {"set-up.pgn", "keep.bok", "Cannot build keep.bok: set-up.pgn" + no_games},
        // The book would be written over the games it is built from.
        {"games.pgn", "games.pgn",
         "Cannot build games.pgn: it is the PGN file games.pgn itself\n"
         "The book games.pgn is left as it was\n"},
        {"games.pgn", "link.bok",
         "Cannot build link.bok: it is the PGN file games.pgn itself\n"
         "The book link.bok is left as it was\n"},
        {"link.bok", "hard.bok",
         "Cannot build hard.bok: it is the PGN file link.bok itself\n"
         "The book hard.bok is left as it was\n"},
        // Renaming the new book over these would replace them.
        {"games.pgn", "folder", "Cannot build folder: it is a folder\n"},
        {"games.pgn", "fifo.bok", "Cannot build fifo.bok: it is not a regular file\n"},
    };
    // A read that fails inside the file: this process's own memory from address 0.
    if (access("/proc/self/mem", R_OK) == 0)
        cases.push_back(
            {"/proc/self/mem", "keep.bok", "/proc/self/mem: Input/output error\n" + kept});
    if (geteuid() != 0) // root reads any file
        cases.push_back({"locked.pgn", "keep.bok", "locked.pgn: Permission denied\n" + kept});

    // Maps each name to its content, so added, removed and changed files all show up. The fifo is
    // not opened, since reading it would wait for a writer, and locked.pgn cannot be read by an
    // ordinary user. A symbolic link is followed and gives the content of its target.
    const auto snapshot = [] {
        std::map<std::string, std::string> files;
        for (const auto& e : std::filesystem::directory_iterator("."))
            files[e.path().filename().string()] =
                e.is_regular_file() && e.path().filename() != "locked.pgn"
                    ? read_file(e.path().string())
                    : "(not read)";
        return files;
    };
    const std::map<std::string, std::string> before = snapshot();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pgn + " into " + c.book);
        const ProgramResult r = run_quillon({"-I", c.pgn, "-B", c.book, "-P", "1"}, dir, "");
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err, c.err);
        // A build that runs through prints this line, so its absence shows that the job stopped
        // before that stage.
        EXPECT_EQ(r.out.find("Removing moves"), std::string::npos) << r.out;
        EXPECT_TRUE(snapshot() == before);
        // The snapshot cannot tell a fifo from another unread entry, nor a link from a copy with
        // the same content, so the two kinds are checked here.
        EXPECT_TRUE(std::filesystem::is_fifo("fifo.bok"));
        EXPECT_TRUE(std::filesystem::is_symlink("link.bok"));
    }

    // The same files build a book once they are given their proper places.
    const ProgramResult ok = run_quillon({"-I", "games.pgn", "-B", "keep.bok", "-P", "1"}, dir, "");
    EXPECT_EQ(ok.status, 0) << ok.err;
    EXPECT_EQ(ok.err, "");
    // The two positions are those after e4 and e4 e5; the old record for d4 is gone, because a
    // build replaces the book.
    EXPECT_EQ(read_book_rows("keep.bok").size(), 2u);
}

// A disk that fills up during the build, at the first temporary file or at the new book itself:
// the step and the file are named on standard error and the old book survives. A small memory
// file system of its own is mounted for the engine in a mount namespace of its own.
TEST_F(BookBuild, AFullDiskEndsTheBuildWithTheStepAndTheFileNamedAndTheOldBookKept) {
    std::string games;
    for (const char* w : {"a3", "a4", "b3", "b4", "c3", "c4", "d3",  "d4",  "e3",  "e4",
                          "f3", "f4", "g3", "g4", "h3", "h4", "Na3", "Nc3", "Nf3", "Nh3"})
        for (const char* b : {"a6", "a5", "b6", "b5", "c6", "c5", "d6",  "d5",  "e6",  "e5",
                              "f6", "f5", "g6", "g5", "h6", "h5", "Na6", "Nc6", "Nf6", "Nh6"})
            games += std::string("[Result \"1-0\"]\n1. ") + w + " " + b + " 1-0\n";
    write_file("games.pgn", games); // 420 positions: some 13 KB, four pages of each file
    write_book_file("old.bok", {book_row({"e2e4"}, 1, 0, 0)});
    ASSERT_EQ(mkdir("disk", 0755), 0);
    // The mount disappears with its namespace, so the test cannot look into disk afterwards; the
    // script writes its findings to files outside it. The engine's exit status goes to status.txt,
    // which leaves the script's own status free to report a failed set-up.
    const char* const script = "mount -t tmpfs -o size=$1 tmpfs disk || exit 77\n"
                               "cp old.bok disk/made.bok\n"
                               "\"$0\" -I games.pgn -B disk/made.bok -P 1 >out.txt 2>err.txt\n"
                               "echo $? >status.txt\n"
                               "cmp -s old.bok disk/made.bok && echo kept >kept.txt\n"
                               "ls -A disk >left.txt\n";
    struct Case {
        const char* size;
        const char* step; // the file it failed on is in the build's folder
    };
    // With pages of 4 KB the sizes are four and eight pages. The old book takes one and the
    // temporary file needs four, so 16k fails there. At 32k both fit in five pages, and the new
    // book, needing four more, fails.
    const Case cases[] = {{"16k", "writing the temporary file"}, {"32k", "writing the new book"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        const ProgramResult r =
            run_program("/usr/bin/unshare",
                        {"-r", "-m", "/bin/sh", "-c", script, QUILLON_BINARY, c.size}, dir, "");
        // The engine's failure is not seen in this status, so a non-zero value means that unshare,
        // the mount or another part of the script did not work, and the test is skipped.
        if (r.status != 0)
            GTEST_SKIP() << "no mount namespace with a memory file system here: " << r.err;
        EXPECT_EQ(read_file("status.txt"), "1\n");
        EXPECT_EQ(read_file("kept.txt"), "kept\n");
        EXPECT_EQ(read_file("left.txt"), "made.bok\n");
        const std::string err = read_file("err.txt");
        const std::string disk = std::filesystem::canonical("disk").string();
        EXPECT_EQ(err.find("Cannot build disk/made.bok: " + std::string(c.step) + " " + disk +
                           "/made.bok.tmp-"),
                  0u)
            << err;
        EXPECT_NE(err.find(": No space left on device\nThe book disk/made.bok is left as it was\n"),
                  std::string::npos)
            << err;
        // kept.txt is written only when the old book survived. Left over from the first case, it
        // would make the second pass without proof.
        for (const char* f : {"status.txt", "kept.txt", "left.txt", "err.txt", "out.txt"})
            std::filesystem::remove(f);
    }
}

TEST_F(BookBuild, ALinkedBookIsRebuiltWhereTheLinkPointsAndKeepsItsPermissions) {
    ASSERT_EQ(mkdir("shared", 0755), 0);
    write_book_file("shared/real.bok", {book_row({"e2e4"}, 1, 0, 0)});
    // 0640 differs from the 0644 that a new file gets under the common umask of 022, so
    // permissions that were not carried over would be noticed below.
    ASSERT_EQ(chmod("shared/real.bok", 0640), 0);
    ASSERT_EQ(symlink("shared/real.bok", "test.bok"), 0);
    build("[Result \"0-1\"]\n1. d4 d5 0-1\n");
    // Renaming the new book onto test.bok would have replaced the link with a plain file and left
    // the real book as it was.
    EXPECT_TRUE(std::filesystem::is_symlink("test.bok"));
    EXPECT_EQ(read_book_rows("shared/real.bok").size(), 2u);
    expect_counts(row({"d2d4", "d7d5"}), 1, 0, 1, 0); // read through the link
    struct stat st;
    ASSERT_EQ(stat("shared/real.bok", &st), 0);
    // The mask drops the file type bits of st_mode and keeps the permission bits.
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    std::vector<std::string> beside;
    for (const auto& e : std::filesystem::directory_iterator("shared"))
        beside.push_back(e.path().filename().string());
    EXPECT_EQ(beside, std::vector<std::string>{"real.bok"});
}

// Damaged and unusual PGN: each is read without a crash or a read past a buffer, what can be
// counted is counted, and the build ends normally.
TEST_F(BookBuild, UnusualAndDamagedGameTextIsReadAsFarAsItGoes) {
    struct Case {
        const char* name;
        std::string pgn;
        std::vector<std::string> counted;     // the position after these moves is in the book
        std::vector<std::string> not_counted; // and this one is not
        int invalid_reports;
    };
    // Far longer than any move. The case below expects one report for the whole word, not one for
    // each piece of it, and the next game to be read normally.
    const std::string long_word(1000, 'x');
    // An open comment or variation takes in the rest of the text, so what stood before it is
    // counted without a report. An unreadable or impossible move gives one report and ends its
    // game, and the following game is still counted.
    const Case cases[] = {
        {"byte-order mark",
         "\xEF\xBB\xBF[Result \"1-0\"]\n1. e4 e5 1-0\n",
         {"e2e4", "e7e5"},
         {},
         0},
        {"CRLF line ends",
         "[Event \"x\"]\r\n[Result \"0-1\"]\r\n\r\n1. d4 d5 0-1\r\n",
         {"d2d4", "d7d5"},
         {},
         0},
        {"comment left open",
         "[Result \"1-0\"]\n1. e4 {open e5 2. Nf3 1-0\n",
         {"e2e4"},
         {"e2e4", "e7e5"},
         0},
        {"variation left open",
         "[Result \"1-0\"]\n1. e4 ( 1. d4 ( e5 ) 2. Nf3 1-0\n",
         {"e2e4"},
         {"d2d4"},
         0},
        {"tag left open", "[Event \"never closed\n[Result \"1-0\"]\n1. e4 1-0\n", {"e2e4"}, {}, 0},
        {"word longer than the buffer",
         "[Result \"1-0\"]\n1. e4 " + long_word + " e5\n1. c4 e5 1-0\n",
         {"c2c4", "e7e5"},
         {"e2e4", "e7e5"},
         1},
        {"escape line",
         "% written by hand\n[Result \"1-0\"]\n1. e4 e5 1-0\n",
         {"e2e4", "e7e5"},
         {},
         1},
        {"null moves",
         "[Result \"1-0\"]\n1. e4 -- 2. d4 1-0\n1. c4 Z0 2. d4 1-0\n",
         {"c2c4"},
         {},
         2},
        {"coordinate moves",
         "[Result \"1-0\"]\n1. e2e4 e7e5 2. g1f3 1-0\n",
         {"e2e4", "e7e5", "g1f3"},
         {},
         0},
        {"checks and mates",
         "[Result \"1-0\"]\n1. e4 e5 2. Qh5 Nc6 3. Bc4 Nf6 4. Qxf7# 1-0\n"
         "[Result \"1-0\"]\n1. e4 f5 2. Qh5+ g6 1-0\n",
         {"e2e4", "e7e5", "d1h5", "b8c6", "f1c4", "g8f6", "h5f7"},
         {},
         0},
        {"castling both ways and spellings",
         "[Result \"1-0\"]\n1. e4 e5 2. Nf3 Nc6 3. Bc4 Bc5 4. 0-0 d6 5. d3 Bg4 6. Nc3 Qd7 "
         "7. Be3 O-O-O 1-0\n",
         {"e2e4", "e7e5", "g1f3", "b8c6", "f1c4", "f8c5", "e1g1", "d7d6", "d2d3", "c8g4", "b1c3",
          "d8d7", "c1e3", "e8c8"},
         {},
         0},
        {"game cut off mid-move", "[Result \"1-0\"]\n1. e4 e5 2. N", {"e2e4", "e7e5"}, {}, 1},
        {"moves onto an own piece",
         "[Result \"1-0\"]\n1. Ne2 e5 1-0\n[Result \"1-0\"]\n1. Bd2 e5 1-0\n1. d4 d5 1-0\n",
         {"d2d4", "d7d5"},
         {},
         2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string printed = build(c.pgn);
        EXPECT_EQ(count_of(printed, "Invalid move: "), c.invalid_reports) << printed;
        EXPECT_NE(printed.find("Removing moves played lesser then 1 times\n"), std::string::npos);
        // An empty list means that the case makes no such claim. It must not reach row(), which
        // would then look up the start position.
        if (!c.counted.empty()) {
            EXPECT_EQ(row(c.counted).played, 1u);
        }
        if (!c.not_counted.empty()) {
            EXPECT_EQ(row(c.not_counted).played, 0u);
        }
        EXPECT_EQ(files_here(), (std::vector<std::string>{"games.pgn", "test.bok"}));
    }
}

} // namespace
