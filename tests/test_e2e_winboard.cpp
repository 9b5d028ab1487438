// The WinBoard dialect as xboard uses it: the real binary, lines in, lines out.
#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "board/notation.h"
#include "tests/protocol_fixture.h"

namespace {

class WinboardTest : public EngineConversation {
  protected:
    // xboard, protover 2 and a new game; the feature list is read up to done=1.
    void start_winboard(const std::vector<std::string>& args = {"-e"}) {
        start(args);
        send("xboard");
        send("protover 2");
        expect_line("feature done=1");
        send("new");
    }

    // The engine's next move, checked against the referee and played there.
    std::string expect_engine_move(Referee& r, int timeout_ms = 10000) {
        std::string text = second_word(expect_line("move ", timeout_ms));
        Move m = referee_find_move(r, text);
        EXPECT_NE(m, 0u) << "illegal engine move " << text << "\n" << engine.out;
        if (m)
            referee_play(r, m);
        return text;
    }
};

bool is_thinking_line(const std::string& line) {
    int depth, score, time;
    long nodes;
    return sscanf(line.c_str(), "%d %d %d %ld ", &depth, &score, &time, &nodes) == 4;
}

// The engine's settings dialog options come before done=1, as xboard expects them, with the
// present values.
TEST_F(WinboardTest, ProtoverAnswersTheFeatureLinesInOrder) {
    ProgramResult r = run_quillon({}, dir, "xboard\nprotover 2\n");
    const std::string features = "feature setboard=1\n"
                                 "feature analyze=1\n"
                                 "feature setboard=1\n"
                                 "feature myname=\"Quillon 2.1.0\"\n"
                                 "feature ics=1\n"
                                 "feature memory=1\n"
                                 "feature option=\"Play level -spin 11 1 11\"\n"
                                 "feature option=\"OwnBook -check 0\"\n"
                                 "feature option=\"MultiPV -spin 1 1 20\"\n"
                                 "feature option=\"NalimovPath -path \"\n"
                                 "feature option=\"Clear Hash -button\"\n"
                                 "feature smp=1\n"
                                 "feature egt=\"syzygy,gaviota\"\n"
                                 "feature done=1\n"
                                 "feature ping=1\n";
    size_t at = r.out.find("feature setboard=1");
    ASSERT_NE(at, std::string::npos) << r.out;
    EXPECT_EQ(r.out.substr(at), features);
    EXPECT_LT(r.out.find("feature done=0\n"), at);
    EXPECT_EQ(r.status, 0);
}

TEST_F(WinboardTest, PlaysSeveralMovesWithClocks) {
    start_winboard();
    send("level 40 5 0");
    Referee r;
    referee_start(r);
    for (int move = 0; move < 4; move++) {
        std::string reply = legal_move_texts(r).back();
        referee_play(r, referee_find_move(r, reply));
        send("time " + std::to_string(1000 - 100 * move));
        send("otim 1000");
        send(reply);
        expect_engine_move(r);
    }
    EXPECT_EQ(quit(), 0);
    EXPECT_EQ(count_of(engine.out, "Illegal move"), 0) << engine.out;
}

TEST_F(WinboardTest, ForceUndoSetboardNewAndResult) {
    start_winboard();
    send("sd 2");
    // Moves in force mode are recorded without an answer; go makes the engine move for Black.
    send("force");
    send("e2e4");
    send("e7e5");
    send("undo");
    send("ping 1");
    std::vector<std::string> seen;
    std::string line;
    ASSERT_TRUE(read_line_starting(engine, "pong 1", line, 3000, &seen));
    EXPECT_FALSE(any_line_starts(seen, "move "));
    send("go");
    Referee r;
    referee_start(r);
    referee_play(r, referee_find_move(r, "e2e4"));
    expect_engine_move(r);

    // setboard with several blanks before the position.
    const char* fen = "4k3/8/8/8/8/8/4P3/4K2R w K - 0 1";
    send("force");
    send(std::string("setboard     ") + fen);
    send("go");
    referee_start(r, fen);
    expect_engine_move(r);

    // A new game: e2e4 is legal again, and after the result the engine plays no more.
    send("new");
    send("force");
    send("e2e4");
    send("result 1-0 {White resigns}");
    send("go");
    send("ping 2");
    seen.clear();
    ASSERT_TRUE(read_line_starting(engine, "pong 2", line, 5000, &seen));
    EXPECT_FALSE(any_line_starts(seen, "move ")) << engine.out;
    EXPECT_EQ(count_of(engine.out, "Illegal move"), 0) << engine.out;
}

TEST_F(WinboardTest, RefusedMovesAreReportedWithTheirSquares) {
    start_winboard();
    send("force");
    send("e2e5");
    EXPECT_EQ(expect_line("Illegal move"), "Illegal move: e2e5");
    send("e7e5"); // Black's move with White to move
    EXPECT_EQ(expect_line("Illegal move"), "Illegal move: e7e5");
    send("ponder e2e5");
    EXPECT_EQ(expect_line("Illegal move"), "Illegal move: e2e5");
    // Standard algebraic notation is not a move for the interpreter; "ponder" takes it.
    send("Nf3");
    send("ponder Nf3");
    send("ping 3");
    expect_line("pong 3");
    EXPECT_EQ(count_of(engine.out, "Illegal move"), 3) << engine.out;
    EXPECT_NE(log_text().find("Unknown command, Nf3"), std::string::npos);
    // In fritz mode a refused move is reported as well, and the engine goes on reading.
    send("fritz");
    send("e2e6");
    EXPECT_EQ(expect_line("Illegal move"), "Illegal move: e2e6");
    send("g8f6");
    send("ping 4");
    std::vector<std::string> seen;
    std::string line;
    ASSERT_TRUE(read_line_starting(engine, "pong 4", line, 3000, &seen));
    EXPECT_FALSE(any_line_starts(seen, "Illegal move")) << engine.out;
}

TEST_F(WinboardTest, PingDuringASearchFollowsTheMove) {
    start_winboard();
    send("st 5");
    send("e2e4");
    lines_within(300);
    const long long start_ms = monotonic_ms();
    send("ping 7");
    std::vector<std::string> seen;
    std::string line;
    ASSERT_TRUE(read_line_starting(engine, "pong 7", line, 3000, &seen));
    EXPECT_LT(monotonic_ms() - start_ms, 2000);
    EXPECT_TRUE(any_line_starts(seen, "move ")) << engine.out;
}

TEST_F(WinboardTest, PingDuringPonderingIsAnsweredAtOnce) {
    start_winboard({});
    send("hard");
    send("sd 3");
    Referee r;
    referee_start(r);
    referee_play(r, referee_find_move(r, "e2e4"));
    send("e2e4");
    expect_engine_move(r);
    lines_within(300);
    const long long start_ms = monotonic_ms();
    send("ping 9");
    std::vector<std::string> seen;
    std::string line;
    ASSERT_TRUE(read_line_starting(engine, "pong 9", line, 2000, &seen));
    EXPECT_LT(monotonic_ms() - start_ms, 1000);
    EXPECT_FALSE(any_line_starts(seen, "move "));
    // Pondering went on, and the next move is answered as usual.
    std::string reply = legal_move_texts(r).front();
    referee_play(r, referee_find_move(r, reply));
    send(reply);
    expect_engine_move(r);
    EXPECT_NE(log_text().find("Pondering"), std::string::npos);
}

TEST_F(WinboardTest, QuestionMarkStopsTheSearch) {
    start_winboard();
    send("st 30");
    send("e2e4");
    lines_within(300);
    const long long start_ms = monotonic_ms();
    send("?");
    Referee r;
    referee_start(r);
    referee_play(r, referee_find_move(r, "e2e4"));
    expect_engine_move(r, 3000);
    EXPECT_LT(monotonic_ms() - start_ms, 2000);
}

TEST_F(WinboardTest, PostDuringASearchTurnsThinkingOnWithoutStoppingIt) {
    start_winboard();
    send("st 3");
    const long long start_ms = monotonic_ms();
    send("e2e4");
    lines_within(200);
    send("post");
    std::vector<std::string> seen;
    std::string line;
    ASSERT_TRUE(read_line_starting(engine, "move ", line, 6000, &seen));
    EXPECT_GE(monotonic_ms() - start_ms, 2000);
    int thinking = 0;
    for (const std::string& l : seen)
        thinking += is_thinking_line(l);
    EXPECT_GT(thinking, 0) << engine.out;
}

TEST_F(WinboardTest, NopostDuringASearchTurnsThinkingOff) {
    start_winboard();
    send("post");
    send("st 2");
    const long long start_ms = monotonic_ms();
    send("e2e4");
    lines_within(50);
    send("nopost");
    std::vector<std::string> seen;
    std::string line;
    ASSERT_TRUE(read_line_starting(engine, "move ", line, 6000, &seen));
    EXPECT_GE(monotonic_ms() - start_ms, 1500);
    for (const std::string& l : seen)
        EXPECT_FALSE(is_thinking_line(l)) << l;
}

TEST_F(WinboardTest, DotDuringAnalysisWritesStatusLines) {
    struct Case {
        const char* protover;
        int fields; // stat01 and five numbers, and with protocol 2 the move searched
    };
    const Case cases[] = {{"protover 2", 7}, {"protover 1", 6}};
    for (const Case& c : cases) {
        Session s;
        ASSERT_TRUE(start_engine(s, {}, dir));
        send_line(s, "xboard");
        send_line(s, c.protover);
        send_line(s, "analyze");
        std::string line;
        read_line(s, line, 300);
        for (int i = 0; i < 2; i++) {
            usleep(300000);
            send_line(s, ".");
            ASSERT_TRUE(read_line_starting(s, "stat01:", line, 2000)) << s.out;
            std::istringstream words(line);
            int n = 0;
            std::string w;
            while (words >> w)
                n++;
            EXPECT_EQ(n, c.fields) << line;
        }
        send_line(s, "exit");
        send_line(s, "ping 5");
        ASSERT_TRUE(read_line_starting(s, "pong 5", line, 3000));
        send_line(s, "quit");
        EXPECT_EQ(finish_session(s, 3000).status, 0);
    }
}

TEST_F(WinboardTest, LevelAndTimeDecideTheBudget) {
    struct Case {
        std::vector<const char*> settings;
        const char* allocated;
    };
    // 40 moves in 5 minutes with 10 s left: 1000 / 40; sudden death with 12 s increment:
    // 1000 / 25 + 900, at most half the clock; "time" with a wrong word count is ignored; a
    // fixed time per move decides alone; an increment of 0.1 s adds 3/4 of 10 centiseconds.
    const Case cases[] = {
        {{"level 40 5 0", "time 1000"}, "Time allocated: 0.25"},
        {{"level 0 2:30 12", "time 1000"}, "Time allocated: 5.00"},
        {{"level 40 5 0", "time 1000", "time", "time 5 6"}, "Time allocated: 0.25"},
        {{"level 0 0:10 0.1", "time 1000"}, "Time allocated: 0.47"},
        {{"level 0 2 0.02", "time 12000"}, "Time allocated: 4.81"},
        {{"level 40 5 0", "time 1000", "st 10"}, "Time allocated: 10.00"},
    };
    start_winboard();
    for (const Case& c : cases) {
        const int before = count_of(log_text(), c.allocated);
        send("new");
        for (const char* line : c.settings)
            send(line);
        send("otim 1000");
        send("e2e4");
        // A short budget may already be spent within the wait; otherwise "?" asks for the move.
        bool moved = false;
        for (const std::string& line : lines_within(200))
            moved = moved || line.rfind("move ", 0) == 0;
        if (!moved) {
            send("?");
            expect_line("move ", 3000);
        }
        EXPECT_EQ(count_of(log_text(), c.allocated), before + 1) << c.settings[0] << "\n"
                                                                 << log_text();
    }
}

// Plays up to the engine's answer to the predicted move, which comes after the engine has pondered
// for wait_ms; true when the ponder search stood for the move. 40 moves in 5 minutes with 40 s
// left gives 100 centiseconds, and the ponder search may stand for the move once it has run for
// half of that (a margin wide enough for a busy machine).
class PonderReuseTest : public WinboardTest {
  protected:
    bool ponder_search_reused(int wait_ms) {
        start_winboard({});
        send("post");
        send("level 40 5 0");
        send("time 4000");
        send("otim 4000");
        Referee r;
        referee_start(r);
        referee_play(r, referee_find_move(r, "e2e4"));
        send("e2e4");
        expect_engine_move(r);
        const std::string hint = expect_line("Hint: ").substr(6);
        Move predicted = read_move(r.pos, hint.c_str());
        EXPECT_NE(referee_find_move(r, move_text(predicted, true)), 0u) << hint;
        lines_within(wait_ms);
        const std::string coordinates = move_text(predicted, true);
        referee_play(r, referee_find_move(r, coordinates));
        send("time 4000");
        send(coordinates);
        expect_engine_move(r);
        send("ping 1");
        expect_line("pong 1");
        const std::string log = log_text();
        EXPECT_NE(log.find("Predicted move!!"), std::string::npos) << log;
        EXPECT_EQ(quit(), 0);
        remove((dir + "/quillon.log").c_str());
        return log.find("Using ponder move") != std::string::npos;
    }
};

// A predicted move that comes at once is searched afresh: the ponder search ran too short.
TEST_F(PonderReuseTest, PredictedMoveThatComesAtOnceIsSearchedAfresh) {
    EXPECT_FALSE(ponder_search_reused(0));
}

// After a long enough wait the reuse also needs the ponder score to hold up against the last
// search's, and how deep a busy machine gets decides the scores: one game of three must reuse it.
// Each condition is checked on its own by the unit tests of the rule.
TEST_F(PonderReuseTest, SlowPredictedMoveAfterALongPonderIsReused) {
    bool reused = false;
    for (int game = 0; game < 3 && !reused; game++)
        reused = ponder_search_reused(800);
    EXPECT_TRUE(reused);
}

// A predicted move that came once leaves its mark; a later search for another position (the
// engine switched sides, a move taken back, a new board) must not play the ponder result of the
// position the engine pondered on.
TEST_F(WinboardTest, PonderResultOfAnotherPositionIsNeverPlayed) {
    struct Case {
        std::vector<std::string> lines; // sent after the engine has pondered again, before "go"
        int undo;                       // plies these lines take back
        const char* fen;                // the board they set up, or nullptr
    };
    const char* fen = "r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq - 2 3";
    const Case cases[] = {
        {{"force"}, 0, nullptr},
        // go on the opponent's turn, without force: the engine takes over the other side.
        {{"time 1000"}, 0, nullptr},
        {{"force", "undo"}, 1, nullptr},
        {{"force", "undo", "undo"}, 2, nullptr},
        {{"force", std::string("setboard ") + fen}, 0, fen},
    };
    for (const Case& c : cases) {
        start_winboard({});
        send("post");
        send("level 40 5 0");
        send("time 1000");
        send("otim 1000");
        Referee r;
        referee_start(r);
        std::string reply = "e2e4";
        // The first prediction that comes true sets the mark; the engine then ponders again.
        for (int move = 0; move < 2; move++) {
            referee_play(r, referee_find_move(r, reply));
            send(reply);
            expect_engine_move(r);
            const std::string hint = expect_line("Hint: ").substr(6);
            reply = move_text(read_move(r.pos, hint.c_str()), true);
            ASSERT_NE(referee_find_move(r, reply), 0u) << hint;
            lines_within(800);
        }
        std::string setup;
        for (const std::string& line : c.lines) {
            send(line);
            setup += line + "; ";
        }
        Referee now;
        referee_start(now, c.fen);
        if (!c.fen)
            for (size_t i = 0; i + c.undo < r.moves.size(); i++)
                referee_play(now, referee_find_move(now, r.moves[i]));
        send("go");
        expect_engine_move(now);
        send("ping 1");
        expect_line("pong 1");
        EXPECT_NE(log_text().find("Predicted move!!"), std::string::npos) << setup;
        EXPECT_EQ(quit(), 0) << setup;
        remove((dir + "/quillon.log").c_str());
    }
}

TEST_F(WinboardTest, ShortCommandsDoNoHarm) {
    start_winboard();
    for (const char* line : {"protover", "ping", "name", "rating", "rating 2400", "result", "level",
                             "level 40", "level 40 5", "time", "time 1 2", "sd", "st", "ponder",
                             "book", "book on off", "best", "setboard", "otim"})
        send(line);
    send("ping 6");
    expect_line("pong 6");
    EXPECT_EQ(quit(), 0);
}

// Depths and move times past what their counts hold stay limits; the engine still moves.
TEST_F(WinboardTest, HugeAndNegativeLimitsDoNoHarm) {
    for (const char* limit :
         {"sd -2147483648", "sd 2147483647", "depth 99999999999", "sd -1", "st 2147483647", "st -5",
          "level 40 2147483647 0", "level 0 -2147483648 0", "level 0 35791394:2147483647 0"}) {
        start_winboard();
        Referee r;
        referee_start(r);
        send(limit);
        send("st 1");
        send("sd 2");
        send(limit);
        send("go");
        expect_engine_move(r, 20000);
        EXPECT_EQ(quit(), 0) << limit;
    }
}

TEST_F(WinboardTest, RatingSetsTheDrawScore) {
    start_winboard();
    send("rating 2600 2400");
    send("rating 2500 2400");
    send("ping 1");
    expect_line("pong 1");
    const std::string log = log_text();
    EXPECT_NE(log.find("Rating 2600 2400 -30"), std::string::npos) << log;
    send("new");
    send("rating 2500 2400");
    send("ping 2");
    expect_line("pong 2");
    EXPECT_NE(log_text().find("Rating 2500 2400 0"), std::string::npos) << log_text();
}

} // namespace

namespace {

// When the interface goes away, searches without a time limit must end and the engine with them.
TEST(EndOfInput, EndsUntimedSearchesAndTheProcess) {
    struct Case {
        const char* input;
        const char* expected;
    };
    const Case cases[] = {
        {"xboard\nprotover 2\nnew\nhard\nsd 3\ne2e4\n", "move "}, // pondering after the move
        {"xboard\nprotover 2\nanalyze\n", "feature done=1"},
        {"uci\nposition startpos\ngo infinite\n", "bestmove "},
        {"uci\nposition startpos\ngo ponder wtime 1000 btime 1000\n", "bestmove "},
    };
    std::string dir = make_temp_dir();
    for (const Case& c : cases) {
        ProgramResult r = run_quillon({}, dir, c.input, 10000);
        EXPECT_FALSE(r.timed_out) << c.input;
        EXPECT_EQ(r.status, 0) << c.input;
        EXPECT_NE(r.out.find(c.expected), std::string::npos) << c.input << "\n" << r.out;
    }
    remove_temp_dir(dir);
}

} // namespace

namespace {

// A legal move that neither mates nor stalemates and makes a position not seen before (the
// engine's search would score a repetition as a draw).
std::string fresh_quiet_reply(Referee& r, bool king_only) {
    for (const std::string& text : legal_move_texts(r)) {
        Referee trial = r;
        Move m = referee_find_move(trial, text);
        if (king_only && piece_type(trial.pos.board[move_from(m)]) != KING)
            continue;
        referee_play(trial, m);
        const Verdict v = referee_verdict(trial);
        if (v != Verdict::WhiteMates && v != Verdict::BlackMates && v != Verdict::Stalemate &&
            std::count(trial.keys.begin(), trial.keys.end(), trial.keys.back()) == 1)
            return text;
    }
    return "";
}

class GameEndTest : public WinboardTest {};

TEST_F(GameEndTest, ResignationNeedsThreeLostSearchesAndTheOpponentsTime) {
    struct Case {
        const char* otim;
        bool resigns;
    };
    // Black, a queen and two rooks down, searches three times.
    const char* fen = "8/8/8/3k4/8/8/1R6/QR5K b - - 0 1";
    for (const Case& c : {Case{"otim 300", true}, Case{"otim 200", false}}) {
        start_winboard();
        send("force");
        send(std::string("setboard ") + fen);
        send(c.otim);
        send("sd 2");
        send("go");
        Referee r;
        referee_start(r, fen);
        for (int search = 0; search < 3; search++) {
            if (search == 2 && c.resigns) {
                EXPECT_EQ(expect_line("1-0"), "1-0 {Black resigns}");
                break;
            }
            expect_engine_move(r);
            std::string reply = fresh_quiet_reply(r, true);
            ASSERT_FALSE(reply.empty());
            referee_play(r, referee_find_move(r, reply));
            send(reply);
        }
        send("ping 1");
        expect_line("pong 1");
        EXPECT_EQ(engine.out.find("resigns") != std::string::npos, c.resigns) << engine.out;
        EXPECT_EQ(quit(), 0);
    }
}

TEST_F(GameEndTest, DrawOfferedAfterThreeEvenSearchesWithLittleMaterial) {
    const char* fen = "8/8/3k4/8/8/3K4/8/8 w - - 0 1";
    start_winboard();
    // No pondering: a "draw" that reaches a ponder search is forgotten, and this test asks for
    // the idle engine's answer.
    send("easy");
    send("force");
    send(std::string("setboard ") + fen);
    send("sd 3");
    send("go");
    Referee r;
    referee_start(r, fen);
    for (int search = 0; search < 3; search++) {
        expect_engine_move(r);
        if (search < 2) {
            std::string reply = fresh_quiet_reply(r, true);
            ASSERT_FALSE(reply.empty());
            referee_play(r, referee_find_move(r, reply));
            send(reply);
        }
    }
    send("ping 1");
    expect_line("pong 1");
    EXPECT_EQ(count_of(engine.out, "offer draw"), 1) << engine.out;
    // The opponent's offer is answered while the even run lasts.
    send("draw");
    send("ping 2");
    expect_line("pong 2");
    EXPECT_EQ(count_of(engine.out, "offer draw"), 2) << engine.out;
}

} // namespace

namespace {

TEST_F(GameEndTest, MateStalemateRepetitionAndFiftyMovesEndTheGame) {
    struct Case {
        const char* fen;   // nullptr: the start position
        const char* moves; // played in force mode before "go"
        int quiet_plies;   // then this many fresh reversible plies
        const char* result;
    };
    const std::string knight_cycle = "g1f3 g8f6 f3g1 f6g8 ";
    const std::string cycles = knight_cycle + knight_cycle + knight_cycle;
    const Case cases[] = {
        {"rnb1kbnr/pppp1ppp/8/4p3/6Pq/5P2/PPPPP2P/RNBQKBNR w KQkq - 0 3", "", 0,
         "0-1 {Black mates}"},
        {"7k/5Q2/6K1/8/8/8/8/8 b - - 0 1", "", 0, "1/2-1/2 {Stalemate}"},
        {nullptr, cycles.c_str(), 0, "1/2-1/2 {Drawn by repetition}"},
        // The engine's own move makes the hundredth reversible ply.
        {"8/8/3k4/8/8/8/8/1N2K3 b - - 0 1", "", 99, "1/2-1/2 {Drawn by 50-move rule}"},
    };
    start_winboard();
    send("sd 2");
    for (const Case& c : cases) {
        send("new");
        send("force");
        Referee r;
        referee_start(r, c.fen);
        if (c.fen)
            send(std::string("setboard ") + c.fen);
        std::istringstream moves(c.moves);
        std::string m;
        while (moves >> m) {
            referee_play(r, referee_find_move(r, m));
            send(m);
        }
        for (int ply = 0; ply < c.quiet_plies; ply++) {
            std::string reply = fresh_quiet_reply(r, false);
            ASSERT_FALSE(reply.empty()) << ply;
            referee_play(r, referee_find_move(r, reply));
            send(reply);
        }
        send("go");
        EXPECT_EQ(expect_line(std::string(c.result).substr(0, 3)), c.result) << engine.out;
        send("ping 1");
        expect_line("pong 1");
    }
    EXPECT_EQ(count_of(engine.out, "Illegal move"), 0) << engine.out;
}

} // namespace

namespace {

// Standard notation of every legal move of the referee's position.
std::vector<std::string> legal_san_texts(Referee& r) {
    std::vector<std::string> sans;
    for (const std::string& text : legal_move_texts(r))
        sans.push_back(move_to_san(r.pos, referee_find_move(r, text), false));
    return sans;
}

bool contains(const std::vector<std::string>& list, const std::string& item) {
    return std::find(list.begin(), list.end(), item) != list.end();
}

class WinboardSessionTest : public WinboardTest {
  protected:
    // The lines that arrive up to and including "pong N" after a "ping N".
    std::vector<std::string> until_pong(int n) {
        std::vector<std::string> lines;
        send("ping " + std::to_string(n));
        std::string line;
        while (read_line(engine, line, 10000)) {
            lines.push_back(line);
            if (line == "pong " + std::to_string(n))
                break;
        }
        return lines;
    }
};

// Retract Move: both boards go back two moves and the game goes on from there.
TEST_F(WinboardSessionTest, RemoveTakesBackTheLastTwoMoves) {
    start_winboard();
    send("sd 2");
    Referee r;
    referee_start(r);
    referee_play(r, referee_find_move(r, "e2e4"));
    send("e2e4");
    expect_engine_move(r);
    send("remove");
    referee_start(r);
    // The same move again is legal on the engine's board, and its answer on the GUI's.
    referee_play(r, referee_find_move(r, "e2e4"));
    send("e2e4");
    expect_engine_move(r);
    std::vector<std::string> lines = until_pong(1);
    EXPECT_FALSE(any_line_starts(lines, "Illegal move")) << engine.out;
    EXPECT_FALSE(any_line_starts(lines, "Error")) << engine.out;
    // A game that had ended goes on after a retraction: the engine is mated, the mating move is
    // taken back with the one before it, and the engine answers a different move.
    send("new");
    send("force");
    for (const char* m : {"f2f3", "e7e5", "g2g4"})
        send(m);
    send("go");
    std::string mate = second_word(expect_line("move "));
    EXPECT_EQ(mate, "d8h4");
    send("result 0-1 {Black mates}");
    send("remove");
    send("g2g3");
    referee_start(r);
    for (const char* m : {"f2f3", "e7e5", "g2g3"})
        referee_play(r, referee_find_move(r, m));
    expect_engine_move(r);
    EXPECT_EQ(quit(), 0);
}

// Commands the engine does not know get the protocol's error reply; the ones xboard sends as a
// matter of course, and may be ignored, are taken silently.
TEST_F(WinboardSessionTest, UnknownCommandsGetTheErrorReply) {
    start_winboard();
    for (const char* line : {"frobnicate 1 2", "variant suicide", "nps 1000", "Nf3", "help"})
        send(line);
    std::vector<std::string> lines = until_pong(1);
    for (const char* line : {"frobnicate 1 2", "variant suicide", "nps 1000", "Nf3", "help"})
        EXPECT_TRUE(contains(lines, std::string("Error (unknown command): ") + line))
            << line << "\n"
            << engine.out;
    for (const char* line :
         {"random", "computer", "accepted ping", "rejected colors", "name fairymax", "ics -",
          "hint", "remove", "time", "easy", "hard", "post", "nopost", "bk"})
        send(line);
    lines = until_pong(2);
    EXPECT_FALSE(any_line_starts(lines, "Error")) << engine.out;
    EXPECT_EQ(quit(), 0);
    // At the console only the console's own message.
    ProgramResult r = run_quillon({}, dir, "frobnicate\nquit\n");
    EXPECT_NE(r.out.find("Unknown command, frobnicate\n"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("Error ("), std::string::npos) << r.out;
}

// The node counts of the searches' summaries in the log ("Time: ..., nodes N, ..."), in order.
std::vector<long> summary_nodes(const std::string& log) {
    std::vector<long> nodes;
    for (size_t at = log.find("Time: "); at != std::string::npos; at = log.find("Time: ", at + 1)) {
        const size_t n = log.find(", nodes ", at);
        if (n != std::string::npos && n < log.find('\n', at))
            nodes.push_back(atol(log.c_str() + n + 8));
    }
    return nodes;
}

// xboard's engine settings dialog sends "option NAME=VALUE": each option takes effect, shows with
// its new value in the next feature list, and a line the engine cannot carry out gets the
// protocol's error reply and changes nothing.
TEST_F(WinboardSessionTest, EngineSettingsOptionsTakeEffect) {
    start_winboard();
    const char* const position =
        "setboard r1bqkb1r/pppp1ppp/2n2n2/4p3/2B1P3/5N2/PPPP1PPP/RNBQK2R w "
        "KQkq - 4 4";
    // The same search three times: the second finds the first's work in the table, the third
    // after Clear Hash has to do it again.
    for (int i = 0; i < 3; i++) {
        send("force");
        send(position);
        if (i == 2)
            send("option Clear Hash");
        send("sd 7");
        send("go");
        expect_line("move ", 20000);
    }
    until_pong(1);
    const std::vector<long> nodes = summary_nodes(log_text());
    ASSERT_EQ(nodes.size(), 3u) << log_text();
    EXPECT_LT(nodes[1], nodes[0] / 2) << log_text();
    EXPECT_GT(nodes[2], nodes[1] * 2) << "Clear Hash empties the table\n" << log_text();
    for (const char* line :
         {"option Play level=5", "option OwnBook=1", "option MultiPV=3", "option Play level=12",
          "option OwnBook=yes", "option Frobnicate=1", "option Clear Hash=1",
          "option NalimovPath=" QUILLON_TEST_DATA_DIR "/gtb"})
        send(line);
    send("protover 2");
    std::vector<std::string> lines = until_pong(2);
    for (const char* line :
         {"Error (bad value): option OwnBook=yes", "Error (unknown option): option Frobnicate=1",
          "Error (unknown option): option Clear Hash=1",
          "feature option=\"Play level -spin 5 1 11\"", "feature option=\"OwnBook -check 1\"",
          "feature option=\"MultiPV -spin 3 1 20\"",
          "feature option=\"NalimovPath -path " QUILLON_TEST_DATA_DIR "/gtb\""})
        EXPECT_TRUE(contains(lines, line)) << line << "\n" << engine.out;
    const std::string log = log_text();
    EXPECT_NE(log.find("Level 5\n"), std::string::npos) << log;
    EXPECT_NE(log.find("Level 12\nlevel out of range\n"), std::string::npos) << log;
    EXPECT_NE(log.find("Initializing tablebases: " QUILLON_TEST_DATA_DIR "/gtb"), std::string::npos)
        << log;
    EXPECT_EQ(quit(), 0);
}

// "hint" names the reply the engine expects, idle or while it ponders on it, and never stops the
// ponder search.
TEST_F(WinboardSessionTest, HintNamesTheExpectedReply) {
    start_winboard();
    send("sd 3");
    // Nothing expected at the start of a game.
    send("hint");
    EXPECT_FALSE(any_line_starts(until_pong(1), "Hint:")) << engine.out;
    Referee r;
    referee_start(r);
    referee_play(r, referee_find_move(r, "e2e4"));
    send("e2e4");
    expect_engine_move(r);
    send("hint");
    const std::string idle_hint = expect_line("Hint: ").substr(6);
    EXPECT_TRUE(contains(legal_san_texts(r), idle_hint)) << idle_hint;
    // After the opponent's move the engine is on move and expects nothing from the opponent.
    const std::string reply = legal_move_texts(r).front();
    referee_play(r, referee_find_move(r, reply));
    send("force");
    send(reply);
    send("hint");
    EXPECT_FALSE(any_line_starts(until_pong(2), "Hint:")) << engine.out;
    EXPECT_EQ(quit(), 0);

    // Pondering: the hint comes at once and the ponder search goes on (a "." is answered by a
    // running search only).
    start_winboard({});
    send("hard");
    send("post");
    send("sd 40");
    send("st 1");
    referee_start(r);
    referee_play(r, referee_find_move(r, "e2e4"));
    send("e2e4");
    expect_engine_move(r, 20000);
    // With thinking output on, the ponder search names its move as it starts.
    expect_line("Hint: ");
    send("hint");
    const std::string ponder_hint = expect_line("Hint: ").substr(6);
    EXPECT_TRUE(contains(legal_san_texts(r), ponder_hint)) << ponder_hint;
    send(".");
    expect_line("stat01: ");
    EXPECT_EQ(quit(), 0);
}

// Mate scores reach xboard as 100000 + N moves to mate (or -100000 - N when mated); the log
// keeps the console's #NN.
TEST_F(WinboardSessionTest, MateScoresInTheThinkingLines) {
    struct Case {
        const char* fen;
        int score;
        const char* console;
    } cases[] = {
        {"6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1", 100001, "#01"}, // Ra8 mates
        {"k7/8/1K6/8/8/8/8/7R b - - 0 1", -100001, "-#01"},   // Kb8 Rh8 mate
    };
    for (const Case& c : cases) {
        start_winboard();
        send(std::string("setboard ") + c.fen);
        send("post");
        send("sd 4");
        send("analyze");
        std::string line;
        int depth = 0, score = 0;
        while (read_line(engine, line, 10000))
            if (is_thinking_line(line) && sscanf(line.c_str(), "%d %d", &depth, &score) == 2 &&
                score == c.score)
                break;
        EXPECT_EQ(score, c.score) << c.fen << "\n" << engine.out;
        send("exit");
        EXPECT_EQ(quit(), 0);
        // No thinking line carries the search's own mate score.
        std::istringstream out(engine.out);
        for (std::string l; std::getline(out, l);) {
            if (is_thinking_line(l) && sscanf(l.c_str(), "%d %d", &depth, &score) == 2) {
                EXPECT_TRUE(std::abs(score) <= 30000 || std::abs(score) > 100000) << l;
            }
        }
        EXPECT_NE(log_text().find(std::string(" ") + c.console + "   "), std::string::npos)
            << log_text();
        remove((dir + "/quillon.log").c_str());
    }
}

// After analysis the game's clock is back: "go" moves in the time the clock allows.
TEST_F(WinboardSessionTest, LeavingAnalysisPutsTheClockBack) {
    start_winboard();
    send("level 40 5 0");
    send("time 300");
    send("otim 300");
    send("post");
    send("analyze");
    std::string line;
    while (read_line(engine, line, 10000) && !is_thinking_line(line)) {
    }
    ASSERT_TRUE(is_thinking_line(line)) << engine.out;
    send("exit");
    send("go");
    Referee r;
    referee_start(r);
    expect_engine_move(r, 30000);
    EXPECT_EQ(quit(), 0);
}

// An interface that goes away ends every search, also one with days on the clock.
TEST_F(WinboardSessionTest, EndOfInputEndsLongSearches) {
    for (const char* limit : {"st 1000000", "time 2000000000"}) {
        const std::string input = std::string("xboard\nprotover 2\nnew\neasy\n") + limit + "\ngo\n";
        ProgramResult r = run_quillon({}, dir, input, 20000);
        EXPECT_FALSE(r.timed_out) << limit;
        EXPECT_EQ(r.status, 0) << limit;
        EXPECT_NE(r.out.find("move "), std::string::npos) << limit << "\n" << r.out;
    }
}

// xboard interrupts a thinking engine with SIGINT; after "xboard" the signal only makes the search
// look at its input, and the engine goes on.
TEST_F(WinboardSessionTest, InterruptsDoNotEndTheEngine) {
    start_winboard();
    send("st 1");
    send("go");
    for (int i = 0; i < 5; i++) {
        kill(engine.pid, SIGINT);
        usleep(20000);
    }
    Referee r;
    referee_start(r);
    expect_engine_move(r, 20000);
    send("ping 3");
    expect_line("pong 3");
    EXPECT_EQ(quit(), 0);
}

// The termination signal ends the engine whatever it does: waiting for input, thinking, pondering,
// analysing or editing a board.
TEST_F(WinboardSessionTest, TheTerminationSignalEndsTheEngineWhateverItDoes) {
    struct Case {
        const char* name;
        const char* input;
        const char* ready; // the output that shows the engine doing it
        bool thinking;     // and then a thinking line
    };
    const Case cases[] = {
        {"console, waiting", "", "quillon: ", false},
        {"WinBoard, waiting", "xboard\nprotover 2\nping 1\n", "pong 1", false},
        {"thinking", "xboard\nprotover 2\nnew\npost\nst 1000\ngo\n", "feature done=1", true},
        {"pondering", "xboard\nprotover 2\nnew\nhard\npost\nst 1\ngo\n", "move ", true},
        {"analysing", "xboard\nprotover 2\nnew\npost\nanalyze\n", "feature done=1", true},
        {"editing", "edit\nKe1\n", "Edit> Edit> ", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        start();
        ASSERT_TRUE(send_text(engine, c.input));
        EXPECT_TRUE(read_until(engine, c.ready, 10000)) << engine.out;
        std::string line;
        while (c.thinking && read_line(engine, line, 10000) && !is_thinking_line(line)) {
        }
        kill(engine.pid, SIGTERM);
        EXPECT_TRUE(wait_for_exit(engine, 3000)) << engine.out;
        EXPECT_EQ(finish_session(engine, 1000).status, 128 + SIGTERM);
    }
}

} // namespace
