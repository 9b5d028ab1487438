// The opening book as an interface or a person meets it: where the book file is found, book moves
// in every dialect, the "book" command, learning at "result", and damaged books.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>

#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

#include "tests/book_file.h"
#include "tests/protocol_fixture.h"

namespace {

struct BookE2e : EngineConversation {
    // A WinBoard game in which White plays the a3 book's two moves, a3 and then h3 after e5.
    void play_a3_book_game() {
        start();
        send("xboard");
        send("protover 2");
        send("new");
        send("go");
        EXPECT_EQ(expect_line("move "), "move a2a3");
        send("e7e5");
        EXPECT_EQ(expect_line("move "), "move h2h3");
    }
};

// a3 is a move no search of the start position plays; after a3 e5, Black's book says d5.
std::vector<BookRow> a3_book() {
    return {book_row({"a2a3"}, 10, 2, 4), book_row({"a2a3", "e7e5"}, 3, 3, 3),
            book_row({"a2a3", "e7e5", "h2h3"}, 5, 1, 1)};
}

TEST_F(BookE2e, TheBookIsFoundWhereTheSettingsPointAndListedByTheBookCommand) {
    struct Case {
        std::vector<std::string> args;
        const char* config; // quillon.cfg in the working directory, if any
        const char* file;   // where the book is written
        bool found;
    };
    const Case cases[] = {
        {{}, nullptr, "quillon.bok", true},
        {{"-B", "other.bok"}, nullptr, "other.bok", true},
        {{}, "BOOK \"my book.bok\"\n", "my book.bok", true},
        // The command line wins over the configuration file.
        {{"-B", "other.bok"}, "BOOK \"my book.bok\"\n", "other.bok", true},
        {{"-o"}, nullptr, "quillon.bok", false},
        {{}, nullptr, "elsewhere.bok", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file + std::string(c.found ? " found" : " not found"));
        const std::string run_dir = make_temp_dir();
        write_book_file(run_dir + "/" + c.file, a3_book());
        if (c.config)
            write_file(run_dir + "/quillon.cfg", c.config);
        ProgramResult r = run_quillon(c.args, run_dir, "book\n");
        EXPECT_EQ(r.status, 0);
        if (c.found) {
            EXPECT_NE(r.out.find(std::string("Open book: ") + c.file + "\n"), std::string::npos)
                << r.out;
            EXPECT_NE(r.out.find("Book version 0.3 created Tue Dec 22 08:00:00 2026\n"
                                 "3 book moves, depth=60\n"),
                      std::string::npos)
                << r.out;
            EXPECT_NE(r.out.find("  Move    Played   Prop[%]  Score[%]  Last Learn     +"),
                      std::string::npos);
            EXPECT_NE(r.out.find("* a3          16   100.00%    75.00%        1.00   62.50%   "
                                 "12.50%   25.00\nBook: cache "),
                      std::string::npos)
                << r.out;
            EXPECT_NE(r.out.find("Suggested move: a3\n"), std::string::npos) << r.out;
        } else {
            EXPECT_EQ(r.out.find("  Move    Played"), std::string::npos) << r.out;
            EXPECT_NE(r.out.find("No book is open\n"), std::string::npos) << r.out;
        }
        remove_temp_dir(run_dir);
    }
}

// Without a book the engine starts in silence: xboard takes a starting engine's line with
// "No such file" for a failed start, and most engines run without a book. A book the user named
// is reported when it is missing.
TEST_F(BookE2e, AMissingBookIsReportedOnlyWhenItWasNamed) {
    struct Case {
        std::vector<std::string> args;
        const char* config;
        bool reported;
    };
    const Case cases[] = {
        {{}, nullptr, false},
        {{"-B", "quillon.bok"}, nullptr, true},
        {{}, "BOOK \"quillon.bok\"\n", true},
        {{"-B", "absent.bok"}, nullptr, true},
    };
    for (const Case& c : cases) {
        const std::string run_dir = make_temp_dir();
        if (c.config)
            write_file(run_dir + "/quillon.cfg", c.config);
        ProgramResult r = run_quillon(c.args, run_dir, "xboard\nprotover 2\nbook\nquit\n");
        EXPECT_EQ(r.status, 0);
        const std::string both = r.out + r.err;
        EXPECT_EQ(both.find("No such file") != std::string::npos, c.reported) << both;
        EXPECT_EQ(both.find("Open book: ") != std::string::npos, c.reported) << both;
        remove_temp_dir(run_dir);
    }
}

// An empty book name switches the book off with a line of its own, so that the console's prompt
// starts a line of its own too.
TEST_F(BookE2e, AnEmptyBookNameIsReportedOnALineOfItsOwn) {
    struct Case {
        std::vector<std::string> args;
        const char* config;
    };
    const Case cases[] = {
        {{"-B", ""}, nullptr},
        // A value without its quotes is no name.
        {{}, "BOOK quillon.bok\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.config ? c.config : "-B \"\"");
        const std::string run_dir = make_temp_dir();
        write_book_file(run_dir + "/quillon.bok", a3_book());
        if (c.config)
            write_file(run_dir + "/quillon.cfg", c.config);
        ProgramResult r = run_quillon(c.args, run_dir, "book\n");
        EXPECT_EQ(r.status, 0);
        EXPECT_NE(r.out.find("\nOpening book disabled\nquillon: [book]\n"), std::string::npos)
            << r.out;
        EXPECT_NE(r.out.find("No book is open\n"), std::string::npos) << r.out;
        remove_temp_dir(run_dir);
    }
}

TEST_F(BookE2e, BookMovesAreReportedInEveryDialectWithoutASearch) {
    write_book_file(dir + "/quillon.bok", a3_book());
    // Console: the report of a book move has the score 0.
    ProgramResult console = run_quillon({}, dir, "go\n");
    EXPECT_NE(console.out.find("Best move: a3 score 0.00\n"), std::string::npos) << console.out;
    EXPECT_EQ(console.out.find("Time allocated"), std::string::npos) << console.out;

    play_a3_book_game();
    EXPECT_EQ(quit(), 0);
}

TEST_F(BookE2e, UciBookMovesComeWithoutASearchUntilOwnBookIsOff) {
    write_book_file(dir + "/quillon.bok", a3_book());
    start();
    send("uci");
    expect_line("uciok");
    send("position startpos");
    send("go wtime 60000 btime 60000");
    EXPECT_EQ(expect_line("bestmove"), "bestmove a2a3");
    send("position startpos moves a2a3 e7e5");
    send("go depth 5");
    EXPECT_EQ(expect_line("bestmove"), "bestmove h2h3");
    send("setoption name OwnBook value false");
    send("position startpos");
    send("go depth 1");
    expect_line("info depth", 20000);
    EXPECT_NE(expect_line("bestmove", 20000), "bestmove a2a3");
    EXPECT_EQ(quit(), 0);
    // Only the search after OwnBook went off reports a depth.
    EXPECT_GT(engine.out.find("info depth"), engine.out.find("bestmove h2h3"));
}

// The book refuses the boards the search refuses: their moves cannot be played to be looked up.
// Any book of the engine's own format reaches the look-up, an empty one too.
TEST_F(BookE2e, TheBookIsNotAskedOnABoardNoSearchMayStartFrom) {
    struct Case {
        const char* board; // lines that set the board up
        const char* problem;
    };
    const Case boards[] = {
        // "ke8" in edit mode is a white king: White has two, Black none.
        {"black\nedit\nke8\n.\n", "each side needs exactly one king"},
        {"edit\n#\nKe1\nQe2\nc\nke8\n.\nwhite\n", "the side not to move is in check"},
    };
    struct Ask {
        const char* opening; // the dialect
        const char* command;
        const char* reply;
    };
    const Ask asks[] = {
        {"", "book", "Illegal position (%s)\n"},
        {"", "bk", "\tIllegal position (%s)\n\n"},
        {"xboard\nprotover 2\n", "bk", "\tIllegal position (%s)\n\n"},
    };
    for (const std::vector<BookRow>& rows : {a3_book(), std::vector<BookRow>{}}) {
        write_book_file(dir + "/quillon.bok", rows);
        for (const Case& b : boards) {
            for (const Ask& a : asks) {
                SCOPED_TRACE(std::string(a.opening) + b.board + a.command);
                char reply[200];
                snprintf(reply, sizeof reply, a.reply, b.problem);
                ProgramResult r = run_quillon(
                    {}, dir, std::string(a.opening) + b.board + a.command + "\nping 3\n");
                EXPECT_EQ(r.status, 0) << r.out << r.err;
                EXPECT_NE(r.out.find(reply), std::string::npos) << r.out;
                EXPECT_EQ(r.out.find("Book: cache"), std::string::npos) << r.out;
                EXPECT_NE(r.out.find("pong 3"), std::string::npos) << r.out;
            }
        }
    }
    // The book answers again once the board can be played.
    write_book_file(dir + "/quillon.bok", a3_book());
    ProgramResult r = run_quillon({}, dir, "black\nedit\nke8\n.\nbook\nnew\nbook\n");
    EXPECT_NE(r.out.find("Suggested move: a3\n"), std::string::npos) << r.out;
}

TEST_F(BookE2e, AfterThreeMissesTheBookIsNotAskedAgainInTheGame) {
    // A book without any position of this game.
    write_book_file(dir + "/quillon.bok", {book_row({"h2h4", "h7h5"}, 1, 0, 0)});
    ProgramResult r = run_quillon({}, dir, "sd 1\ngo\ngo\ngo\ngo\ngo\nnew\nsd 1\ngo\n", 30000);
    EXPECT_EQ(count_of(r.out, "Best move: "), 6) << r.out;
    EXPECT_EQ(count_of(r.out, "Book: cache "), 4) << r.out;
}

TEST_F(BookE2e, AResultTeachesTheBookTheEnginesMoves) {
    const std::string book_path = dir + "/quillon.bok";
    write_book_file(book_path, a3_book());
    play_a3_book_game();
    send("result 1-0 {White wins}");
    send("ping 7");
    expect_line("pong 7");
    for (const BookRow& r : read_book_rows(book_path)) {
        const bool black_move = r.key == key_after({"a2a3", "e7e5"});
        EXPECT_EQ(r.learn, black_move ? 50000u : 55000u);
        EXPECT_EQ(r.flags, black_move ? 0u : 1u);
    }
    EXPECT_EQ(quit(), 0);
    EXPECT_NE(log_text().find("Learning from result\nLearning:a3! (1.00==>1.10) e5h3! "
                              "(1.00==>1.10)\n"),
              std::string::npos)
        << log_text();
}

// xboard ends an engine with "quit" and the termination signal at once, right after the game's
// "result": the result is learned and written all the same, and then the engine ends, through the
// "quit" when it was sent, else as the signal ends it.
TEST_F(BookE2e, AResultIsLearnedWhenTheEngineIsEndedRightAfterIt) {
    const std::string book_path = dir + "/quillon.bok";
    for (const char* after_result : {"quit\n", "force\nping 4\nquit\n", ""}) {
        SCOPED_TRACE(std::string("after the result: ") + after_result);
        write_book_file(book_path, a3_book());
        remove((dir + "/quillon.log").c_str());
        play_a3_book_game();
        ASSERT_TRUE(send_text(engine, std::string("result 1-0 {White wins}\n") + after_result));
        kill(engine.pid, SIGTERM);
        EXPECT_TRUE(wait_for_exit(engine, 5000));
        ProgramResult r = finish_session(engine, 1000);
        EXPECT_EQ(r.status, after_result[0] ? 0 : 128 + SIGTERM);
        for (const BookRow& row : read_book_rows(book_path)) {
            const bool black_move = row.key == key_after({"a2a3", "e7e5"});
            EXPECT_EQ(row.learn, black_move ? 50000u : 55000u);
            EXPECT_EQ(row.flags, black_move ? 0u : 1u);
        }
        EXPECT_NE(log_text().find("Learning:a3! (1.00==>1.10) e5h3! (1.00==>1.10)\n"),
                  std::string::npos)
            << log_text();
    }
}

TEST_F(BookE2e, ADamagedBookIsReportedAndTheEngineSearchesInstead) {
    // Truncated: the header promises more records than the file holds; overwritten: its bytes
    // are another file's. Nothing of such a header is shown.
    const std::string whole = book_bytes(a3_book());
    const std::string damaged_header = std::string(68, '\xab') + whole.substr(68);
    for (const std::string& bytes : {whole.substr(0, whole.size() - 40), damaged_header}) {
        write_file(dir + "/quillon.bok", bytes);
        ProgramResult r = run_quillon({}, dir, "sd 1\ngo\nbook\n");
        EXPECT_NE(r.out.find("Open book: quillon.bok\nInvalid book file: quillon.bok\n"),
                  std::string::npos)
            << r.out;
        EXPECT_EQ(r.out.find("Book version"), std::string::npos) << r.out;
        EXPECT_EQ(r.out.find("book moves"), std::string::npos) << r.out;
        EXPECT_NE(r.out.find("Best move: "), std::string::npos) << r.out;
        EXPECT_NE(r.out.find("No book is open\n"), std::string::npos) << r.out;
        EXPECT_EQ(r.status, 0);
    }

    // A book rewritten under the running engine: a3's record was the first midpoint, its key
    // is cached, and now another record stands there.
    const uint64_t a3 = key_after({"a2a3"});
    std::vector<BookRow> rows;
    for (uint64_t i = 1; i <= 1000; i++) {
        rows.push_back({a3 - i, 1, 0, 0, 1, 50000, 0});
        rows.push_back({a3 + i, 1, 0, 0, 1, 50000, 0});
    }
    rows.push_back(book_row({"a2a3"}, 10, 0, 0));
    write_book_file(dir + "/quillon.bok", rows);
    start();
    send("sd 1");
    send("book");
    expect_line("Suggested move: a3");
    rows.back().key = a3 + 5000;
    write_book_file(dir + "/quillon.bok", rows);
    send("go");
    expect_line("Search failed");
    const std::string best = expect_line("Best move: ", 20000);
    EXPECT_NE(best, "Best move: a3 score 0.00");
    send("book");
    expect_line("No book is open");
    EXPECT_EQ(quit(), 0);
}

TEST_F(BookE2e, AReadOnlyBookGivesMovesButLearnsNothing) {
    const std::string book_path = dir + "/quillon.bok";
    write_book_file(book_path, a3_book());
    chmod(book_path.c_str(), 0444);
    if (FILE* f = fopen(book_path.c_str(), "r+b")) {
        fclose(f);
        GTEST_SKIP() << "this user may write to a file without write permission (root)";
    }
    const std::string before = read_file(book_path);
    start();
    send("xboard");
    send("new");
    send("go");
    EXPECT_EQ(expect_line("move "), "move a2a3");
    send("result 1-0");
    send("ping 1");
    expect_line("pong 1");
    EXPECT_EQ(quit(), 0);
    EXPECT_NE(log_text().find("Book open in read only mode\n"), std::string::npos);
    EXPECT_NE(log_text().find("Book learning disabled\n"), std::string::npos) << log_text();
    EXPECT_EQ(read_file(book_path), before);
}

} // namespace

namespace {

// A book of a million records: the start position's moves are found by the cached binary
// search, reading single records and one block of at most 512.
TEST(BookSlow, AMillionRecordBookAnswersTheBookCommand) {
    const std::string dir = make_temp_dir();
    std::vector<BookRow> rows;
    uint64_t x = 7;
    for (int i = 0; i < 1000000; i++) {
        x = x * 6364136223846793005ull + 1442695040888963407ull;
        rows.push_back({x, 1, 0, 0, 1, 50000, 0});
    }
    for (const char* move : {"e2e4", "d2d4", "c2c4", "g1f3"})
        rows.push_back(book_row({move}, 100, 50, 50));
    write_book_file(dir + "/quillon.bok", rows);
    ProgramResult r = run_quillon({}, dir, "book\nbook\n", 60000);
    EXPECT_EQ(count_of(r.out, "Suggested move: "), 2) << r.out;
    EXPECT_EQ(count_of(r.out, "     200    25.00%"), 8) << r.out;
    const size_t cache = r.out.rfind("Book: cache ");
    ASSERT_NE(cache, std::string::npos);
    std::cout << r.out.substr(cache, r.out.find('\n', cache) - cache) << "\n";
    remove_temp_dir(dir);
}

} // namespace
