/*
 * Checks what the engine prints, from the wording of single values to the place where a whole line
 * arrives: console, log file, both or neither. The routing tests set the protocol and the options,
 * capture stdout around one print call, then compare the captured text with the log read back from
 * disk. They share global state, namely the options, the output dialect, the driver and the open
 * log, which the fixture resets or closes around each test. Other tests cover line trimming and
 * the allocation helpers, including their exit when memory cannot be had. Every stdout capture
 * must be collected before the next one starts.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "board/fen.h"
#include "board/tables.h"
#include "core/output.h"
#include "driver/options.h"
#include "search/diagram.h"
#include "search/search.h"
#include "tests/e2e.h"

// Sizes are cut to whole units, never rounded up: 1048575 is one byte short of a megabyte and
// shows as 1023K, and 1572864, a megabyte and a half, shows as 1M. M is the largest unit, so 4 GB
// reads 4096M.
TEST(OutputText, SizeText) {
    struct Case {
        int64_t bytes;
        const char* text;
    } cases[] = {{0, "0"},           {1023, "1023"},        {1024, "1K"},
                 {1048575, "1023K"}, {1048576, "1M"},       {1572864, "1M"},
                 {33554432, "32M"},  {2147483647, "2047M"}, {int64_t(4) << 30, "4096M"}};
    for (const Case& c : cases) {
        char buffer[SHORT_TEXT_SIZE];
        EXPECT_STREQ(size_text(buffer, c.bytes), c.text) << c.bytes;
    }
}

// Up to 30000 either way a score is shown in hundredths, and the sign must survive a zero whole
// part, as in "-0.05". Beyond that it is a mate, counted by the distance from 32767, halved and
// rounded up: 32760 is 7 away and gives #04, 30001 is 2766 away and gives #1383. Mate numbers have
// at least two digits.
TEST(OutputText, ScoreText) {
    struct Case {
        int score;
        const char* text;
    } cases[] = {{150, "1.50"},     {-5, "-0.05"},       {0, "0.00"},      {-150, "-1.50"},
                 {30000, "300.00"}, {-30000, "-300.00"}, {30001, "#1383"}, {-30001, "-#1383"},
                 {32767, "#00"},    {32760, "#04"},      {-32764, "-#02"}, {-32767, "-#00"}};
    for (const Case& c : cases) {
        char buffer[SHORT_TEXT_SIZE];
        EXPECT_STREQ(score_text(buffer, c.score), c.text) << c.score;
    }
}

// Each routing test works on its own log file in a fresh directory.
class OutputRouting : public ::testing::Test {
  protected:
    // Only the path of the log is prepared here; a test that wants a log opens it itself. A failed
    // assertion in SetUp keeps the test body from running without a directory.
    void SetUp() override {
        reset_options();
        dir = make_temp_dir();
        ASSERT_FALSE(dir.empty());
        log_path = dir + "/engine.log";
    }
    // The log is closed before its directory is removed. This also serves tests that end with the
    // log still open, such as the diagram test.
    void TearDown() override {
        close_log();
        reset_options();
        remove_temp_dir(dir);
    }
    std::string dir, log_path;
};

// The table spells out two rules. print_and_log reaches the console only in the console dialect,
// reaches the log in every dialect, and goes nowhere when output is disabled. print_always goes to
// the log in either case and to the console in every dialect, unless output is disabled.
TEST_F(OutputRouting, ByDialectAndQuietFlag) {
    struct Case {
        int protocol;
        int output_enabled;
        bool always;
        bool on_console;
        bool in_log;
    } cases[] = {
        {PROTOCOL_CONSOLE, 1, false, true, true}, {PROTOCOL_WINBOARD, 1, false, false, true},
        {PROTOCOL_UCI, 1, false, false, true},    {PROTOCOL_CONSOLE, 0, false, false, false},
        {PROTOCOL_UCI, 0, false, false, false},   {PROTOCOL_CONSOLE, 1, true, true, true},
        {PROTOCOL_WINBOARD, 1, true, true, true}, {PROTOCOL_UCI, 1, true, true, true},
        {PROTOCOL_UCI, 0, true, false, true},     {PROTOCOL_CONSOLE, 0, true, false, true},
    };
    int index = 0;
    for (const Case& c : cases) {
        // Logs are opened for appending, so each case gets a file of its own; with a shared one,
        // lines of earlier cases would show up in the comparison.
        std::string path = log_path + std::to_string(index++);
        open_log(path.c_str());
        ASSERT_TRUE(log_is_open());
        set_protocol(c.protocol);
        options.output_enabled = c.output_enabled;
        testing::internal::CaptureStdout();
        if (c.always)
            print_always("line %d\n", 7);
        else
            print_and_log("line %d\n", 7);
        std::string console = testing::internal::GetCapturedStdout();
        close_log();
        std::string logged = read_file(path);
        SCOPED_TRACE("protocol " + std::to_string(c.protocol) + " output " +
                     std::to_string(c.output_enabled) + (c.always ? " always" : " and_log"));
        EXPECT_EQ(console, c.on_console ? "line 7\n" : "");
        EXPECT_EQ(logged, c.in_log ? "line 7\n" : "");
    }
}

// The routing is the output's own setting: the driver's protocol reaches it only through
// set_protocol, which keeps the two together.
TEST_F(OutputRouting, FollowsTheDialectSetting) {
    options.output_enabled = 1;
    set_protocol(PROTOCOL_CONSOLE);
    EXPECT_TRUE(output_dialect.console);
    EXPECT_FALSE(output_dialect.uci);
    // Only the output's flag is cleared while the driver still holds the console protocol. The
    // line must stay hidden.
    output_dialect.console = false;
    testing::internal::CaptureStdout();
    print_and_log("hidden\n");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "")
        << "the driver's flag alone decides nothing";
    set_protocol(PROTOCOL_UCI);
    EXPECT_FALSE(output_dialect.console);
    EXPECT_TRUE(output_dialect.uci);
    // Now the opposite mismatch: the driver says console while the output is still set to UCI.
    // Again nothing may be printed.
    driver.protocol = PROTOCOL_CONSOLE;
    testing::internal::CaptureStdout();
    print_and_log("hidden\n");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    set_protocol(PROTOCOL_CONSOLE);
    testing::internal::CaptureStdout();
    print_and_log("shown\n");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "shown\n");
}

TEST_F(OutputRouting, LogIsAppendedAndWrittenAtOnce) {
    // Text already in the file shows whether opening the log appends or truncates.
    write_file(log_path, "earlier run\n");
    open_log(log_path.c_str());
    // In UCI print_and_log writes to the log alone, so the first line needs no capture, while
    // print_always below also reaches the console.
    set_protocol(PROTOCOL_UCI);
    print_and_log("first\n");
    // Flushed after every write: the file holds the line while the log is still open.
    EXPECT_EQ(read_file(log_path), "earlier run\nfirst\n");
    testing::internal::CaptureStdout();
    print_always("second\n");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "second\n");
    close_log();
    EXPECT_EQ(read_file(log_path), "earlier run\nfirst\nsecond\n");
}

TEST_F(OutputRouting, LogThatCannotBeOpenedIsReported) {
    // The parent directory does not exist, so opening fails with ENOENT. The message expected on
    // stderr is the path, a colon and the system's text for that error.
    std::string bad = dir + "/missing/engine.log";
    testing::internal::CaptureStderr();
    open_log(bad.c_str());
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_FALSE(log_is_open());
    EXPECT_EQ(err, bad + ": " + strerror(ENOENT) + "\n");
    open_log("");
    EXPECT_FALSE(log_is_open());
}

// The one line-end trimmer of the protocol and EPD readers: controls and bytes above 126 go from
// the end, blanks and anything inside the line stay.
TEST(OutputText, TrimLineEnd) {
    // Trimming works back from the end and stops at the first byte it must keep. In the last row
    // the newline and the two bytes of the final accented letter go, the t stops the loop, and the
    // same two bytes at the front stay.
    struct Case {
        const char* in;
        const char* out;
    } cases[] = {{"go\n", "go"},
                 {"go\r\n", "go"},
                 {"go  \n", "go  "},
                 {"\r\n", ""},
                 {"new\t\x01\n", "new"},
                 {"", ""},
                 {"a\tb\n", "a\tb"},
                 {"8/8/8/8/8/8/8/K1k5 w - - bm Kb2; \r\n", "8/8/8/8/8/8/8/K1k5 w - - bm Kb2; "},
                 {"id \"x\";\t\x7f\xc3\xa9\r\n", "id \"x\";"},
                 {"\xc3\xa9t\xc3\xa9\n", "\xc3\xa9t"}};
    for (const Case& c : cases) {
        // The trimmer edits in place, so each literal is first copied to a writable buffer. A row
        // must fit in 64 bytes with its terminator, or snprintf would cut it and the wrong end
        // would be tested.
        char buffer[64];
        snprintf(buffer, sizeof buffer, "%s", c.in);
        trim_line_end(buffer);
        EXPECT_STREQ(buffer, c.out) << c.in;
    }
}

TEST(OutputMemory, CopyTextMakesAnIndependentCopy) {
    char original[] = "quillon.bok";
    char* copy = copy_text_or_die(original);
    // If the copy shared memory with its source, this change would show in it.
    original[0] = 'x';
    EXPECT_STREQ(copy, "quillon.bok");
    release(copy);
    unsigned char* block = static_cast<unsigned char*>(alloc_or_die(64));
    for (int i = 0; i < 64; i++)
        EXPECT_EQ(block[i], 0);
    release(block);
    // Releasing null must be harmless, as with free.
    release(nullptr);
}

// Tables from 2 MB up come from the system in huge-page spans: each must be zeroed and usable to
// its last byte, start on a 2 MB boundary, and go back whole, so that the next one of another
// size (the "Hash" option) is again zeroed.
TEST(OutputMemory, TablesAreZeroedUsableToTheEndAndReleased) {
    const size_t two_mb = size_t(2) << 20;
    // The sizes lie on both sides of the 2 MB threshold, and two of the larger ones are not
    // multiples of 2 MB, so the end of a partly used span is tested too.
    const size_t sizes[] = {64, two_mb - 1, two_mb, two_mb + 1, 5 * two_mb + 30, 3 * two_mb};
    // The second round asks for the same sizes after the first has filled and released them, so
    // recycled memory that was not cleared would be noticed.
    for (int round = 0; round < 2; round++) {
        for (size_t bytes : sizes) {
            unsigned char* block = static_cast<unsigned char*>(alloc_table_or_die(bytes));
            ASSERT_NE(block, nullptr);
            if (bytes >= two_mb) {
                EXPECT_EQ(uintptr_t(block) % two_mb, 0u) << bytes;
            }
            bool zero = true;
            // A step just below 4096 samples every 4 KB stretch at a shifting offset without
            // reading each byte. The step can miss the last byte, which is why that is checked
            // separately.
            for (size_t i = 0; i < bytes; i += 4093)
                zero = zero && block[i] == 0;
            EXPECT_TRUE(zero && block[bytes - 1] == 0) << bytes;
            // Writing the whole block proves it usable to its end and leaves it dirty for later
            // allocations.
            memset(block, 0x5a, bytes);
            // The release takes the size that was asked for, so callers must keep it along with
            // the pointer.
            release_table(block, bytes);
        }
    }
    release_table(nullptr, two_mb);
    reset_options();
    testing::internal::CaptureStdout();
    // EXPECT_EXIT runs the call in a child process, so the expected exit with code 1 does not end
    // the test run.
    EXPECT_EXIT(alloc_table_or_die(size_t(1) << 62), ::testing::ExitedWithCode(1), "");
    testing::internal::GetCapturedStdout();
}

// Under AddressSanitizer an impossible allocation must come back as null, as it does in the
// release build, so that the engine's own answer to it can be tested.
extern "C" const char* __asan_default_options() {
    // The sanitizer's runtime looks this function up by its exact name, hence the C linkage. In a
    // build without the sanitizer nothing calls it.
    return "allocator_may_return_null=1";
}

TEST(OutputMemory, ExhaustedMemoryIsFatal) {
    reset_options();
    testing::internal::CaptureStdout();
    // No system can supply 2^62 bytes, so the failure path must end the process with code 1
    // instead of handing null to the caller.
    EXPECT_EXIT(alloc_or_die(size_t(1) << 62), ::testing::ExitedWithCode(1), "");
    testing::internal::GetCapturedStdout();
}

// A few pieces on an otherwise empty board, Black to move after three game moves.
static Engine* diagram_fixture() {
    // The caller owns the record and must pass it to free_engine_record.
    Engine* engine = create_engine_record();
    // Zero stands for an empty square. The pieces are then written straight into the board array
    // and nothing else in the position is brought into line with them, so this record is fit for
    // printing, not for play.
    memset(engine->pos.board, 0, sizeof engine->pos.board);
    engine->pos.board[E1] = WHITE_KING;
    engine->pos.board[A2] = WHITE_PAWN;
    engine->pos.board[B1] = WHITE_KNIGHT;
    engine->pos.board[C1] = WHITE_BISHOP;
    engine->pos.board[H1] = WHITE_ROOK;
    engine->pos.board[D1] = WHITE_QUEEN;
    engine->pos.board[E8] = BLACK_KING;
    engine->pos.board[D8] = BLACK_QUEEN;
    engine->pos.board[H7] = BLACK_PAWN;
    engine->pos.board[G8] = BLACK_KNIGHT;
    engine->pos.board[F8] = BLACK_BISHOP;
    engine->pos.board[A8] = BLACK_ROOK;
    engine->pos.side_to_move = BLACK_SIDE;
    engine->history->move_count = 3;
    return engine;
}

// This must match diagram_fixture square by square. Rank 8 comes first, Black's pieces are lower
// case with a star, and a blank line ends the text.
static const char* const fixture_diagram = "(2) Black to move:\n"
                                           "      +---+---+---+---+---+---+---+---+\n"
                                           "    8 | *r|   |   | *q| *k| *b| *n|   |\n"
                                           "      +---+---+---+---+---+---+---+---+\n"
                                           "    7 |   |   |   |   |   |   |   | *p|\n"
                                           "      +---+---+---+---+---+---+---+---+\n"
                                           "    6 |   |   |   |   |   |   |   |   |\n"
                                           "      +---+---+---+---+---+---+---+---+\n"
                                           "    5 |   |   |   |   |   |   |   |   |\n"
                                           "      +---+---+---+---+---+---+---+---+\n"
                                           "    4 |   |   |   |   |   |   |   |   |\n"
                                           "      +---+---+---+---+---+---+---+---+\n"
                                           "    3 |   |   |   |   |   |   |   |   |\n"
                                           "      +---+---+---+---+---+---+---+---+\n"
                                           "    2 | P |   |   |   |   |   |   |   |\n"
                                           "      +---+---+---+---+---+---+---+---+\n"
                                           "    1 |   | N | B | Q | K |   |   | R |\n"
                                           "      +---+---+---+---+---+---+---+---+\n"
                                           "        a   b   c   d   e   f   g   h\n\n";

TEST_F(OutputRouting, DiagramOnlyWhenSwitchedOn) {
    Engine* engine = diagram_fixture();
    std::string path = dir + "/diagram.txt";
    FILE* out = fopen(path.c_str(), "w");
    ASSERT_NE(out, nullptr);
    // With the switch off not even the heading may be written, so the file stays empty.
    options.print_diagram = 0;
    print_diagram_to(out, *engine);
    EXPECT_EQ(read_file(path), "");
    options.print_diagram = 1;
    print_diagram_to(out, *engine); // flushed, so readable at once
    EXPECT_EQ(read_file(path), fixture_diagram);
    fclose(out);

    // The console-and-log variant follows print_and_log: log only in UCI.
    open_log(log_path.c_str());
    set_protocol(PROTOCOL_UCI);
    testing::internal::CaptureStdout();
    print_diagram_and_log(*engine);
    // The second call, with the switch off, must add nothing: the log is expected to hold exactly
    // one diagram.
    options.print_diagram = 0;
    print_diagram_and_log(*engine);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(read_file(log_path), fixture_diagram);

    // The heading numbers the move to be played, as a score sheet does; plies dropped from the
    // record of a very long game still count.
    struct Heading {
        // The number is half the sum of recorded and dropped half-moves, rounded down, plus one:
        // 80 gives 41, and 1 with 100 dropped gives 51.
        int side, move_count, moves_dropped;
        const char* text;
    } headings[] = {
        {WHITE_SIDE, 0, 0, "(1) White to move:\n"},   {BLACK_SIDE, 1, 0, "(1) Black to move:\n"},
        {WHITE_SIDE, 2, 0, "(2) White to move:\n"},   {BLACK_SIDE, 0, 0, "(1) Black to move:\n"},
        {WHITE_SIDE, 80, 0, "(41) White to move:\n"}, {BLACK_SIDE, 1, 100, "(51) Black to move:\n"},
    };
    options.print_diagram = 1;
    // The headings are read from stdout, which print_and_log style output reaches only in the
    // console dialect.
    set_protocol(PROTOCOL_CONSOLE);
    for (const Heading& h : headings) {
        engine->pos.side_to_move = h.side;
        engine->history->move_count = h.move_count;
        engine->history->moves_dropped = h.moves_dropped;
        testing::internal::CaptureStdout();
        print_diagram_and_log(*engine);
        std::string text = testing::internal::GetCapturedStdout();
        // Only the first line, with its newline, is compared; the board below it was checked
        // above.
        EXPECT_EQ(text.substr(0, text.find('\n') + 1), h.text);
    }
    free_engine_record(engine);
}

TEST_F(OutputRouting, FenLine) {
    Engine* engine = create_engine_record();
    init_board_tables();
    init_hash_keys();
    ASSERT_TRUE(read_fen(engine->pos, *engine->history, "4k3/8/8/8/8/8/8/4K2R b K -"));
    open_log(log_path.c_str());
    testing::internal::CaptureStdout();
    print_fen_and_log(*engine);
    // The line is not a plain repeat of the input: it has a blank after the final dash.
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "4k3/8/8/8/8/8/8/4K2R b K - \n");
    // In the WinBoard dialect the console stays silent but the log still receives the line, which
    // is why the file ends up with it twice.
    set_protocol(PROTOCOL_WINBOARD);
    testing::internal::CaptureStdout();
    print_fen_and_log(*engine);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    close_log();
    EXPECT_EQ(read_file(log_path), "4k3/8/8/8/8/8/8/4K2R b K - \n4k3/8/8/8/8/8/8/4K2R b K - \n");
    free_engine_record(engine);
}
