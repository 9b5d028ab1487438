// The console dialect and edit mode as a person at a terminal uses them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/protocol_fixture.h"

namespace {

using ConsoleTest = EngineConversation;

const char* const START_RANK_2 = "    2 | P | P | P | P | P | P | P | P |";

// The output of input holds every text of present and none of absent.
void expect_texts(const std::string& out, const char* input,
                  const std::vector<const char*>& present, const std::vector<const char*>& absent) {
    for (const char* text : present)
        EXPECT_NE(out.find(text), std::string::npos) << input << "\n" << out;
    for (const char* text : absent)
        EXPECT_EQ(out.find(text), std::string::npos) << input << "\n" << out;
}

TEST_F(ConsoleTest, PlaysAMoveWithDiagrams) {
    start({"-d"});
    send("sd 2");
    send("e2e4");
    std::string best = expect_line("Best move: ", 10000);
    send("display");
    expect_line("(2) White to move:");
    expect_line("    4 |   |   |   |   | P |   |   |   |");
    EXPECT_EQ(quit(), 0);
    // The prompt, the diagram before the search, and the move in standard notation.
    EXPECT_NE(engine.out.find("quillon: "), std::string::npos);
    EXPECT_NE(engine.out.find("(1) Black to move:"), std::string::npos) << engine.out;
    EXPECT_NE(best.find(" score "), std::string::npos) << best;
}

TEST_F(ConsoleTest, CommandsAnswerAtTheConsole) {
    struct Case {
        const char* input;
        std::vector<const char*> present;
        std::vector<const char*> absent;
    };
    const Case cases[] = {
        // No book file in the directory: nothing to ask.
        {"book\n", {"No book is open\n"}, {"No book move"}},
        {"book off\nbook 1 2\nbook on\n",
         {"Book off\nquillon: [book 1 2]\nBook off", "Book on"},
         {}},
        {"name Bob\n", {"Playing Bob"}, {}},
        {"rating 2600 2400\n", {"Rating 2600 2400 -30"}, {}},
        {"rating 2500 2400\n", {"Rating 2500 2400 0"}, {}},
        {"e2e5\n", {"Invalid move: e2-e5"}, {"Illegal move:"}},
        {"Nf6\n", {"Illegal move: Nf6"}, {"Invalid move", "Unknown command"}},
        // A count of best moves that is no count starts no search.
        {"best 0\nbest x\nbest -2\n",
         {"best needs a number of moves, 1 or more: 0\n",
          "best needs a number of moves, 1 or more: x\n",
          "best needs a number of moves, 1 or more: -2\n"},
         {"Time allocated", "Time: "}},
        {"black\ndisplay\n", {"(1) Black to move:"}, {}},
        {"force\ne2e4\nundo\ndisplay\n", {"(1) White to move:", START_RANK_2}, {}},
        // A negative depth after an undo: the answer is a legal move of this board, not one
        // of the search before the undo.
        {"sd 1\ne2e4\nundo\nsd -1\ngo\n", {"Best move: "}, {"Illegal move"}},
        // A board edited after the engine's move, with a second white king: not pondered on.
        {"sd 1\ngo\nedit\nkg6\n.\n", {"Best move: ", "Edit> "}, {}},
        // Side to move set by hand: the last move stays, it is not the other side's to undo.
        {"force\ne2e4\nwhite\nundo\ndisplay\n",
         {"(1) White to move:", "    4 |   |   |   |   | P |   |   |   |"},
         {}},
        {"force\ne2e4\ndisplay\n",
         {"(1) Black to move:", "    4 |   |   |   |   | P |   |   |   |"},
         {"Invalid move"}},
        {"draw\nponder on\nponder off\n", {}, {"offer draw", "Invalid move"}},
    };
    for (const Case& c : cases) {
        ProgramResult r = run_quillon({}, dir, c.input);
        EXPECT_EQ(r.status, 0) << c.input;
        expect_texts(r.out, c.input, c.present, c.absent);
    }
}

// A refused move shows the board, then the invalid-move report with the board once more; a
// refused "ponder" move says why in between, and the board still comes twice in all.
TEST_F(ConsoleTest, RefusedMovesShowTheBoardTwice) {
    struct Case {
        const char* input;
        std::vector<const char*> lines; // in this order, after the echo of the input
    };
    const Case cases[] = {
        {"e2e5\n", {"Invalid move: e2-e5"}},
        {"ponder e2e5\n", {"Cannot accept e2e5", "Invalid move: e2-e5"}},
        {"ponder Nf6\n", {"Cannot accept Nf6", "Invalid move: Nomove"}},
    };
    for (const Case& c : cases) {
        ProgramResult r = run_quillon({"-d"}, dir, c.input);
        EXPECT_EQ(r.status, 0) << c.input;
        EXPECT_EQ(count_of(r.out, "(1) White to move:"), 2) << c.input << "\n" << r.out;
        size_t at = r.out.find("[");
        for (const char* line : c.lines) {
            at = r.out.find(std::string(line) + "\n", at);
            EXPECT_NE(at, std::string::npos) << c.input << line << "\n" << r.out;
        }
    }
}

// At the console moves may be typed as a score sheet writes them; a word written as a move that
// is no legal move here is refused as an illegal move, any other word stays an unknown command,
// and neither changes anything. The diagram numbers the move to be played.
TEST_F(ConsoleTest, TypesMovesInAlgebraicNotation) {
    struct Case {
        const char* input;
        std::vector<const char*> present;
        std::vector<const char*> absent;
    };
    const Case cases[] = {
        {"force\ne4\ne5\nNf3\nNc6+\nBb5\na6\nO-O\ndisplay\n",
         {"(4) Black to move:", "    1 | R | N | B | Q |   | R | K |   |",
          "    5 |   | B |   |   | *p|   |   |   |", "    6 | *p|   | *n|   |   |   |   |   |"},
         {"Unknown command", "Invalid move"}},
        // A capture, an en-passant capture and a promotion with its piece named.
        {"setboard 7k/1P6/8/3pP3/8/8/8/4K3 w - d6\nforce\nexd6\nKg7\nb8=N\ndisplay\n",
         {"    8 |   | N |   |   |   |   |   |   |", "    6 |   |   |   | P |   |   |   |   |",
          "    5 |   |   |   |   |   |   |   |   |", "(2) Black to move:"},
         {"Unknown command", "Invalid move"}},
        // Without force the engine answers the typed move.
        {"sd 1\nNf3\n", {"Best move: "}, {"Unknown command"}},
        // No legal move: not the side to move's, blocked, castling through a piece or without the
        // right, a capture of nothing, a promotion short of the last rank.
        {"force\nNf6\nO-O\ne5\nRa3\nQh5\nO-O-O+\nexd5\ne3=Q\nNbd2!?\ndisplay\n",
         {"Illegal move: Nf6\n", "Illegal move: O-O\n", "Illegal move: e5\n", "Illegal move: Ra3\n",
          "Illegal move: Qh5\n", "Illegal move: O-O-O+\n", "Illegal move: exd5\n",
          "Illegal move: e3=Q\n", "Illegal move: Nbd2!?\n", "(1) White to move:", START_RANK_2},
         {"Invalid move", "Unknown command"}},
        {"setboard 4k3/8/8/8/8/8/8/4K2R w - - 0 1\nforce\nO-O\nKe2\nKe8\nKd7\n",
         {"Illegal move: O-O\n", "Illegal move: Ke8\n"},
         {"Unknown command", "Illegal move: Ke2", "Illegal move: Kd7"}},
        // Words that are not written as moves stay unknown commands.
        {"Pe4\ne9\nNf\nnf3\nQh5x\nO-O-\ni4\n",
         {"Unknown command, Pe4", "Unknown command, e9", "Unknown command, Nf\n",
          "Unknown command, nf3", "Unknown command, Qh5x", "Unknown command, O-O-\n",
          "Unknown command, i4"},
         {"Illegal move"}},
    };
    for (const Case& c : cases) {
        ProgramResult r = run_quillon({}, dir, c.input);
        EXPECT_EQ(r.status, 0) << c.input;
        expect_texts(r.out, c.input, c.present, c.absent);
    }
}

// The interfaces send coordinates: an algebraic word stays an unknown command in WinBoard and UCI.
TEST_F(ConsoleTest, AlgebraicWordsAreNoMovesForInterfaces) {
    ProgramResult wb = run_quillon({}, dir, "xboard\nforce\nNf3\ng1f3\nping 1\n");
    EXPECT_NE(wb.out.find("Error (unknown command): Nf3"), std::string::npos) << wb.out;
    EXPECT_EQ(wb.out.find("Illegal move"), std::string::npos) << "g1f3 after a refused Nf3\n"
                                                              << wb.out;
    EXPECT_NE(wb.out.find("pong 1"), std::string::npos) << wb.out;
    ProgramResult uci = run_quillon({}, dir, "uci\ne4\nisready\n");
    EXPECT_NE(uci.out.find("readyok"), std::string::npos) << uci.out;
    EXPECT_EQ(uci.out.find("bestmove"), std::string::npos) << uci.out;
}

// "help" lists the commands at the console, one line each; for an interface it is no command.
TEST_F(ConsoleTest, HelpListsTheCommands) {
    ProgramResult r = run_quillon({}, dir, "help\n");
    EXPECT_EQ(r.status, 0);
    for (const char* line : {"\n  go ", "\n  setboard FEN ", "\n  sd N ", "\n  e2e4 Nf3 O-O e8=Q ",
                             "\n  book on|off ", "\n  quit "})
        EXPECT_NE(r.out.find(line), std::string::npos) << line << "\n" << r.out;
    EXPECT_EQ(r.out.find("Unknown command"), std::string::npos) << r.out;
    ProgramResult wb = run_quillon({}, dir, "xboard\nhelp\n");
    EXPECT_NE(wb.out.find("Error (unknown command): help"), std::string::npos) << wb.out;
    EXPECT_EQ(wb.out.find("  quit "), std::string::npos) << wb.out;
    ProgramResult uci = run_quillon({}, dir, "uci\nhelp\nisready\n");
    EXPECT_NE(uci.out.find("readyok"), std::string::npos) << uci.out;
    EXPECT_EQ(uci.out.find("  quit "), std::string::npos) << uci.out;
}

TEST_F(ConsoleTest, EditModeSetsUpPositions) {
    struct Case {
        const char* input;
        std::vector<const char*> present;
        std::vector<const char*> absent;
        int status;
    };
    const Case cases[] = {
        // King and queen against king.
        {"edit\n#\nKe1\nQd1\nc\nke8\n.\n",
         {"Edit> ", "    1 |   |   |   | Q | K |   |   |   |",
          "    8 |   |   |   |   | *k|   |   |   |", "    2 |   |   |   |   |   |   |   |   |"},
         {"Uknown edit command"},
         0},
        // x and X both empty a square; without # the other pieces stay.
        {"edit\nxe2\nXd2\nQd4\n.\n",
         {"    2 | P | P | P |   |   | P | P | P |", "    4 |   |   |   | Q |   |   |   |   |",
          "    1 | R | N | B | Q | K | B | N | R |"},
         {},
         0},
        // After c the pieces are Black's; a capital C is no edit command.
        {"edit\nc\nPe5\nCe4\n.\n",
         {"    5 |   |   |   |   | *p|   |   |   |", "Uknown edit command"},
         {},
         0},
        // Castling rights: kept with king and rook at home, switched off, or cut by the board.
        {"edit\n#\nKe1\nRh1\nc\nke8\n.\nforce\ne1g1\n", {}, {"Invalid move"}, 0},
        {"edit\n#\nKe1\nRh1\n-w00\nc\nke8\n.\nforce\ne1g1\n", {"Invalid move"}, {}, 0},
        {"edit\n#\nKe1\nRa1\n+w00\nc\nke8\n.\nforce\ne1g1\n", {"Invalid move"}, {}, 0},
        {"edit\n#\nKe1\nRa1\nc\nke8\n.\nforce\ne1c1\n", {}, {"Invalid move"}, 0},
        // A board without a black king still takes a capture next to the king's default square.
        {"edit\n#\nKe1\nNd3\nc\nNb2\n.\nforce\nd3b2\ndisplay\n",
         {"    2 |   | N |   |   |   |   |   |   |"},
         {"Invalid move"},
         0},
        // A square off the board is reported with its line and the board stays; a file past h
        // does not wrap onto the next rank (i1 is no a2).
        {"edit\nPa9\nPa0\nP\nPi9\nNi1\n.\n",
         {"Edit outside board: Pa9\n", "Edit outside board: Pa0\n", "Edit outside board: P\n",
          "Edit outside board: Pi9\n", "Edit outside board: Ni1\n", START_RANK_2},
         {},
         0},
        // Any other line, such as a WinBoard command, leaves edit mode running too.
        {"xboard\nedit\nping 1\nKe4\n.\ndisplay\nping 2\n",
         {"Edit outside board: ping 1\n", "pong 2", "    4 |   |   |   |   | K |"},
         {"pong 1"},
         0},
        // WinBoard shows no prompt.
        {"xboard\nedit\n.\nping 1\n", {"pong 1"}, {"Edit> "}, 0},
    };
    for (const Case& c : cases) {
        ProgramResult r = run_quillon({"-d"}, dir, c.input);
        EXPECT_EQ(r.status, c.status) << c.input << "\n" << r.out;
        expect_texts(r.out, c.input, c.present, c.absent);
    }
}

TEST_F(ConsoleTest, EditedPositionIsPlayedFrom) {
    start();
    for (const char* line : {"sd 3", "edit", "#", "Ke1", "Qd1", "c", "ke8", ".", "go"})
        send(line);
    expect_line("Best move: ", 10000);
    send("quit");
    finish_session(engine, 3000);
    // The engine's thinking went through a consistent position: no lost key, no fatal error.
    EXPECT_EQ(engine.out.find("Lost hash key"), std::string::npos) << engine.out;
}

// A position set up by hand is a game that can be played, also after a game that has ended: at
// the console after a mate, in WinBoard after "result", through setboard or edit mode.
TEST_F(ConsoleTest, SetUpPositionsArePlayedAfterAFinishedGame) {
    const std::vector<const char*> mate_at_the_console = {
        "setboard 6k1/5ppp/8/8/8/8/5PPP/3R2K1 w - - 0 1",
        "sd 2",
        "go",
        "=Best move: Rd8#",
        "go",
        "=1-0 {White mates}"};
    const std::vector<const char*> result_in_winboard = {
        "xboard", "protover 2", "=feature done=1", "new", "force", "result 1-0 {White mates}",
        "sd 2"};
    const std::vector<const char*> by_setboard = {"setboard 8/8/8/8/k7/8/3K4/2R5 w - - 0 1"};
    const std::vector<const char*> by_edit = {"edit", "#", "Kd2", "Rc1", "c", "ka4", "."};
    struct Case {
        const std::vector<const char*>& game;
        const std::vector<const char*>& set_up;
        const char* reply;
    } cases[] = {{mate_at_the_console, by_setboard, "Best move: "},
                 {mate_at_the_console, by_edit, "Best move: K"},
                 {result_in_winboard, by_setboard, "move "},
                 {result_in_winboard, by_edit, "move "}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.game[0]) + " then " + c.set_up[0]);
        TearDown();
        SetUp();
        start({"-e", "-x"});
        // A line starting with "=" is a line to wait for.
        for (const char* line : c.game)
            if (line[0] == '=')
                expect_line(line + 1, 10000);
            else
                send(line);
        for (const char* line : c.set_up)
            send(line);
        send("go");
        expect_line(c.reply, 10000);
        EXPECT_EQ(quit(), 0);
    }
}

// Boards no search may start from are never searched, whichever way they were set up; the engine
// says why and keeps answering.
TEST_F(ConsoleTest, BoardsBeyondPlayAreNotSearched) {
    struct Case {
        const char* input;
        const char* message;
    };
    const Case cases[] = {
        // Edit mode without a black king.
        {"sd 2\nedit\n#\nKe1\nQd1\n.\ngo\nping 5\n",
         "Illegal position (each side needs exactly one king)"},
        // Edit mode leaves White to move with Black in check; "white" keeps it so.
        {"sd 2\nedit\n#\nKe1\nQe2\nc\nke8\n.\nwhite\ngo\nping 5\n",
         "Illegal position (the side not to move is in check)"},
        // setboard refuses the board and keeps the start position: the engine then plays from it.
        {"sd 2\nsetboard 4k3/8/8/8/8/8/8/4QK2 w - -\nping 5\n",
         "Illegal position (the side not to move is in check): 4k3/8/8/8/8/8/8/4QK2 w - -"},
    };
    for (const Case& c : cases) {
        ProgramResult r = run_quillon({}, dir, c.input);
        EXPECT_EQ(r.status, 0) << c.input << "\n" << r.out;
        EXPECT_NE(r.out.find(c.message), std::string::npos) << c.input << "\n" << r.out;
        EXPECT_EQ(r.out.find("Best move: "), std::string::npos) << c.input << "\n" << r.out;
        EXPECT_NE(r.out.find("pong 5"), std::string::npos) << c.input << "\n" << r.out;
    }
    // After a refused setboard the position is still the one before it.
    ProgramResult r = run_quillon({}, dir, "setboard 8/8/8/8/8/8/8/K7 w - -\ndisplay\n");
    EXPECT_NE(r.out.find(START_RANK_2), std::string::npos) << r.out;
}

// Text that is no FEN is refused with the reader's message, and the position set up before stays.
TEST_F(ConsoleTest, MalformedSetboardTextKeepsThePosition) {
    const char* const texts[] = {
        "4k3/8/8/8/8/8/8/4K2R x K -",                           // side to move
        "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNZ w KQkq -", // piece letter
        "4k3/9/8/8/8/8/8/4K2R w K -",                           // a rank of nine squares
        "4k3/8/8/8/8/8/4K2R w K -",                             // seven ranks
    };
    for (const char* text : texts) {
        ProgramResult r = run_quillon({}, dir,
                                      "setboard 8/4k3/8/8/8/8/3PK3/8 b - -\nsetboard " +
                                          std::string(text) + "\ndisplay\n");
        EXPECT_NE(r.out.find(std::string("Bad epd format: ") + text + "\n"), std::string::npos)
            << r.out;
        EXPECT_NE(r.out.find("    2 |   |   |   | P | K |   |   |   |"), std::string::npos)
            << r.out;
        EXPECT_NE(r.out.find("(1) Black to move:"), std::string::npos) << r.out;
    }
}

} // namespace
