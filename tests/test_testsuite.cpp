// Reading the lines of EPD test suites: ids, modes, solution moves and the lines the runner
// refuses or skips.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "board/movegen.h"
#include "board/notation.h"
#include "tests/board_setup.h"
#include "testsuite/testsuite.h"

// The line read into a fresh board; the board keeps what the line set up.
struct ReadLine {
    // The start position is only the state before the line is read. The moves in test belong to
    // the position on this board, so the two are kept together.
    std::unique_ptr<BoardFixture> board = board_from_fen(START_FEN);
    TestLine test{};
    int status = -1;
};

// The number goes into the id of a line that names none, which is why cases below expect "test 7".
static ReadLine read_line(const std::string& line, int number = 7) {
    ReadLine r;
    r.status = read_test_line(*r.board->pos, *r.board->game, line.c_str(), number, r.test);
    return r;
}

// Writes the stored moves back as text on the board the line set up. Comparing that with the
// expected texts shows that each word was taken for the right move, in the right order.
static std::vector<std::string> solution_texts(ReadLine& r) {
    std::vector<std::string> texts;
    for (int i = 0; i < r.test.solution_count; i++)
        texts.push_back(move_to_san(*r.board->pos, r.test.solutions[i], false));
    return texts;
}

static bool is_legal(Position& pos, Move m) {
    Move list[MAX_MOVES];
    // Both calls work on the same array, so only the first n entries left by filter_legal count.
    int n = filter_legal(pos, list, gen_all(pos, list));
    for (int i = 0; i < n; i++)
        if (list[i] == m)
            return true;
    return false;
}

TEST(TestSuiteLine, ReadsIdModeAndSolutions) {
    const std::string start = START_FEN;
    struct Case {
        std::string line;
        std::string id;
        int avoid_mode;
        std::vector<std::string> solutions;
    } cases[] = {
        {"2rr3k/pp3pp1/1nnqbN1p/3pN3/2pP4/2P3Q1/PPB4P/R4RK1 w - - bm Qg6; id \"WAC.001\";",
         "WAC.001",
         0,
         {"Qg6"}},
        {start + " bm Nf3 Nc3;", "test 7", 0, {"Nf3", "Nc3"}},
        {start + " am f3; id opening.1;", "opening.1", 1, {"f3"}},
        {start + " id \"STS(v1.0) Undermine.001\"; bm e4;", "STS(v1.0) Undermine.001", 0, {"e4"}},
        // check, mate, capture and promotion marks
        {"4k3/8/8/8/8/8/8/R3K3 w Q - bm Ra8+ O-O-O;", "test 7", 0, {"Ra8+", "O-O-O"}},
        {"6k1/5ppp/8/8/8/8/8/R5K1 w - - bm Ra8#;", "test 7", 0, {"Ra8#"}},
        {"4k3/1P6/8/8/8/8/8/4K3 w - - bm b8=Q+ b8=N;", "test 7", 0, {"b8=Q+", "b8=N"}},
        {"4k3/8/8/3q4/8/2N2B2/P6P/4K3 w - - bm Nxd5 Bxd5;", "test 7", 0, {"Nxd5", "Bxd5"}},
        // no ";" before the next operation, and a carriage return at the end
        {"3r2k1/p2r1p1p/1p2p1p1/q4n2/3P4/PQ5P/1P1RNPP1/3R2K1 b - - bm Nxd4 id \"position 02\";",
         "position 02",
         0,
         {"Nxd4"}},
        {start + " bm d4\r", "test 7", 0, {"d4"}},
        // an operation name inside another word is not the operation
        {start + " id climb; bm e4;", "climb", 0, {"e4"}},
    };
    for (const Case& c : cases) {
        ReadLine r = read_line(c.line);
        // The board and the solutions are used below, so a refused line has to end the test here.
        ASSERT_EQ(r.status, TEST_LINE_OK) << c.line;
        EXPECT_EQ(std::string(r.test.id), c.id) << c.line;
        EXPECT_EQ(r.test.avoid_mode, c.avoid_mode) << c.line;
        std::vector<std::string> texts = solution_texts(r);
        EXPECT_EQ(texts, c.solutions) << c.line;
        for (int i = 0; i < r.test.solution_count; i++)
            EXPECT_TRUE(is_legal(*r.board->pos, r.test.solutions[i])) << c.line;
    }
}

TEST(TestSuiteLine, RefusesWhatCannotBeTested) {
    const std::string start = START_FEN;
    // The two strings test the limit on solutions from both sides: twenty moves must be read and
    // twenty-one refused. Repeats are not merged, so Nf3 twenty times gives a count of 20.
    std::string twenty, twenty_one;
    for (int i = 0; i < 20; i++)
        twenty += " Nf3";
    twenty_one = twenty + " Nc3";
    // Each refusal has its own cause: bm inside quoted text is no operation, a king that could be
    // captured at once makes the position bad, and a word of twenty characters is too long to be
    // tried as a move.
    struct Case {
        std::string line;
        int status;
        std::string bad_word;
    } cases[] = {
        {start + " id \"no.operation\"; c0 \"bm is not here\";", TEST_LINE_NO_OPERATION, ""},
        {"# from a suite's head", TEST_LINE_NO_OPERATION, ""},
        {"8/8/8/8/8/8/8/8 w - - bm e4;", TEST_LINE_BAD_POSITION, ""},
        {"4k3/8/8/8/8/8/4r3/4K3 b - - bm Kd8;", TEST_LINE_BAD_POSITION, ""},
        // Board or side fields that are not FEN.
        {"4k3/8/8/8/8/8/8/4K3 x - - bm Kd8;", TEST_LINE_BAD_POSITION, ""},
        {"4k3/8/8/8/8/8/8/4K2Z w - - bm Kd1;", TEST_LINE_BAD_POSITION, ""},
        {"4k3/8/8/8/8/8/4K3 w - - bm Kd1;", TEST_LINE_BAD_POSITION, ""},
        // mate and stalemate: nothing to search
        {"7k/6Q1/6K1/8/8/8/8/8 b - - bm Kg8;", TEST_LINE_NO_LEGAL_MOVE, ""},
        {"7k/5Q2/6K1/8/8/8/8/8 b - - bm Kg8;", TEST_LINE_NO_LEGAL_MOVE, ""},
        {start + " bm Zz9;", TEST_LINE_BAD_MOVE, "Zz9"},
        {start + " bm ;", TEST_LINE_BAD_MOVE, ""},
        {start + " bm" + twenty_one + ";", TEST_LINE_TOO_MANY_MOVES, ""},
        {start + " bm Nf3abcdefghijklmnopq;", TEST_LINE_LONG_WORD, ""},
    };
    for (const Case& c : cases) {
        ReadLine r = read_line(c.line);
        EXPECT_EQ(r.status, c.status) << c.line;
        // For bm with no word after it the refused word must be empty, not left over from
        // elsewhere.
        if (c.status == TEST_LINE_BAD_MOVE) {
            EXPECT_EQ(std::string(r.test.bad_word), c.bad_word) << c.line;
        }
    }
    ReadLine full = read_line(start + " bm" + twenty + ";");
    EXPECT_EQ(full.status, TEST_LINE_OK);
    EXPECT_EQ(full.test.solution_count, 20);
    // A line without an operation leaves the board as it was.
    ReadLine kept = read_line("4k3/8/8/8/8/8/8/4K3 w - - id \"x\";");
    EXPECT_EQ(kept.status, TEST_LINE_NO_OPERATION);
    EXPECT_STREQ(fen_text(*kept.board->pos), fen_text(*board_from_fen(START_FEN)->pos));
}

// Every line of the public suites beside the clone sets up and names its solutions as legal
// moves; only their comment lines have nothing to test.
TEST(TestSuiteLine, ReadsEveryLineOfTheSharedSuites) {
    // The macro has to be a string literal, as the compiler joins it with "/epd".
    const std::string dir = QUILLON_SHARED_DATA_DIR "/epd";
    // A machine without the folder skips the test, but a folder that lacks one of the files fails
    // it below.
    if (!std::filesystem::is_directory(dir))
        GTEST_SKIP() << "no shared EPD suites at " << dir;
    // The exact counts are needed because the loop alone would also pass on an empty file.
    struct Suite {
        const char* name;
        int positions;
    } suites[] = {{"wac", 300},        {"bk", 24},      {"ecm", 879},
                  {"arasan2024", 200}, {"kaufman", 25}, {"sts", 1500}};
    for (const Suite& s : suites) {
        std::ifstream in(dir + "/" + s.name + ".epd");
        ASSERT_TRUE(in) << s.name;
        int positions = 0, number = 0;
        std::string line;
        while (std::getline(in, line)) {
            // getline takes off the line feed but leaves the carriage return of a file with CRLF
            // ends.
            while (!line.empty() && (line.back() == '\r' || line.back() == '\n'))
                line.pop_back();
            if (line.empty() || line[0] == '*')
                continue;
            // Lines starting with # go to the reader too and use up a number, so number can run
            // ahead of positions.
            ReadLine r = read_line(line, ++number);
            if (line[0] == '#') {
                EXPECT_EQ(r.status, TEST_LINE_NO_OPERATION) << s.name << ": " << line;
                continue;
            }
            ASSERT_EQ(r.status, TEST_LINE_OK)
                << s.name << ": " << line << " (" << r.test.bad_word << ")";
            EXPECT_GE(r.test.solution_count, 1);
            for (int i = 0; i < r.test.solution_count; i++)
                EXPECT_TRUE(is_legal(*r.board->pos, r.test.solutions[i])) << s.name << ": " << line;
            positions++;
        }
        EXPECT_EQ(positions, s.positions) << s.name;
    }
}

// The results and failures files go to $TMPDIR, or to /tmp when it is unset or empty.
TEST(TestSuiteFiles, FolderFollowsTmpdir) {
    const char* saved = getenv("TMPDIR");
    // The text is copied before the first setenv, which may invalidate the pointer from getenv.
    // Afterwards saved is only tested for null.
    const std::string kept = saved ? saved : "";
    setenv("TMPDIR", "/var/tmp/quillon-tests", 1);
    EXPECT_STREQ(test_file_folder(), "/var/tmp/quillon-tests");
    // The folder has to follow the environment on each call: an answer kept from the first one
    // would fail here.
    setenv("TMPDIR", "", 1);
    EXPECT_STREQ(test_file_folder(), "/tmp");
    unsetenv("TMPDIR");
    EXPECT_STREQ(test_file_folder(), "/tmp");
    // If TMPDIR was unset at the start, the unsetenv above has already restored that. The
    // environment belongs to the whole process, so later tests would see a change left behind.
    if (saved)
        setenv("TMPDIR", kept.c_str(), 1);
}
