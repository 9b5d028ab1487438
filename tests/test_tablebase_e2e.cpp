// The endgame tables as an interface uses them: the UCI options, WinBoard's "xboard", the mate
// the engine announces, and a won ending played out to the mate.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <sstream>
#include <string>

#include "tests/protocol_fixture.h"

namespace {

const std::string TABLES = std::string(QUILLON_TEST_DATA_DIR) + "/gtb";

bool have_tables() {
#ifdef QUILLON_HAVE_GTB
    struct stat info;
    return stat((TABLES + "/kqk.gtb.cp4").c_str(), &info) == 0;
#else
    return false;
#endif
}

#define REQUIRE_TABLES()                                                                           \
    if (!have_tables())                                                                            \
    GTEST_SKIP() << "no Gaviota library or no tables at " << TABLES

struct TablebaseUci : EngineConversation {
    void handshake() {
        send("uci");
        expect_line("uciok");
    }
};

// The number after "score mate" in an info line, or 0.
int mate_of(const std::string& line) {
    size_t at = line.find(" score mate ");
    return at == std::string::npos ? 0 : atoi(line.c_str() + at + 12);
}

// The path and cache options in their orders: each answer is in the log, no tables turn the
// tables off for good, and -x keeps them off.
TEST_F(TablebaseUci, PathAndCacheOptions) {
    REQUIRE_TABLES();
    struct Case {
        std::vector<std::string> args;
        std::vector<std::string> options;
        std::vector<std::string> in_log;
        std::vector<std::string> not_in_log;
    } cases[] = {
        {{},
         {"NalimovPath value " + TABLES, "NalimovCache value 4"},
         {"Initializing tablebases: " + TABLES + "\n", "Initializing tablebase cache: 4M\n",
          "EGTB: probs "},
         {"No endgame tables found"}},
        {{},
         {"NalimovPath value " + TABLES + "/missing", "NalimovCache value 4",
          "NalimovPath value " + TABLES},
         {"Initializing tablebases: " + TABLES + "/missing\n", "No endgame tables found\n",
          "EGTB: disabled\n"},
         {"Initializing tablebase cache", "Initializing tablebases: " + TABLES + "\n"}},
        // A cache before any path finds no tables to give it to.
        {{},
         {"NalimovCache value 2", "NalimovPath value " + TABLES},
         {"EGTB: disabled\n"},
         {"Initializing tablebase"}},
        {{"-x"}, {"NalimovPath value " + TABLES}, {"EGTB: disabled\n"}, {"Initializing"}},
    };
    for (const Case& c : cases) {
        TearDown();
        SetUp();
        start(c.args);
        handshake();
        for (const std::string& o : c.options)
            send("setoption name " + o);
        send("position fen 8/8/8/8/8/3k4/8/3K3R w - - 0 1");
        send("go depth 6");
        expect_line("bestmove", 30000);
        EXPECT_EQ(quit(), 0);
        std::string log = log_text();
        for (const std::string& text : c.in_log)
            EXPECT_NE(log.find(text), std::string::npos) << text << "\nlog:\n" << log;
        for (const std::string& text : c.not_in_log)
            EXPECT_EQ(log.find(text), std::string::npos) << text << "\nlog:\n" << log;
    }
}

// The interface is told what each folder held, the configured folder's at "uci" as a terminal
// is at start-up, and the search probes what was found. A configured folder without tables
// leaves the interface's own folder to count; "<empty>" closes the tables.
TEST_F(TablebaseUci, FoldersAreReportedAndTheConfiguredOneOpensAtUci) {
    REQUIRE_TABLES();
    const std::string found =
        "info string 6 endgame tables found in " + TABLES + ", up to 4 pieces";
    const std::string missing = TABLES + "/missing";
    struct Case {
        std::string configured; // TB_PATH, or none
        std::vector<std::string> options;
        std::vector<std::string> said; // the info strings up to "readyok", in order
        bool probes;
    } cases[] = {
        {"", {"NalimovPath value " + TABLES}, {found}, true},
        {"",
         {"NalimovPath value " + missing, "NalimovPath value " + TABLES},
         {"info string No endgame tables found in " + missing,
          "info string Endgame tables are off, NalimovPath ignored"},
         false},
        {TABLES, {}, {found}, true},
        {missing,
         {"NalimovPath value " + TABLES},
         {"info string No endgame tables found in " + missing, found},
         true},
        {TABLES,
         {"NalimovPath value <empty>"},
         {found, "info string No endgame tables folder"},
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.configured + (c.options.empty() ? "" : " then " + c.options.back()));
        TearDown();
        SetUp();
        std::vector<std::string> args;
        if (!c.configured.empty()) {
            write_file(dir + "/tb.cfg", "TB_PATH \"" + c.configured + "\"\n");
            args = {"-c", "tb.cfg"};
        }
        start(args);
        send("uci");
        std::vector<std::string> seen;
        std::string line;
        ASSERT_TRUE(read_line_starting(engine, "uciok", line, 5000, &seen));
        const std::string announced = "option name NalimovPath type string default " +
                                      (c.configured.empty() ? "<empty>" : c.configured);
        EXPECT_NE(std::find(seen.begin(), seen.end(), announced), seen.end()) << engine.out;
        for (const std::string& o : c.options)
            send("setoption name " + o);
        send("isready");
        seen.clear();
        ASSERT_TRUE(read_line_starting(engine, "readyok", line, 10000, &seen));
        std::vector<std::string> said;
        for (const std::string& l : seen)
            if (l.rfind("info string", 0) == 0)
                said.push_back(l);
        EXPECT_EQ(said, c.said) << engine.out;
        send("position fen 8/8/8/8/8/3k4/8/3K3R w - - 0 1");
        send("go depth 6");
        seen.clear();
        ASSERT_TRUE(read_line_starting(engine, "bestmove", line, 30000, &seen));
        int hits = -1;
        for (const std::string& l : seen)
            if (size_t at = l.find(" tbhits "); at != std::string::npos)
                hits = atoi(l.c_str() + at + 8);
        EXPECT_EQ(hits > 0, c.probes) << engine.out;
        EXPECT_EQ(quit(), 0);
    }
}

// With the tables, the engine announces the mate distance of the table at once (KRK: mate in 11
// moves, KBNK: mated in 24) and its move keeps it.
TEST_F(TablebaseUci, AnnouncedMateIsTheTables) {
    REQUIRE_TABLES();
    start();
    handshake();
    send("setoption name NalimovPath value " + TABLES);
    struct Case {
        const char* fen;
        int mate;
    } cases[] = {{"8/8/8/8/8/3k4/8/3K3R w - - 0 1", 11},
                 {"8/4NK2/3k4/8/3B4/8/8/8 b - - 0 105", -24}};
    for (const Case& c : cases) {
        send(std::string("position fen ") + c.fen);
        // A deep limit: only the resolved root can end this search in time.
        send("go depth 40");
        std::string last_info;
        std::string line;
        while (read_line(engine, line, 30000) && line.compare(0, 8, "bestmove") != 0)
            if (line.find(" score ") != std::string::npos)
                last_info = line;
        ASSERT_EQ(line.compare(0, 8, "bestmove"), 0) << engine.out;
        EXPECT_EQ(mate_of(last_info), c.mate) << c.fen << "\n" << last_info;
    }
    EXPECT_EQ(quit(), 0);
}

using TablebaseWinboard = EngineConversation;

// "xboard" starts the tables at the configured path, every time it comes; without tables the
// engine plays on without them.
TEST_F(TablebaseWinboard, XboardStartsTheTables) {
    REQUIRE_TABLES();
    for (const std::string& path : {TABLES, TABLES + "/missing"}) {
        TearDown();
        SetUp();
        write_file(dir + "/tb.cfg", "TB_PATH \"" + path + "\"\n");
        start({"-c", "tb.cfg"});
        send("xboard");
        send("protover 2");
        expect_line("feature done=1");
        send("xboard");
        send("setboard 8/4NK2/3k4/8/3B4/8/8/8 b - - 0 105");
        send("sd 6");
        send("go");
        expect_line("move ", 30000);
        EXPECT_EQ(quit(), 0);
        std::string log = log_text();
        EXPECT_EQ(count_of(log, "Initializing tablebases: " + path + "\n"), path == TABLES ? 2 : 1)
            << log;
        EXPECT_NE(log.find(path == TABLES ? "EGTB: probs " : "EGTB: disabled\n"), std::string::npos)
            << log;
    }
}

// Quillon plays K+B+N against K to the mate against itself with the tables, at a fast clock
// (without them it draws by the fifty-move rule).
TEST_F(TablebaseUci, KnightAndBishopMateInSelfPlay) {
    REQUIRE_TABLES();
    const std::string start_fen = "8/4NK2/3k4/8/3B4/8/8/8 b - - 0 105";
    start();
    handshake();
    send("setoption name NalimovPath value " + TABLES);
    send("isready");
    expect_line("readyok");
    Referee r;
    referee_start(r, start_fen.c_str());
    long long clock[2] = {10000, 10000};
    std::string moves;
    Verdict v = Verdict::Playing;
    for (int ply = 0; ply < 100 && (v = referee_verdict(r)) == Verdict::Playing; ply++) {
        send("position fen " + start_fen + (moves.empty() ? "" : " moves" + moves));
        send("go wtime " + std::to_string(clock[0]) + " btime " + std::to_string(clock[1]) +
             " winc 100 binc 100");
        std::string best = expect_line("bestmove", 30000);
        std::string text = second_word(best);
        Move m = referee_find_move(r, text);
        ASSERT_NE(m, 0u) << "illegal move " << text << " after" << moves;
        referee_play(r, m);
        moves += " " + text;
    }
    EXPECT_EQ(v, Verdict::WhiteMates) << verdict_name(v) << ", moves:" << moves;
    EXPECT_LE(count_of(moves, " "), 48) << "the table's mate is 24 moves away:" << moves;
    EXPECT_EQ(quit(), 0);
}

} // namespace
