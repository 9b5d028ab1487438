/*
 * Checks the text a search prints for the console, WinBoard and UCI, and how a principal variation
 * is lengthened from the hash table. A typical test sets a position, turns coordinate texts into
 * moves, stores them as the line at ply 0, captures standard output around the report calls and
 * compares it with a pattern. The tests share one engine record and the global options and search
 * state, which the fixture resets before each test. The position has to be set before its moves
 * are read, and a game move count after the position, because setting a position clears that
 * count.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <regex>
#include <string>
#include <unistd.h>
#include <vector>

#include "board/fen.h"
#include "board/move.h"
#include "board/notation.h"
#include "board/tables.h"
#include "core/output.h"
#include "driver/options.h"
#include "driver/report.h"
#include "eval/eval.h"
#include "search/hash.h"
#include "search/report.h"
#include "search/timing.h"

namespace {

const char* START_FEN = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -";
const char* AFTER_E4_FEN = "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3";
const char* AFTER_NF3_FEN = "rnbqkbnr/pppppppp/8/8/8/5N2/PPPPPPPP/RNBQKB1R b KQkq -";
// The indent is as wide as the depth, time and score columns, so a continued line starts under the
// first move. Each move brings its own leading space, which is why the expected texts have one
// more after this.
const char* WRAP = "\n                        ";

// An expected line with placeholders: {T} a right-aligned time text, {N} a number, {F} a
// decimal; everything else literal.
bool matches(const std::string& text, const std::string& pattern) {
    // The pattern is translated into a regular expression piece by piece. The whole text must
    // match it, so an extra or missing line fails as surely as a wrong word.
    std::string re;
    for (size_t i = 0; i < pattern.size(); i++) {
        if (pattern.compare(i, 3, "{T}") == 0) {
            // Both time forms pass, such as 1.23 and 1:01. The leading spaces are optional because
            // the padding depends on how long the time is.
            re += " *[0-9]+[.:][0-9][0-9]";
            // Together with the loop's own increment this skips the three characters of the
            // placeholder.
            i += 2;
        } else if (pattern.compare(i, 3, "{N}") == 0) {
            re += "[0-9]+";
            i += 2;
        } else if (pattern.compare(i, 3, "{F}") == 0) {
            re += "[0-9]+\\.[0-9][0-9]";
            i += 2;
        } else {
            const char c = pattern[i];
            // Characters special to a regular expression are escaped, so the dots of "3..." or
            // "0.25" match dots and nothing else.
            if (std::string("\\^$.|?*+()[]{}").find(c) != std::string::npos)
                re += '\\';
            re += c;
        }
    }
    return std::regex_match(text, std::regex(re));
}

// One engine with the tables built, a small hash table, and quiet settings per test.
struct SearchOutputTest : testing::Test {
    // Shared by the tests of the suite, so whatever a test leaves in the record stays there unless
    // SetUp or the next test overwrites it.
    static Engine* engine;

    static void SetUpTestSuite() {
        init_evaluation_tables();
        init_hash_keys();
        engine = create_engine_record();
    }

    void SetUp() override {
        reset_options();
        reset_search_state();
        install_search_reports();
        // Comes after reset_options, which would otherwise be free to overwrite it.
        options.tb_enabled = 0;
        resize_hash(64);
        set_position(START_FEN);
        // This is the 5 in "3/5" and "seldepth 5" throughout the expected lines.
        engine->searcher.selective_depth = 5;
        // Most reports are held back during the first second, so the start is moved into the past.
        // A test of that quiet time moves it forward again.
        after_first_second();
    }

    void set_position(const char* fen) {
        ASSERT_TRUE(read_fen(engine->pos, *engine->history, fen)) << fen;
        // Move numbers are derived from this count, so a test that wants another first number must
        // set it after this call.
        engine->history->move_count = 0;
    }

    // The move words of a line of coordinate moves from the current position.
    std::vector<Move> line(const std::vector<const char*>& texts) {
        std::vector<Move> moves;
        for (const char* t : texts) {
            // Each text is read in the position its predecessors lead to, which is why the moves
            // are played along the way. The check is an EXPECT because ASSERT cannot be used in a
            // function that returns a value.
            Move m = read_move(engine->pos, t);
            EXPECT_NE(m, 0u) << t;
            moves.push_back(m);
            make_move(engine->pos, m);
        }
        // Moves are taken back last first, which restores the position the caller set. Testing
        // before decrementing keeps the unsigned index from wrapping, also for an empty list.
        for (size_t i = moves.size(); i-- > 0;)
            unmake_move(engine->pos, moves[i]);
        return moves;
    }

    void set_pv(const std::vector<Move>& moves) {
        // Entries beyond the new length keep their old moves, so pv_length alone says where the
        // line ends. The caller must keep the line within the table's capacity.
        for (size_t i = 0; i < moves.size(); i++)
            engine->stack.pv_table[0][i] = moves[i];
        engine->stack.pv_length[0] = int(moves.size());
    }

    static void after_first_second() { search.search_start = wall_clock() - 1000; }
    static void within_first_second() { search.search_start = wall_clock(); }
};

Engine* SearchOutputTest::engine = nullptr;

TEST_F(SearchOutputTest, ConsoleBestLineWithMoveNumbersAndWrapping) {
    struct Case {
        const char* fen;
        // Counts half-moves, two to a move number: 44 gives 44 / 2 + 1 = 23, and 18 gives 10. When
        // Black moves first, "..." stands for the missing White move.
        int move_count;
        int numbers;
        std::vector<const char*> moves;
        std::string expected;
    } cases[] = {
        {START_FEN, 0, 0, {"e2e4", "e7e5", "g1f3"}, " e4 e5 Nf3"},
        {START_FEN, 0, 1, {"e2e4", "e7e5", "g1f3"}, " 1. e4 e5 2. Nf3"},
        {AFTER_E4_FEN, 0, 0, {"e7e5", "g1f3"}, " ... e5 Nf3"},
        {AFTER_E4_FEN, 44, 1, {"e7e5", "g1f3"}, " 23. ... e5 24. Nf3"},
        // 49 columns are passed after the thirteenth move.
        {START_FEN,
         0,
         0,
         {"g1f3", "g8f6", "f3g1", "f6g8", "g1f3", "g8f6", "f3g1", "f6g8", "g1f3", "g8f6", "f3g1",
          "f6g8", "g1f3", "g8f6", "f3g1", "f6g8"},
         std::string(" Nf3 Nf6 Ng1 Ng8 Nf3 Nf6 Ng1 Ng8 Nf3 Nf6 Ng1 Ng8 Nf3") + WRAP +
             " Nf6 Ng1 Ng8"},
        {START_FEN,
         0,
         1,
         {"g1f3", "g8f6", "f3g1", "f6g8", "g1f3", "g8f6", "f3g1", "f6g8", "g1f3", "g8f6", "f3g1",
          "f6g8", "g1f3", "g8f6", "f3g1", "f6g8"},
         std::string(" 1. Nf3 Nf6 2. Ng1 Ng8 3. Nf3 Nf6 4. Ng1 Ng8 5. Nf3") + WRAP +
             " Nf6 6. Ng1 Ng8 7. Nf3 Nf6 8. Ng1 Ng8"},
        // A White move that would start within four columns of the limit goes to the next line.
        {AFTER_NF3_FEN,
         18,
         1,
         {"g8f6", "f3g1", "f6g8", "g1f3", "g8f6", "f3g1", "f6g8", "g1f3", "g8f6"},
         std::string(" 10. ... Nf6 11. Ng1 Ng8 12. Nf3 Nf6 13. Ng1 Ng8") + WRAP + " 14. Nf3 Nf6"},
    };
    // The wrapping can be checked by counting the columns of move text. Without numbers a knight
    // move takes 4, so twelve moves reach 48 and the thirteenth 52, past 49. With numbers four
    // pairs of 11 make 44 and " 5. Nf3" makes 51. In the last case the text stands at 48 after
    // move 13, still below the limit, yet White's move 14 already starts a new line.
    for (const Case& c : cases) {
        set_position(c.fen);
        engine->history->move_count = c.move_count;
        options.print_move_numbers = c.numbers;
        const std::string fen_before = fen_text(engine->pos);
        set_pv(line(c.moves));
        testing::internal::CaptureStdout();
        // Depths are printed in whole plies of 12 units, rounded down: 36 shows as 3 here, and 39
        // does so too in a later test. The score 25 shows as 0.25.
        report_new_best(*engine, 36, 25);
        const std::string out = testing::internal::GetCapturedStdout();
        EXPECT_TRUE(matches(out, "   3/5  {T}   0.25   " + c.expected + "\n"))
            << "got [" << out << "]";
        // Reporting must leave the board as it found it, since the search goes on from there.
        EXPECT_EQ(fen_text(engine->pos), fen_before);
    }
}

TEST_F(SearchOutputTest, UciBestLineScoresAndMates) {
    struct Case {
        // Mate scores count down from 32767 by the ply of the mate. 32767 - 5 is a mate at ply 5,
        // the engine's third move, hence 3; -(32767 - 4) is being mated at ply 4, hence -2. A
        // score of 30000 is still an ordinary one.
        int score;
        const char* score_part;
        const char* console_score;
    } cases[] = {
        {25, "score cp 25", "0.25"},
        {-130, "score cp -130", "-1.30"},
        {30000, "score cp 30000", "300.00"},
        {32767 - 5, "score mate 3", "#03"},      // the engine mates on its third move
        {-(32767 - 4), "score mate -2", "-#02"}, // the engine is mated on the second move
        {32767 - 1, "score mate 1", "#01"},
    };
    set_protocol(PROTOCOL_UCI);
    const std::string log_name = testing::TempDir() + "quillon_search_output.log";
    // Lines left in the file by an earlier run could otherwise be counted with those of this one.
    std::remove(log_name.c_str());
    open_log(log_name.c_str());
    for (const Case& c : cases) {
        set_pv(line({"e2e4", "e7e5", "g1f3"}));
        testing::internal::CaptureStdout();
        report_new_best(*engine, 36, c.score);
        const std::string out = testing::internal::GetCapturedStdout();
        EXPECT_TRUE(matches(out, std::string("info depth 3 seldepth 5 nodes 0 nps 0 time {N} ") +
                                     c.score_part + " pv e2e4 e7e5 g1f3\n"))
            << "got [" << out << "]";
    }
    // Closed before reading, so that buffered text has reached the file.
    close_log();
    // The console table still goes to the log.
    FILE* f = fopen(log_name.c_str(), "r");
    ASSERT_NE(f, nullptr);
    char text[4096] = {0};
    // Reading one byte less than the buffer holds keeps the final zero in place, so the text is
    // always terminated.
    fread(text, 1, sizeof text - 1, f);
    fclose(f);
    // Scores are right-aligned in six columns: "-1.30" gets one space in front and "300.00" none.
    std::string expected;
    for (const Case& c : cases)
        expected += std::string("   3/5  {T} ") + std::string(6 - strlen(c.console_score), ' ') +
                    c.console_score + "    e4 e5 Nf3\n";
    // The pattern covers the whole file, so it also shows that the UCI info lines stay out of the
    // log.
    EXPECT_TRUE(matches(text, expected)) << "got [" << text << "]";
    std::remove(log_name.c_str());
}

TEST_F(SearchOutputTest, FirstSecondIsQuietExceptForUciAndAnalysis) {
    struct Case {
        // All six reports are called for each case, but at most one line may appear, that of the
        // new best line. WinBoard needs analysis mode for it even with posting on.
        int protocol, post, analysing;
        std::string expected;
    } cases[] = {
        {PROTOCOL_CONSOLE, 0, 0, ""},
        {PROTOCOL_WINBOARD, 1, 0, ""},
        {PROTOCOL_UCI, 0, 0, "info depth 2 seldepth 5 nodes 0 nps 0 time {N} score cp 7 pv e2e4\n"},
        {PROTOCOL_CONSOLE, 0, 1, "   2/5  {T}   0.07    e4\n"},
        {PROTOCOL_WINBOARD, 1, 1, "2 7 {N} 0  e4\n"},
    };
    for (const Case& c : cases) {
        set_protocol(c.protocol);
        driver.analyse_mode = c.analysing;
        options.post_thinking = c.post;
        set_pv(line({"e2e4"}));
        // The start is stamped right before the reports so that they fall within the first second.
        within_first_second();
        testing::internal::CaptureStdout();
        report_new_best(*engine, 24, 7);
        report_iteration_end(*engine, 24, 7);
        report_research(*engine, 24, engine->stack.pv_table[0][0]);
        report_fail_high(*engine, 24, 7);
        report_fail_low(*engine, 24, 7);
        report_current_move(*engine, 24, engine->stack.pv_table[0][0]);
        const std::string out = testing::internal::GetCapturedStdout();
        EXPECT_TRUE(matches(out, c.expected)) << c.protocol << " got [" << out << "]";
    }
}

TEST_F(SearchOutputTest, WinBoardThinkingLines) {
    struct Case {
        const char* fen;
        int numbers, move_count;
        std::vector<const char*> moves;
        // The fields are depth, score, time, node count and moves. The score stays in plain
        // centipawns, so -12 is not turned into -0.12.
        const char* expected;
    } cases[] = {
        {START_FEN, 0, 0, {"e2e4", "e7e5"}, "4 -12 {N} 0  e4 e5\n"},
        {START_FEN, 1, 0, {"e2e4", "e7e5", "g1f3"}, "4 -12 {N} 0  1. e4 e5 2. Nf3\n"},
        {AFTER_E4_FEN, 1, 4, {"e7e5", "g1f3"}, "4 -12 {N} 0  3. ... e5 4. Nf3\n"},
    };
    set_protocol(PROTOCOL_WINBOARD);
    options.post_thinking = 1;
    for (const Case& c : cases) {
        set_position(c.fen);
        engine->history->move_count = c.move_count;
        options.print_move_numbers = c.numbers;
        set_pv(line(c.moves));
        testing::internal::CaptureStdout();
        report_new_best(*engine, 48, -12);
        const std::string out = testing::internal::GetCapturedStdout();
        EXPECT_TRUE(matches(out, c.expected)) << "got [" << out << "]";
    }
    // Without posting there is nothing on standard output.
    options.post_thinking = 0;
    // Line, position and elapsed time are as in the last case, which did print, so the silence
    // comes from the option.
    testing::internal::CaptureStdout();
    report_new_best(*engine, 48, -12);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

TEST_F(SearchOutputTest, FailHighAndFailLowLines) {
    struct Case {
        // The field high picks the report: nonzero for a fail high, zero for a fail low. UCI gets
        // the score as a lower or upper bound and keeps centipawns even for 32760, which a new
        // best line would show as a mate. The console puts ++ or -- in the score column, and
        // WinBoard adds such a line when analysing, provided posting is on.
        int protocol, post, analysing, high;
        const char* fen;
        int score;
        const char* expected;
    } cases[] = {
        {PROTOCOL_UCI, 0, 0, 1, START_FEN, 120,
         "info depth 3 seldepth 5 nodes 0 score cp 120 lowerbound nps 0 pv e2e4\n"},
        {PROTOCOL_UCI, 0, 0, 0, START_FEN, -35,
         "info depth 3 seldepth 5 nodes 0 score cp -35 upperbound nps 0 pv e2e4\n"},
        {PROTOCOL_UCI, 0, 0, 1, START_FEN, 32760,
         "info depth 3 seldepth 5 nodes 0 score cp 32760 lowerbound nps 0 pv e2e4\n"},
        {PROTOCOL_CONSOLE, 0, 0, 1, START_FEN, 120, "   3/5  {T}     ++    e4    \n"},
        {PROTOCOL_CONSOLE, 0, 0, 0, AFTER_E4_FEN, -35, "   3/5  {T}     --    ... e5     \n"},
        {PROTOCOL_WINBOARD, 1, 0, 1, START_FEN, 120, "3 120 {N} 0 e4\n"},
        {PROTOCOL_WINBOARD, 1, 1, 1, START_FEN, 120, "3 120 {N} 0 e4\n++\n"},
        {PROTOCOL_WINBOARD, 1, 1, 0, AFTER_E4_FEN, -35, "3 -35 {N} 0 e5\n--\n"},
        {PROTOCOL_WINBOARD, 0, 1, 0, AFTER_E4_FEN, -35, ""},
    };
    for (const Case& c : cases) {
        set_protocol(c.protocol);
        driver.analyse_mode = c.analysing;
        options.post_thinking = c.post;
        set_position(c.fen);
        // Compares pointers, not text, which works because the table above uses the same
        // constants.
        set_pv(line({c.fen == START_FEN ? "e2e4" : "e7e5"}));
        testing::internal::CaptureStdout();
        if (c.high)
            report_fail_high(*engine, 36, c.score);
        else
            report_fail_low(*engine, 36, c.score);
        const std::string out = testing::internal::GetCapturedStdout();
        EXPECT_TRUE(matches(out, c.expected)) << c.expected << " got [" << out << "]";
    }
}

TEST_F(SearchOutputTest, IterationEndResearchAndCurrentMoveLines) {
    set_pv(line({"e2e4", "e7e5"}));
    const Move e4 = engine->stack.pv_table[0][0];
    engine->root_move_count = 20;
    // The index counts from zero, so 1 is shown as move 2 of 20.
    engine->searcher.current_root_index = 1;
    struct Case {
        // UCI prints nothing for the end of an iteration or a re-search, so its two lines come
        // from the two current-move calls. On the console those end in a carriage return, and the
        // next line is written over them; the trailing spaces of the other lines cover what a
        // longer one left.
        int protocol;
        const char* expected;
    } cases[] = {
        {PROTOCOL_CONSOLE, "   3--> {T}   0.25    e4 e5   \n"
                           "   3/5  {T}   x.xx    e4    \n"
                           "   3... {T}   2/20    e4   \r"
                           "  10... {T}   2/20    e4   \r"},
        {PROTOCOL_UCI,
         "info depth 3 seldepth 5 nodes 0 hashfull 0 nps 0 currmove e2e4 currmovenumber 2\n"
         "info depth 10 seldepth 5 nodes 0 hashfull 0 nps 0 currmove e2e4 currmovenumber 2\n"},
    };
    for (const Case& c : cases) {
        set_protocol(c.protocol);
        testing::internal::CaptureStdout();
        report_iteration_end(*engine, 39, 25);
        report_research(*engine, 39, e4);
        report_current_move(*engine, 39, e4);
        report_current_move(*engine, 120, e4);
        const std::string out = testing::internal::GetCapturedStdout();
        EXPECT_TRUE(matches(out, c.expected)) << "got [" << out << "]";
    }
    // A longer line ends without the padding, and a Black move is shown after " ...".
    set_protocol(PROTOCOL_CONSOLE);
    set_pv(line({"e2e4", "e7e5", "g1f3"}));
    // The position changes back and forth because each move must be read and shown where it is
    // playable: e7e5 after 1. e4, the stored line from the start. Setting a position leaves the
    // stored line alone.
    set_position(AFTER_E4_FEN);
    const Move e5 = line({"e7e5"})[0];
    testing::internal::CaptureStdout();
    set_position(START_FEN);
    report_iteration_end(*engine, 36, -5);
    set_position(AFTER_E4_FEN);
    report_research(*engine, 36, e5);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_TRUE(matches(out, "   3--> {T}  -0.05    e4 e5 Nf3\n"
                             "   3/5  {T}   x.xx    ... e5    \n"))
        << "got [" << out << "]";
}

TEST_F(SearchOutputTest, SilentWithoutOutputButForTheUciCurrentMove) {
    options.output_enabled = 0;
    set_pv(line({"e2e4"}));
    for (int protocol : {PROTOCOL_CONSOLE, PROTOCOL_WINBOARD}) {
        set_protocol(protocol);
        // Posting is on, so the silence of WinBoard is due to output_enabled.
        options.post_thinking = 1;
        testing::internal::CaptureStdout();
        report_new_best(*engine, 24, 7);
        report_iteration_end(*engine, 24, 7);
        report_research(*engine, 24, engine->stack.pv_table[0][0]);
        report_fail_high(*engine, 24, 7);
        report_fail_low(*engine, 24, 7);
        report_current_move(*engine, 24, engine->stack.pv_table[0][0]);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "") << protocol;
    }
    set_protocol(PROTOCOL_UCI);
    testing::internal::CaptureStdout();
    report_new_best(*engine, 24, 7);
    report_current_move(*engine, 24, engine->stack.pv_table[0][0]);
    EXPECT_TRUE(matches(testing::internal::GetCapturedStdout(),
                        "info depth 2 seldepth 5 nodes 0 hashfull 0 nps 0 currmove e2e4 "
                        "currmovenumber 1\n"));
}

TEST_F(SearchOutputTest, MultiPvTableShowsTheBestLines) {
    AnalysisLine lines[3] = {};
    const std::vector<Move> a = line({"e2e4", "e7e5"});
    const std::vector<Move> b = line({"d2d4"});
    lines[0].move = a[0];
    lines[0].score = 40;
    lines[0].line[0] = a[0];
    lines[0].line[1] = a[1];
    lines[0].line_length = 2;
    lines[0].depth = 36;
    // Times are in hundredths of a second: 123 becomes 1230 milliseconds for UCI and 1.23 on the
    // console, and 6100 becomes 61000 and 1:01.
    lines[0].time = 123;
    lines[1].move = b[0];
    lines[1].score = -20;
    lines[1].line[0] = b[0];
    lines[1].line_length = 1;
    lines[1].depth = 36;
    lines[1].time = 6100;
    // A third line gives the limit something to cut: three lines with a limit of 2 print two. The
    // console call below has two lines and a limit of 5, and prints both.
    lines[2] = lines[1];
    set_protocol(PROTOCOL_UCI);
    testing::internal::CaptureStdout();
    report_multipv_table(*engine, 0, lines, 3, 2, false);
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_TRUE(
        matches(out, "info multipv 1 depth 3 seldepth 5 time 1230 score cp 40 nodes 0 nps 0 pv "
                     "e2e4 e7e5\n"
                     "info multipv 2 depth 3 seldepth 5 time 61000 score cp -20 nodes 0 nps 0 pv "
                     "d2d4\n"))
        << "got [" << out << "]";
    set_protocol(PROTOCOL_CONSOLE);
    options.print_move_numbers = 1; // the table shows no move numbers
    testing::internal::CaptureStdout();
    report_multipv_table(*engine, 0, lines, 2, 5, false);
    out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(out, "  ------------------------------------------------------------------------\n"
                   "   3/5    1.23   0.40    e4 e5\n   3/5    1:01  -0.20    d4\n")
        << "a table after the first of an iteration comes after a separator";
}

TEST_F(SearchOutputTest, SummaryLines) {
    resize_hash(64);
    struct Case {
        int protocol, tb;
        const char* expected;
    } cases[] = {
        {PROTOCOL_CONSOLE, 0,
         "\n\nTime: {T}, cpu {F}%, nodes 0, nps 0\nHash: 1K, used 0%, hits  0%\nEGTB: "
         "disabled\n\n"},
        {PROTOCOL_CONSOLE, 1,
         "\n\nTime: {T}, cpu {F}%, nodes 0, nps 0\nHash: 1K, used 0%, hits  0%\nEGTB: probs 9, "
         "hits 4\n\n"},
        {PROTOCOL_UCI, 1, "info nps 0 nodes 0 cpuload {N} tbhits 4\n"},
    };
    for (const Case& c : cases) {
        set_protocol(c.protocol);
        options.tb_enabled = c.tb;
        engine->searcher.tb_probes = 9;
        engine->searcher.tb_hits = 4;
        // CPU use is counted from here, while the wall clock started a second earlier in SetUp, so
        // the load is worked out over a time that is not zero.
        search.cpu_start = cpu_time();
        testing::internal::CaptureStdout();
        report_summary(*engine);
        const std::string out = testing::internal::GetCapturedStdout();
        EXPECT_TRUE(matches(out, c.expected)) << "got [" << out << "]";
    }
}

TEST_F(SearchOutputTest, ExtendPvFollowsTheTableUntilItRepeatsOrFails) {
    struct Case {
        const char* what;
        std::vector<const char*> moves; // the whole line; the table knows those after the PV
        int searched;                   // moves of the line in the PV before extension
        int extended;                   // PV length afterwards
    } cases[] = {
        {"the chain ends where the table knows nothing",
         {"e2e4", "e7e5", "g1f3", "b8c6", "f1b5"},
         2,
         5},
        {"a move already in the line ends the chain",
         {"g1f3", "g8f6", "f3g1", "f6g8", "g1f3"},
         1,
         4},
        {"a PV without a table entry stays as it is", {"d2d4", "d7d5"}, 2, 2},
    };
    for (const Case& c : cases) {
        // Entries of the case before would otherwise lengthen this case's line.
        clear_hash();
        set_position(START_FEN);
        const std::vector<Move> moves = line(c.moves);
        for (size_t i = 0; i < moves.size(); i++) {
            if (int(i) >= c.searched)
                store_hash(*engine, moves[i], 12, 0, 0, BOUND_EXACT);
            make_move(engine->pos, moves[i]);
        }
        for (size_t i = moves.size(); i-- > 0;)
            unmake_move(engine->pos, moves[i]);
        set_pv(std::vector<Move>(moves.begin(), moves.begin() + c.searched));
        // Markers in slots of later plies. Following the table must not leave its own values
        // there, since a running search still uses them.
        engine->stack.hash_move[3] = 0x1234;
        engine->stack.mate_threat[4] = 1;
        const std::string fen_before = fen_text(engine->pos);
        extend_pv(*engine);
        // An ASSERT, so that a wrong length ends the test before the moves are compared.
        ASSERT_EQ(engine->stack.pv_length[0], c.extended) << c.what;
        for (int i = 0; i < c.extended; i++)
            EXPECT_EQ(engine->stack.pv_table[0][i], moves[i]) << c.what << " " << i;
        EXPECT_EQ(fen_text(engine->pos), fen_before) << c.what;
        // The search's own slots are as they were.
        EXPECT_EQ(engine->stack.hash_move[3], 0x1234u) << c.what;
        EXPECT_EQ(engine->stack.mate_threat[4], 1) << c.what;
    }

    // A table move that is not playable in its position ends the chain: after 1. e4 e5 the
    // pawn no longer stands on e2.
    clear_hash();
    set_position(START_FEN);
    const std::vector<Move> open = line({"e2e4", "e7e5"});
    make_move(engine->pos, open[0]);
    make_move(engine->pos, open[1]);
    store_hash(*engine, open[0], 12, 0, 0, BOUND_EXACT);
    unmake_move(engine->pos, open[1]);
    unmake_move(engine->pos, open[0]);
    set_pv(open);
    extend_pv(*engine);
    EXPECT_EQ(engine->stack.pv_length[0], 2);
}

TEST_F(SearchOutputTest, ExtendPvStopsAtTheCapacityOfALine) {
    // 62 moves of knights going back and forth, then two new moves from the table and a third
    // that no longer fits.
    std::vector<const char*> dance;
    // Four moves bring the knights home. 62 is 15 rounds and two moves, so the line ends with the
    // knights on f3 and f6.
    const char* cycle[4] = {"g1f3", "g8f6", "f3g1", "f6g8"};
    for (int i = 0; i < 62; i++)
        dance.push_back(cycle[i % 4]);
    std::vector<Move> moves = line(dance);
    for (Move m : moves)
        make_move(engine->pos, m);
    // These moves do not occur in the dance, since a repeated move would end the chain before the
    // capacity does.
    const std::vector<Move> more = line({"b1c3", "b8c6", "a2a3"});
    for (Move m : more) {
        store_hash(*engine, m, 12, 0, 0, BOUND_EXACT);
        make_move(engine->pos, m);
    }
    for (size_t i = more.size(); i-- > 0;)
        unmake_move(engine->pos, more[i]);
    for (size_t i = moves.size(); i-- > 0;)
        unmake_move(engine->pos, moves[i]);
    set_pv(moves);
    // Marks the slot just past the last one a line may use: 62 moves and two from the table fill 0
    // to 63, and a write of the third would show here.
    engine->stack.pv_table[0][MAX_PV_MOVES] = 0;
    extend_pv(*engine);
    EXPECT_EQ(engine->stack.pv_length[0], MAX_PV_MOVES);
    EXPECT_EQ(engine->stack.pv_table[0][62], more[0]);
    EXPECT_EQ(engine->stack.pv_table[0][63], more[1]);
    EXPECT_EQ(engine->stack.pv_table[0][64], 0u);
}

TEST_F(SearchOutputTest, InvalidSearchedLineIsFatal) {
    const Move e4 = line({"e2e4"})[0];
    // Stored without a check, since set_pv takes any moves. The exit happens in the child process
    // of the death test, so neither it nor the redirected output touches the other tests.
    set_pv({e4, e4}); // the second time there is no pawn on e2
    // The message goes to standard output; the death test reads standard error.
    EXPECT_EXIT(
        {
            dup2(2, 1);
            extend_pv(*engine);
        },
        testing::ExitedWithCode(1), "Invalid pv move");
}

} // namespace

namespace {

// xboard reads thinking scores beyond 100000 as mate distances in moves; the console keeps #NN.
TEST(WinboardScore, MateScoresBecomeMovesToMate) {
    // The ply of the mate is halved, rounding up, and added to 100000: ply 9 gives 100005, and
    // being mated at ply 10 gives -100005. The threshold itself still passes through unchanged, on
    // both sides.
    const struct {
        int score;
        int shown;
    } cases[] = {
        {MATE_SCORE - 1, 100001},     // mate delivered at ply 1: mate in 1
        {-(MATE_SCORE - 2), -100001}, // mated at ply 2: mated in 1
        {MATE_SCORE - 9, 100005},     // mate in 5
        {-(MATE_SCORE - 10), -100005},
        {MATE_THRESHOLD, 30000}, // the last plain scores
        {-MATE_THRESHOLD, -30000},
        {0, 0},
        {-150, -150},
    };
    for (const auto& c : cases)
        EXPECT_EQ(winboard_score(c.score), c.shown) << c.score;
}

} // namespace
