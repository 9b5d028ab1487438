// The Syzygy tables as the interfaces reach them: the UCI options, WinBoard's egtpath with the
// egt feature, the configuration key for the console and a test suite, and what each dialect is
// told about the folder.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/protocol_fixture.h"

namespace {

const std::string SYZYGY = std::string(QUILLON_TEST_DATA_DIR) + "/syzygy";
const std::string FOUND = "35 Syzygy tables found in " + SYZYGY + ", up to 4 pieces";

#ifdef QUILLON_HAVE_FATHOM
#define REQUIRE_FATHOM()
#else
#define REQUIRE_FATHOM() GTEST_SKIP() << "built without the Syzygy library"
#endif

struct SyzygyUci : EngineConversation {
    // The info strings up to "readyok".
    std::vector<std::string> said_until_ready() {
        send("isready");
        std::vector<std::string> said;
        for (;;) {
            std::string line = expect_line("", 10000);
            if (line.empty() || line == "readyok")
                return said;
            if (line.rfind("info string ", 0) == 0)
                said.push_back(line.substr(12));
        }
    }
    // The tbhits of a search of the position to depth plies, from an empty hash table.
    long tbhits_of(const std::string& fen, int depth) {
        send("setoption name Clear Hash");
        send("position fen " + fen);
        send("go depth " + std::to_string(depth));
        std::string summary = expect_line("info nps", 30000);
        expect_line("bestmove", 5000);
        size_t at = summary.find(" tbhits ");
        return at == std::string::npos ? -1 : atol(summary.c_str() + at + 8);
    }
};

// Each folder the interface names is reported as it was found, in an info string (and in the
// log); a missing folder is named with the reason, "<empty>" closes the tables, and with -x the
// path is ignored.
TEST_F(SyzygyUci, PathsAreReported) {
    REQUIRE_FATHOM();
    const std::string missing = SYZYGY + "/missing";
    struct Case {
        std::vector<std::string> args;
        std::vector<std::string> paths;
        std::vector<std::string> said;
    } cases[] = {
        {{}, {SYZYGY}, {FOUND}},
        {{},
         {missing},
         {"Cannot read the Syzygy folder " + missing + ": No such file or directory",
          "No Syzygy tables found in " + missing}},
        // Two folders, the first without tables: the tables of the second count.
        {{},
         {missing + ":" + SYZYGY},
         {"Cannot read the Syzygy folder " + missing + ": No such file or directory",
          "35 Syzygy tables found in " + missing + ":" + SYZYGY + ", up to 4 pieces"}},
        {{}, {SYZYGY, "<empty>"}, {FOUND, "No Syzygy tables folder"}},
        {{"-x"}, {SYZYGY}, {"Endgame tables are off, the Syzygy folder is ignored"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.paths.back());
        TearDown();
        SetUp();
        start(c.args);
        send("uci");
        expect_line("uciok");
        for (const std::string& p : c.paths)
            send("setoption name SyzygyPath value " + p);
        EXPECT_EQ(said_until_ready(), c.said);
        EXPECT_EQ(quit(), 0);
        EXPECT_NE(log_text().find(c.said.back() + "\n"), std::string::npos) << log_text();
    }
}

// The configured folder is the option's default and opens at "uci"; the probes follow the
// options: a capture into a four-piece table is probed, with SyzygyProbeLimit 0 nothing is, and
// a probe depth beyond the search's depth leaves the tree alone too.
TEST_F(SyzygyUci, ConfiguredFolderAndProbeOptions) {
    REQUIRE_FATHOM();
    write_file(dir + "/syzygy.cfg", "SYZYGY_PATH \"" + SYZYGY + "\"\n");
    start({"-c", "syzygy.cfg"});
    send("uci");
    EXPECT_EQ(expect_line("option name SyzygyPath"),
              "option name SyzygyPath type string default " + SYZYGY);
    expect_line("uciok");
    EXPECT_EQ(said_until_ready(), std::vector<std::string>{FOUND});
    // White takes the knight or the rook next: positions of the tables.
    const std::string fen = "8/8/3k4/8/2n5/8/1R2r3/1K6 w - - 0 1";
    EXPECT_GT(tbhits_of(fen, 6), 0);
    send("setoption name SyzygyProbeLimit value 0");
    EXPECT_EQ(tbhits_of(fen, 6), 0);
    send("setoption name SyzygyProbeLimit value 7");
    send("setoption name SyzygyProbeDepth value 20");
    EXPECT_EQ(tbhits_of(fen, 6), 0);
    send("setoption name SyzygyProbeDepth value 1");
    EXPECT_GT(tbhits_of(fen, 6), 0);
    EXPECT_EQ(quit(), 0);
}

// The KBNK game below (kings walking, no capture) leaves White to move at a fifty-move count of
// 42 with the mate 60 plies away by fathom's DTZ (/usr/games/fathom at a count of 0; the library's
// root probe at 42 answers a cursed win): with Syzygy50MoveRule it is a draw, and the search says
// so; without, it is a table win. One ply more (Kd2) is the blessed loss for Black: 59 plies at a
// count of 43.
TEST_F(SyzygyUci, CursedWinIsADrawByTheFiftyMoveRule) {
    REQUIRE_FATHOM();
    const std::string game = "position fen 5B2/7N/8/8/4k3/8/8/K7 w - - 0 1 moves a1b1 e4f5 b1c1 "
                             "f5g4 c1d2 g4f4 d2c2 f4g4 c2c3 g4g3 c3b4 g3f3 b4c5 f3f4 c5b6 f4e3 "
                             "b6a5 e3f3 a5b5 f3e4 b5a4 e4d4 a4a3 d4c3 a3a2 c3c4 a2a1 c4d3 a1b1 "
                             "d3d4 b1c2 d4d5 c2c1 d5e6 c1c2 e6f7 c2b1 f7e6 b1c1 e6e5 c1d1 e5f4";
    start();
    send("uci");
    expect_line("uciok");
    send("setoption name SyzygyPath value " + SYZYGY);
    EXPECT_EQ(said_until_ready(), std::vector<std::string>{FOUND});
    struct Case {
        const char* rule;
        const char* last_move; // played after the game, or ""
        const char* score;
    } cases[] = {
        {"true", "", "score cp 0 "},
        {"false", "", "score cp 29999 "},
        {"true", " d1d2", "score cp 0 "},
        {"false", " d1d2", "score cp -29999 "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.rule) + c.last_move);
        send(std::string("setoption name Syzygy50MoveRule value ") + c.rule);
        send(game + c.last_move);
        send("go depth 6");
        std::string scored;
        for (;;) {
            const std::string line = expect_line("", 30000);
            if (line.empty() || line.rfind("bestmove", 0) == 0)
                break;
            if (line.find(" score ") != std::string::npos)
                scored = line;
        }
        EXPECT_NE(scored.find(c.score), std::string::npos) << scored;
    }
    EXPECT_EQ(quit(), 0);
}

// WinBoard: egt lists both kinds, "egtpath syzygy" and "egtpath gaviota" set each folder (said
// in the log), another kind is refused in the protocol's error form.
TEST_F(EngineConversation, WinboardEgtpathSetsEachKind) {
    REQUIRE_FATHOM();
    start();
    send("xboard");
    send("protover 2");
    EXPECT_EQ(expect_line("feature egt"), "feature egt=\"syzygy,gaviota\"");
    expect_line("feature done=1");
    send("egtpath syzygy " + SYZYGY);
    send("egtpath gaviota " + std::string(QUILLON_TEST_DATA_DIR) + "/gtb");
    send("egtpath nalimov /tmp");
    EXPECT_EQ(expect_line("Error"), "Error (unknown table kind): egtpath nalimov /tmp");
    EXPECT_EQ(quit(), 0);
    const std::string log = log_text();
    EXPECT_NE(log.find(FOUND + "\n"), std::string::npos) << log;
    EXPECT_NE(log.find("Initializing tablebases: " + std::string(QUILLON_TEST_DATA_DIR) + "/gtb\n"),
              std::string::npos)
        << log;
}

// The console and a test suite open the configured folder at start-up and say so; -C still
// lists its six values.
TEST(SyzygyConsole, ConfigurationKeyOpensTheTablesForATestSuite) {
    REQUIRE_FATHOM();
    const std::string dir = make_temp_dir();
    write_file(dir + "/quillon.cfg", "SYZYGY_PATH \"" + SYZYGY + "\"\n");
    write_file(dir + "/one.epd", "8/8/3k4/8/8/8/1R6/1K6 w - - bm Rb6+; id \"krk\";\n");
    ProgramResult r = run_quillon({"-T", "one.epd", "-t", "1"}, dir, "", 30000);
    EXPECT_NE(r.out.find(FOUND + "\n"), std::string::npos) << r.out;
    ProgramResult listed = run_quillon({"-C"}, dir, "");
    EXPECT_EQ(listed.out.find("SYZYGY"), std::string::npos) << listed.out;
    remove_temp_dir(dir);
}

} // namespace
