// Numbers from outside are read as atoi would, but held to the field's range instead of
// overflowing.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <functional>
#include <memory>

#include "driver/numbers.h"
#include "driver/options.h"
#include "driver/play.h"
#include "driver/protocol.h"
#include "driver/uci.h"
#include "driver/winboard.h"
#include "search/timing.h"
#include "tests/board_setup.h"

// Reading accepts leading blanks and one sign and stops at the first character that is not a
// digit, so "12abc" gives 12 and "0x10" gives 0. Text without digits counts as 0. The range is
// applied to the finished value, which is why "5" held to 10..20 comes out as 10.
TEST(NumberText, ReadsAsAtoiAndHoldsToTheRange) {
    struct Case {
        const char* text;
        // The bounds are long long so that one table can hold both the signed int range and the
        // unsigned 32-bit range, whose top is 4294967295.
        long long low, high;
        long long value;
    } cases[] = {
        {"42", 0, 100, 42},
        {"  -7", -10, 10, -7},
        {"+7", -10, 10, 7},
        {"12abc", 0, 100, 12},
        {"abc", -5, 5, 0},
        {"", -5, 5, 0},
        {"-", -5, 5, 0},
        {"0x10", 0, 100, 0},
        {"101", 0, 100, 100},
        {"-1", 0, 100, 0},
        {"2147483648", INT_MIN, INT_MAX, INT_MAX},
        {"-2147483649", INT_MIN, INT_MAX, INT_MIN},
        {"99999999999999999999999999", INT_MIN, INT_MAX, INT_MAX},
        {"-99999999999999999999999999", INT_MIN, INT_MAX, INT_MIN},
        {"4294967295", 0, 4294967295LL, 4294967295LL},
        {"4294967296", 0, 4294967295LL, 4294967295LL},
        {"5", 10, 20, 10},
    };
    for (const Case& c : cases)
        EXPECT_EQ(number_in_range(c.text, c.low, c.high), c.value) << '"' << c.text << '"';
    // A null pointer gives the low bound, here 3, unlike text without digits, which reads as 0 and
    // is then clamped.
    EXPECT_EQ(number_in_range(nullptr, 3, 9), 3);
    EXPECT_EQ(int_in_range("77", 0, 50), 50);
}

// The result is a whole number of hundredths, so "2.25" gives 225. Digits after the second decimal
// are cut, not rounded: "0.999" gives 99 and "0.005" gives 0. The sign has to survive a whole part
// of zero, as in "-0.5", which gives -50. A comma ends the number, so "1,5" is 100.
TEST(NumberText, DecimalsReadInHundredths) {
    struct Case {
        const char* text;
        // The bounds are in hundredths too: a high of 10000 admits values up to 100.00.
        long long low, high;
        long long value;
    } cases[] = {
        {"12", 0, 10000, 1200},
        {"0.02", 0, 10000, 2},
        {"0.1", 0, 10000, 10},
        {"1.5", 0, 10000, 150},
        {"2.25", 0, 10000, 225},
        {"0.005", 0, 10000, 0},
        {"0.999", 0, 10000, 99},
        {".5", 0, 10000, 50},
        {"3.", 0, 10000, 300},
        {"  7.07x", 0, 10000, 707},
        {"-0.5", -1000, 1000, -50},
        {"-0.5", 0, 1000, 0},
        {"-2.5", -1000, 1000, -250},
        {"abc", -5, 5, 0},
        {"1,5", 0, 1000, 100},
        {"99999999999999999999.5", 0, 100000000, 100000000},
        {"-99999999999999999999", -100, 0, -100},
    };
    for (const Case& c : cases)
        EXPECT_EQ(hundredths_in_range(c.text, c.low, c.high), c.value) << '"' << c.text << '"';
    EXPECT_EQ(hundredths_in_range(nullptr, 3, 9), 3);
}

// Every number a protocol line carries lands in its field held to the field's range: a value
// past an int or a 32-bit count, or a negative one where none is meant, does not wrap around.
TEST(NumberText, ProtocolReadersHoldTheirFields) {
    auto board = board_from_fen(START_FEN);
    auto engine = std::make_unique<Engine>();
    engine->pos = *board->pos;
    // The history is only borrowed from the board, which must therefore outlive every use of the
    // engine; the position is copied.
    engine->history = board->game.get();
    struct Case {
        const char* line;
        // A callable instead of a value, because the field must be read after the command has run.
        // Units differ by command: level takes its increment in seconds, so 0.02 is stored as 2,
        // while go takes milliseconds, so 1250 is stored as 125 and 9 is cut to 0. Minutes are
        // limited before they are multiplied, which makes the largest control INT_MAX / 60 * 60
        // seconds, or 2147483640.
        std::function<long long()> field;
        long long value;
    } cases[] = {
        {"level 99999999999 5 0", [] { return options.control_moves; }, INT_MAX},
        {"level 40 99999999999999 0", [] { return options.control_seconds; }, INT_MAX / 60 * 60},
        {"level 40 5:99999999999 0", [] { return options.control_seconds; }, INT_MAX},
        {"level 40 5 99999999999", [] { return game_clock.increment[WHITE_SIDE]; }, MAX_INCREMENT},
        {"level 40 5 -3", [] { return game_clock.increment[WHITE_SIDE]; }, 0},
        {"level 0 2 0.02", [] { return game_clock.increment[BLACK_SIDE]; }, 2},
        {"level 0 2 12", [] { return game_clock.increment[BLACK_SIDE]; }, 1200},
        {"time 99999999999", [] { return game_clock.engine_clock; }, UINT32_MAX},
        {"time -12", [] { return game_clock.engine_clock; }, 0},
        {"otim 4294967296", [] { return game_clock.opponent_clock; }, UINT32_MAX},
        {"st 99999999999999999999", [] { return game_clock.fixed_move_time; }, UINT32_MAX},
        {"st -1", [] { return game_clock.fixed_move_time; }, 0},
        {"rating 99999999999 -99999999999", [&] { return engine->history->own_rating; }, 1000000},
        {"rating 99999999999 -99999999999", [&] { return engine->history->opponent_rating; },
         -1000000},
        {"go wtime 99999999999999 btime 1", [] { return game_clock.engine_clock; }, UINT32_MAX},
        {"go wtime -5 btime 1", [] { return game_clock.engine_clock; }, 0},
        {"go winc 99999999999999", [] { return game_clock.increment[WHITE_SIDE]; }, MAX_INCREMENT},
        {"go winc -2000", [] { return game_clock.increment[WHITE_SIDE]; }, 0},
        {"go winc 100 binc 1250", [] { return game_clock.increment[WHITE_SIDE]; }, 10},
        {"go winc 100 binc 1250", [] { return game_clock.increment[BLACK_SIDE]; }, 125},
        {"go binc 9", [] { return game_clock.increment[BLACK_SIDE]; }, 0},
        {"go movestogo 99999999999", [] { return game_clock.moves_to_go; }, INT_MAX},
        {"go movestogo -4", [] { return game_clock.moves_to_go; }, 0},
        {"go movetime 99999999999999", [] { return game_clock.fixed_move_time; }, UINT32_MAX},
        {"go nodes 99999999999999999999999", [] { return (long long)game_clock.node_limit; },
         NUMBER_LIMIT},
        {"go nodes -9", [] { return (long long)game_clock.node_limit; }, 1},
    };
    // Nothing is reset between rows: the engine, the options and the clocks keep what earlier
    // lines wrote. Each row must therefore read a field that its own line sets.
    for (const Case& c : cases) {
        CommandWords words;
        split_words(c.line, words);
        // The command functions are called directly, chosen by the first word. Whatever matches no
        // branch goes to rating_command, so a row with a new command needs its own branch here.
        if (!strcmp(words.word[0], "go"))
            uci_go(*engine, words, c.line);
        else if (!strcmp(words.word[0], "level"))
            level_command(*engine, words, c.line);
        else if (!strcmp(words.word[0], "time"))
            time_command(*engine, words, c.line);
        else if (!strcmp(words.word[0], "otim"))
            otim_command(*engine, words, c.line);
        else if (!strcmp(words.word[0], "st"))
            st_command(*engine, words, c.line);
        else
            rating_command(*engine, words, c.line);
        EXPECT_EQ(c.field(), c.value) << c.line;
    }
}
