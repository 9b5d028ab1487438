// Polyglot books and the "bk" command as interfaces and people meet them, through the real binary.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/book_file.h"
#include "tests/protocol_fixture.h"

namespace {

using PolyglotE2e = EngineConversation;

const char* const FIXTURE_BOOK = QUILLON_TEST_DATA_DIR "/polyglot.bin";

TEST_F(PolyglotE2e, TheConsoleListsAndSuggestsPolyglotBookMoves) {
    write_file(dir + "/book.bin", read_file(FIXTURE_BOOK));
    ProgramResult r = run_quillon({"-B", "book.bin"}, dir, "book\nforce\ne4\nbook\n");
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.out.find("Open book: book.bin\nPolyglot book, 122 entries\n"), std::string::npos)
        << r.out;
    for (const char* row : {" e4          44    66.67%\n", " d4          22    33.33%\n",
                            " e5          20    83.33%\n", " c6           2     8.33%\n",
                            " c5           2     8.33%\n"})
        EXPECT_NE(r.out.find(row), std::string::npos) << row << "\n" << r.out;
    EXPECT_EQ(count_of(r.out, "Suggested move: "), 2) << r.out;
}

// The engine plays from the book without searching, castling included (the file writes it as the
// king taking its rook), in UCI and in WinBoard.
TEST_F(PolyglotE2e, BookMovesArePlayedWithoutASearch) {
    write_file(dir + "/quillon.bin", read_file(FIXTURE_BOOK));
    start({"-B", "quillon.bin"});
    send("uci");
    expect_line("uciok");
    send("position startpos");
    send("go wtime 60000 btime 60000");
    const std::string first = expect_line("bestmove");
    EXPECT_TRUE(first == "bestmove e2e4" || first == "bestmove d2d4") << first;
    send("position startpos moves e2e4 e7e5 g1f3 b8c6 f1b5 g8f6");
    send("go wtime 60000 btime 60000");
    EXPECT_EQ(expect_line("bestmove"), "bestmove e1g1");
    EXPECT_EQ(quit(), 0);
    EXPECT_EQ(engine.out.find("info depth"), std::string::npos) << engine.out;

    ProgramResult wb = run_quillon({"-B", "quillon.bin"}, dir,
                                   "xboard\nprotover 2\nnew\nforce\ne2e4\ne7e5\ng1f3\nb8c6\nf1b5\n"
                                   "g8f6\ngo\n");
    EXPECT_NE(wb.out.find("\nmove e1g1\n"), std::string::npos) << wb.out;
}

// A result teaches a Polyglot book nothing: the file stays as it was.
TEST_F(PolyglotE2e, AResultLeavesThePolyglotBookAlone) {
    const std::string path = dir + "/quillon.bin";
    write_file(path, read_file(FIXTURE_BOOK));
    start({"-B", "quillon.bin"});
    send("xboard");
    send("protover 2");
    send("new");
    send("go");
    const std::string move = expect_line("move ");
    EXPECT_TRUE(move == "move e2e4" || move == "move d2d4") << move;
    send("result 1-0");
    send("ping 1");
    expect_line("pong 1");
    EXPECT_EQ(quit(), 0);
    EXPECT_NE(log_text().find("Book learning disabled\n"), std::string::npos) << log_text();
    EXPECT_EQ(read_file(path), read_file(FIXTURE_BOOK));
}

// A truncated book is refused at start-up and the engine searches; the builder will not write
// its own format over a Polyglot book.
TEST_F(PolyglotE2e, ADamagedBookIsRefusedAndNoBookIsBuiltOverOne) {
    const std::string whole = read_file(FIXTURE_BOOK);
    write_file(dir + "/cut.bin", whole.substr(0, whole.size() - 3));
    ProgramResult r = run_quillon({"-B", "cut.bin"}, dir, "sd 1\nbook\ngo\n");
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(
        r.out.find("Invalid Polyglot book: cut.bin: 1949 bytes are no whole number of 16-byte "
                   "entries\n"),
        std::string::npos)
        << r.out;
    EXPECT_NE(r.out.find("No book is open\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("Best move: "), std::string::npos) << r.out;

    write_file(dir + "/mine.bin", whole);
    ProgramResult built =
        run_quillon({"-B", "mine.bin", "-I", QUILLON_TEST_DATA_DIR "/polyglot.pgn"}, dir, "");
    EXPECT_EQ(built.status, 1);
    EXPECT_NE(built.out.find("Cannot build mine.bin: books are built in Quillon's own format"),
              std::string::npos)
        << built.out;
    EXPECT_EQ(read_file(dir + "/mine.bin"), whole);
}

// xboard's Book menu sends "bk": the book moves in lines that start with a tab, then an empty
// line, from either kind of book; a tab line says when there is none.
TEST_F(PolyglotE2e, BkListsTheBookMovesForTheInterface) {
    write_file(dir + "/book.bin", read_file(FIXTURE_BOOK));
    write_book_file(dir + "/own.bok", {book_row({"a2a3"}, 10, 2, 4), book_row({"e2e4"}, 1, 1, 2),
                                       book_row({"a2a3", "e7e5"}, 3, 3, 3)});
    struct Case {
        std::vector<std::string> args;
        const char* input;
        const char* reply;
    } cases[] = {
        {{"-B", "book.bin"},
         "xboard\nbk\n",
         "\tMove       Prop   Played\n\te4       66.67%       44\n\td4       33.33%       22\n\n"},
        {{"-B", "book.bin"},
         "xboard\nforce\ne2e4\ne7e5\ng1f3\nb8c6\nf1b5\ng8f6\nbk\n",
         "\tMove       Prop   Played\n\tO-O     100.00%        7\n\n"},
        {{"-B", "book.bin"}, "xboard\nforce\na2a3\nbk\n", "\tNo book move\n\n"},
        {{"-B", "own.bok"},
         "xboard\nbk\n",
         "\tMove       Prop   Played\n\ta3       85.71%       16\n\te4       14.29%        4\n\n"},
        {{"-o"}, "xboard\nbk\n", "\tNo book move\n\n"},
        // The console answers the same way.
        {{"-B", "book.bin"}, "bk\n", "\te4       66.67%       44\n"},
    };
    for (const Case& c : cases) {
        ProgramResult r = run_quillon(c.args, dir, std::string(c.input) + "ping 9\n");
        EXPECT_EQ(r.status, 0) << c.input;
        EXPECT_NE(r.out.find(c.reply), std::string::npos) << c.input << "\n" << r.out;
        EXPECT_NE(r.out.find("pong 9"), std::string::npos) << c.input << "\n" << r.out;
        EXPECT_EQ(r.out.find("Error (unknown command): bk"), std::string::npos) << r.out;
    }
}

} // namespace
