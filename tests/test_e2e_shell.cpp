// The program as a script or an interface sees it: command line, start-up, configuration file,
// log file and the main loop over standard input.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "tests/e2e.h"

static const char* const usage_text =
    "usage: quillon [options]\n"
    "   Book options:\n"
    "   -B FILE       Use FILE as opening book\n"
    "   -I PGN-file   Build opening book from PGN-file\n"
    "   -D DEPTH      Cut book lines at DEPTH\n"
    "   -P MINPLAYED  Add moves played more then n-times\n"
    "   -o            Disable opening book\n"
    "\n   Output options:\n"
    "   -v            Print the version number and exit\n"
    "   -d            Print diagram\n"
    "   -n            Print move number before whites move\n"
    "   -H            Print hash usage\n"
    "   -q            Suppress all output\n"
    "   -l FILE       Send log output to FILE\n"
    "\n   Search options:\n"
    "   -a            Start in analyze mode\n"
    "   -N MOVES      Start in analyze mode and analyze N-best moves\n"
    "   -e            Disable Pondering\n"
    "   -m DEPTH      Max depth\n"
    "\n   Other options:\n"
    "   -c FILE       Configuration file\n"
    "   -C            Print default configuration\n"
    "   -h SIZE       Hash size (xxM, xxK or bytes)\n"
    "   -b FEN        Load FEN position\n"
    "   -x            Disable endgame tables\n"
    "\n   Test suite:\n"
    "   -T FILE       Run an epd test suite from FILE\n"
    "   -t SEC        Test time (default 10 seconds)\n"
    "   -p PLY        Extra test ply (default 3)\n";

static const char* const default_config = "RESIGN 700\n"
                                          "HASH 32M\n"
                                          "LOGFNAME \"\"\n"
                                          "BOOK \"quillon.bok\"\n"
                                          "EGTB_HASH_SIZE 1M\n"
                                          "TB_PATH \"\"\n";

// Every test runs the engine in a directory of its own, so that configuration and log files
// of one test never meet another's.
class Shell : public ::testing::Test {
  protected:
    void SetUp() override {
        dir = make_temp_dir();
        ASSERT_FALSE(dir.empty());
    }
    void TearDown() override { remove_temp_dir(dir); }
    ProgramResult run(const std::vector<std::string>& args, const std::string& input = "") {
        ProgramResult r = run_quillon(args, dir, input, 20000);
        EXPECT_FALSE(r.timed_out) << "the engine hung";
        return r;
    }
    std::string dir;
};

TEST_F(Shell, UsageForBadOptions) {
    struct Case {
        std::vector<std::string> args;
        bool complaint; // the option parser writes its own message first
    } cases[] = {{{"-L", "x"}, false}, {{"-z"}, true}, {{"-m"}, true}, {{"-q", "-L", "1"}, false}};
    for (const Case& c : cases) {
        ProgramResult r = run(c.args, "quit\n");
        SCOPED_TRACE(c.args[0]);
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.out, usage_text);
        EXPECT_EQ(!r.err.empty(), c.complaint) << r.err;
    }
}

TEST_F(Shell, VersionAndConfigurationPrintOut) {
    struct Case {
        std::vector<std::string> args;
        std::string out;
    } cases[] = {
        {{"-v"}, "Quillon 2.1.0\n"},
        {{"-q", "-v"}, ""},
        {{"-C"}, default_config},
        {{"-h", "64M", "-C"},
         std::string("Hash size 67108864\nRESIGN 700\nHASH 64M\n") + (default_config + 20)},
        {{"-h", "1536K", "-C"},
         std::string("Hash size 1572864\nRESIGN 700\nHASH 1M\n") + (default_config + 20)},
        {{"-h", "1000K", "-C"},
         std::string("Hash size 1024000\nRESIGN 700\nHASH 1000K\n") + (default_config + 20)},
        // -C shows only what the options before it set.
        {{"-C", "-h", "64M"}, default_config},
        {{"-B", "my book.bok", "-l", "x.log", "-C"},
         "RESIGN 700\nHASH 32M\nLOGFNAME \"x.log\"\nBOOK \"my book.bok\"\nEGTB_HASH_SIZE "
         "1M\nTB_PATH \"\"\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args[0] + " " + (c.args.size() > 1 ? c.args[1] : ""));
        ProgramResult r = run(c.args, "quit\n");
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.out, c.out);
    }
    // The configuration file is read after the options: -C never sees it.
    write_file(dir + "/quillon.cfg", "HASH 64M\n");
    EXPECT_EQ(run({"-C"}).out, default_config);
}

TEST_F(Shell, StartUpLines) {
    ProgramResult r = run({"-h", "1000"});
    EXPECT_EQ(r.status, 0);
    // The size report comes while the options are parsed, before the banner.
    EXPECT_EQ(r.out.rfind("Hash size 1000\nQuillon 2.1.0\n", 0), 0u) << r.out;
    // The maker's line follows the banner, then the line that holds a WinBoard interface back.
    size_t feature = r.out.find("feature done=0\n");
    ASSERT_NE(feature, std::string::npos);
    EXPECT_EQ(count_of(r.out.substr(0, feature), "\n"), 3) << r.out;
    EXPECT_NE(r.out.find("Total hash size 1000\n"), std::string::npos) << r.out;
    // Input from a pipe and no test suite: the tablebases wait for the interface.
    EXPECT_EQ(r.out.find("Initializing tablebases"), std::string::npos);
    // No configuration file in the directory: the normal case, and not a word about it (xboard
    // takes a "No such file or directory" from a starting engine for a failed start).
    EXPECT_EQ(r.err, "");
}

TEST_F(Shell, EndOfInputEndsTheProcess) {
    struct Case {
        const char* input;
    } cases[] = {{""}, {"\n"}, {"foo"}, {"   "}};
    for (const Case& c : cases) {
        ProgramResult r = run({}, c.input);
        EXPECT_EQ(r.status, 0) << '"' << c.input << '"';
    }
}

TEST_F(Shell, LinesOfTheMainLoop) {
    // One line at a time, each after the prompt, so that every line reaches the blocking read of
    // the loop rather than its poll, and the transcript is exact.
    Session s;
    ASSERT_TRUE(start_session(s, QUILLON_BINARY, {}, dir));
    const char* const lines[] = {"\n", "   \n", "foo bar  \n", "\r\n", "\tbaz\r\n"};
    for (const char* line : lines) {
        ASSERT_TRUE(read_until(s, "quillon: ", 10000)) << s.out;
        send_text(s, line);
    }
    ASSERT_TRUE(read_until(s, "quillon: ", 10000)) << s.out;
    size_t first_prompt = s.out.find("quillon: ");
    ProgramResult r = finish_session(s, 10000);
    EXPECT_EQ(r.status, 0);
    EXPECT_FALSE(r.timed_out);
    // Empty lines do nothing, a blank line is echoed but is no command, trailing blanks stay,
    // trailing control characters go.
    EXPECT_EQ(r.out.substr(first_prompt), "quillon: "
                                          "quillon: [   ]\n"
                                          "quillon: [foo bar  ]\n"
                                          "Unknown command, foo bar  \n"
                                          "quillon: "
                                          "quillon: [\tbaz]\n"
                                          "Unknown command, \tbaz\n"
                                          "quillon: ");
}

TEST_F(Shell, QuitEndsAtOnce) {
    ProgramResult r = run({}, "quit\nfoo\n");
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.out.find("[quit]\n"), std::string::npos);
    EXPECT_EQ(r.out.find("foo"), std::string::npos);
}

// A line is one line however long it is: no tail of it is ever carried out as a line of its
// own. One too long to be read at all is refused whole, in the dialect's words, and the next
// line is carried out as usual.
TEST_F(Shell, LongLinesAreOneLine) {
    const std::string long_word(10239 + 50, 'x');
    const std::string too_long = "position " + std::string(1048576, 'x');
    const std::string refusal = "Line too long (1048585 characters, at most 1048576), ignored\n";
    struct Case {
        std::string input;
        std::vector<std::string> present;
        std::vector<std::string> absent;
    } cases[] = {
        {long_word + "\n", {"Unknown command, " + long_word + "\n"}, {}},
        {"edit\n#\nKe1" + std::string(60, 'x') + "Qd1\nc\nke8\n.\ndisplay\n",
         {"    1 |   |   |   |   | K |   |   |   |"},
         {}},
        {too_long + "\n", {refusal}, {"Unknown command"}},
        {"uci\n" + too_long + "\n", {"info string " + refusal}, {}},
        {"xboard\n" + too_long + "\n", {"Error (line too long): position\n"}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.input.substr(0, 20));
        ProgramResult r = run({}, c.input + "ping 5\n");
        EXPECT_EQ(r.status, 0);
        EXPECT_NE(r.out.find("pong 5\n"), std::string::npos);
        EXPECT_EQ(count_of(r.out, "Unknown command, "), c.input == long_word + "\n" ? 1 : 0);
        for (const std::string& text : c.present)
            EXPECT_NE(r.out.find(text), std::string::npos) << text;
        for (const std::string& text : c.absent)
            EXPECT_EQ(r.out.find(text), std::string::npos) << text;
    }
}

TEST_F(Shell, ManyWordsOnALine) {
    std::string line = "nosuchcommand";
    for (int i = 0; i < 3000; i++)
        line.append(" w");
    ProgramResult r = run({}, line + "\nquit\n");
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.out.find("Unknown command, " + line + "\n"), std::string::npos);
}

TEST_F(Shell, ConfigurationFile) {
    write_file(dir + "/quillon.cfg", "# engine settings\n"
                                     "HASH 64M\n"
                                     "LOGFNAME \"game log.txt\"\n"
                                     "SPEED fast\n");
    ProgramResult r = run({}, "quit\n");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_NE(r.out.find("Loading configuration: quillon.cfg\n"), std::string::npos);
    EXPECT_NE(r.out.find("Warning: unknown symbol: SPEED\nWarning: unknown symbol: fast\n"),
              std::string::npos);
    EXPECT_NE(r.out.find("Total hash size 64M\n"), std::string::npos) << r.out;
    // The log file with a blank in its name was opened.
    EXPECT_NE(read_file(dir + "/game log.txt").find("[quit]\n"), std::string::npos);

    write_file(dir + "/small.cfg", "HASH 512K\n");
    r = run({"-c", "small.cfg"}, "quit\n");
    EXPECT_NE(r.out.find("Loading configuration: small.cfg\n"), std::string::npos);
    EXPECT_NE(r.out.find("Total hash size 512K\n"), std::string::npos);

    r = run({"-c", "absent.cfg"}, "quit\n");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "absent.cfg: No such file or directory\n");
    // A file named with -c must be there, even when it is the default name.
    remove((dir + "/quillon.cfg").c_str());
    r = run({"-c", "quillon.cfg"}, "quit\n");
    EXPECT_EQ(r.err, "quillon.cfg: No such file or directory\n");
}

TEST_F(Shell, CommandLineWinsOverFile) {
    write_file(dir + "/quillon.cfg", "HASH 64M\nLOGFNAME \"file.log\"\n");
    ProgramResult r = run({"-h", "16M", "-l", "cmd.log"}, "quit\n");
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.out.find("Total hash size 16M\n"), std::string::npos) << r.out;
    EXPECT_EQ(access((dir + "/file.log").c_str(), F_OK), -1);
    EXPECT_NE(read_file(dir + "/cmd.log"), "");
}

TEST_F(Shell, LogFile) {
    ProgramResult r = run({"-l", "engine.log"}, "foo\nquit\n");
    EXPECT_EQ(r.status, 0);
    std::string log = read_file(dir + "/engine.log");
    // The date line comes first; the banner was written before the log opened.
    ASSERT_EQ(log.rfind("Logfile: ", 0), 0u) << log;
    size_t date_end = log.find('\n');
    ASSERT_NE(date_end, std::string::npos);
    EXPECT_GT(date_end, 20u);
    EXPECT_EQ(log.find("Quillon 2.1.0"), std::string::npos);
    EXPECT_NE(log.find("[foo]\nUnknown command, foo\n"), std::string::npos);
    EXPECT_NE(log.find("[quit]\n"), std::string::npos);
    // The log is appended to, run after run.
    run({"-l", "engine.log"}, "quit\n");
    EXPECT_EQ(count_of(read_file(dir + "/engine.log"), "Logfile: "), 2);
}

TEST_F(Shell, QuietRunLogsNothingThroughTheConsoleRoutine) {
    ProgramResult r = run({"-q", "-l", "quiet.log", "-h", "1M"}, "foo\nquit\n");
    EXPECT_EQ(r.status, 0);
    // Protocol lines are written directly and stay; messages are gone from console and log.
    EXPECT_EQ(r.out, "Hash size 1048576\nfeature done=0\n");
    EXPECT_EQ(access((dir + "/quiet.log").c_str(), F_OK), 0);
    EXPECT_EQ(read_file(dir + "/quiet.log"), "");
}

TEST_F(Shell, LogThatCannotBeOpened) {
    ProgramResult r = run({"-l", "no/such/dir/x.log"}, "foo\nquit\n");
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.err.find("no/such/dir/x.log: No such file or directory\n"), std::string::npos);
    EXPECT_NE(r.out.find("Unknown command, foo\n"), std::string::npos);
}

// -a asks for an analysis at once; with -d the loop shows the position before it thinks.
TEST_F(Shell, PositionFromCommandLine) {
    struct Case {
        const char* fen;
        const char* message; // the FEN reader's complaint, if any
        const char* rank8;   // the diagram's top row
        const char* rank1;   // and its bottom row
        const char* heading;
    } cases[] = {
        {nullptr, nullptr, "    8 | *r| *n| *b| *q| *k| *b| *n| *r|\n",
         "    1 | R | N | B | Q | K | B | N | R |\n", "(1) White to move:\n"},
        {"4k3/8/8/8/8/8/8/4K2R b K -", nullptr, "    8 |   |   |   |   | *k|   |   |   |\n",
         "    1 |   |   |   |   | K |   |   | R |\n", "(1) Black to move:\n"},
        // A text the reader refuses leaves the start position.
        {"not a position", "", "    8 | *r| *n| *b| *q| *k| *b| *n| *r|\n",
         "    1 | R | N | B | Q | K | B | N | R |\n", "(1) White to move:\n"},
        // So does one whose side to move is neither "w" nor "b".
        {"4k3/8/8/8/8/8/8/4K2R x K -", "", "    8 | *r| *n| *b| *q| *k| *b| *n| *r|\n",
         "    1 | R | N | B | Q | K | B | N | R |\n", "(1) White to move:\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fen ? c.fen : "no FEN");
        // A book named on the command line is opened (and its absence reported) in its place.
        std::vector<std::string> args = {"-d", "-a", "-B", "quillon.bok"};
        if (c.fen) {
            args.push_back("-b");
            args.push_back(c.fen);
        }
        // Nothing on the input until the diagram is out: a waiting line would cancel the request.
        Session s;
        ASSERT_TRUE(start_session(s, QUILLON_BINARY, args, dir));
        EXPECT_TRUE(read_until(s, "        a   b   c   d   e   f   g   h\n\n", 10000));
        ProgramResult r = finish_session(s, 10000);
        EXPECT_EQ(r.status, 0);
        // The loop shows the position before it thinks, and the search once more as it starts;
        // closing the input ends the analysis.
        EXPECT_EQ(count_of(r.out, "    8 |"), 2) << r.out;
        EXPECT_NE(r.out.find(c.heading), std::string::npos) << r.out;
        EXPECT_NE(r.out.find(c.rank8), std::string::npos) << r.out;
        EXPECT_NE(r.out.find(c.rank1), std::string::npos) << r.out;
        // The reader's own message stands between the hash line and the opening of the book,
        // which comes after the position is set up.
        size_t after_start_up = r.out.find('\n', r.out.find("Total hash size")) + 1;
        size_t book_line = r.out.find("Open book: ");
        ASSERT_NE(book_line, std::string::npos) << r.out;
        EXPECT_LT(book_line, r.out.find(c.heading)) << r.out;
        EXPECT_EQ(book_line > after_start_up, c.message != nullptr) << r.out;
    }
}

// The tables folder of the configuration: one without tables, as most folders are.
static std::string configure_empty_tables_folder(const std::string& dir) {
    const std::string folder = dir + "/tables";
    mkdir(folder.c_str(), 0755);
    write_file(dir + "/tb.cfg", "TB_PATH \"" + folder + "\"\n");
    return folder;
}

// Through a pipe the tablebases start only for a test suite, and never with -x or -I; without a
// configured folder they never start. A folder without tables is said to have none.
TEST_F(Shell, TablebaseStartUpThroughAPipe) {
    write_file(dir + "/suite.epd", "");
    const std::string folder = configure_empty_tables_folder(dir);
    struct Case {
        std::vector<std::string> args;
        bool starts;
    } cases[] = {{{"-c", "tb.cfg"}, false},
                 {{"-c", "tb.cfg", "-T", "suite.epd"}, true},
                 {{"-T", "suite.epd"}, false},
                 {{"-c", "tb.cfg", "-x", "-T", "suite.epd"}, false},
                 {{"-c", "tb.cfg", "-I", "games.pgn", "-T", "suite.epd"}, false}};
    for (const Case& c : cases) {
        ProgramResult r = run(c.args, "quit\n");
        SCOPED_TRACE(c.args[c.args.size() > 2 ? 2 : 0]);
        EXPECT_EQ(r.out.find("Initializing tablebases: " + folder +
                             "\nNo endgame tables found\n") != std::string::npos,
                  c.starts)
            << r.out;
        EXPECT_EQ(r.out.find("Initializing tablebases") != std::string::npos, c.starts) << r.out;
    }
}

// From a terminal the engine starts the tablebases of the configured folder itself (none
// without one) and reads typed lines as it would from a pipe.
TEST_F(Shell, TerminalInput) {
    const std::string folder = configure_empty_tables_folder(dir);
    struct Case {
        std::vector<std::string> args;
        bool starts;
    } cases[] = {{{}, false}, {{"-c", "tb.cfg"}, true}, {{"-x", "-c", "tb.cfg"}, false}};
    for (const Case& c : cases) {
        Session s;
        ASSERT_TRUE(start_session_on_terminal(s, QUILLON_BINARY, c.args, dir));
        ASSERT_TRUE(read_until(s, "quillon: ", 10000)) << s.out;
        send_text(s, "foo\n");
        EXPECT_TRUE(read_until(s, "Unknown command, foo\n", 10000)) << s.out;
        ProgramResult r = finish_session(s, 10000);
        EXPECT_FALSE(r.timed_out);
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.out.find("Initializing tablebases: " + folder +
                             "\nNo endgame tables found\n") != std::string::npos,
                  c.starts)
            << r.out;
        EXPECT_EQ(r.out.find("Initializing tablebases") != std::string::npos, c.starts) << r.out;
    }
}
