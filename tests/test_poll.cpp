/*
 * Passes single lines to handle_line_while_busy as if they came in during a search, and checks
 * which are answered at once and which end it. A line answered at once gives result 0 and leaves
 * search.stop_search clear; another gives 1, sets that flag and is kept in driver.pending_line.
 * Options, driver and search are globals, so the loops set the fields a case depends on before
 * they call the fixture's handle.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "driver/options.h"
#include "driver/poll.h"
#include "driver/report.h"
#include "search/search.h"
#include "search/timing.h"

// A fresh engine and fresh flags for each line; the search counts as running.
class BusyLine : public ::testing::Test {
  protected:
    void SetUp() override {
        reset_options();
        reset_search_state();
        engine = create_engine_record();
    }
    void TearDown() override { free_engine_record(engine); }
    // Handles line as if it arrived during a search; returns what went to standard output.
    std::string handle(const char* line, int& result) {
        char buffer[LINE_BUFFER_SIZE];
        snprintf(buffer, sizeof buffer, "%s", line);
        // GoogleTest allows one capture of standard output at a time, so nothing may leave the
        // function between this call and GetCapturedStdout.
        testing::internal::CaptureStdout();
        result = handle_line_while_busy(*engine, buffer);
        return testing::internal::GetCapturedStdout();
    }
    Engine* engine;
};

TEST_F(BusyLine, AnsweredOnTheSpot) {
    struct Case {
        const char* line;
        int pondering;
        const char* out; // console dialect: the echo comes first
    } cases[] = {
        {"draw\n", 0, "{draw}\n"},
        {"ponderhit\r\n", 1, "{ponderhit}\n"},
        {"accepted ping", 0, "{accepted ping}\n"},
        {"post\n", 0, "{post}\n"},
        {"nopost\n", 0, "{nopost}\n"},
        {"ping 7\n", 1, "{ping 7}\npong 7\n"},
        {"ping\n", 1, "{ping}\npong \n"}, // no word 1: an empty one
        {"\r\n", 0, ""},
        {"", 0, ""},
        {"   \n", 0, "{   }\n"}, // blanks only: nothing to stop the search for
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        driver.pondering = c.pondering;
        // On for nopost and off for the rest, so post and nopost each start from the setting they
        // are to change.
        options.post_thinking = strncmp(c.line, "nopost", 6) == 0;
        int result;
        EXPECT_EQ(handle(c.line, result), c.out);
        EXPECT_EQ(result, 0);
        EXPECT_EQ(search.stop_search, 0);
        EXPECT_EQ(driver.has_pending_line, 0);
    }
}

TEST_F(BusyLine, FlagsOfTheAnswers) {
    int result;
    handle("draw", result);
    EXPECT_EQ(driver.draw_offer_received, 1);
    driver.pondering = 1;
    handle("ponderhit", result);
    EXPECT_EQ(driver.pondering, 0);
    handle("post", result);
    EXPECT_EQ(options.post_thinking, 1);
    handle("nopost", result);
    EXPECT_EQ(options.post_thinking, 0);
}

TEST_F(BusyLine, OtherLinesStopTheSearch) {
    struct Case {
        const char* line;
        const char* pending;
    } cases[] = {{"stop\n", "stop"},         {"?\n", "?"},       {"ping 7\n", "ping 7"},
                 {"isready\r\n", "isready"}, {"e2e4\n", "e2e4"}, {"quit", "quit"},
                 {"go  \n", "go  "}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        // The previous case left both fields at 1; without the reset a line that set neither would
        // still pass those two checks.
        search.stop_search = 0;
        driver.has_pending_line = 0;
        driver.pondering = 0; // "ping" only answers at once while pondering
        int result;
        std::string out = handle(c.line, result);
        EXPECT_EQ(result, 1);
        EXPECT_EQ(search.stop_search, 1);
        EXPECT_EQ(driver.has_pending_line, 1);
        // Only the line ending is removed: isready loses both of its end characters, while go
        // keeps its two trailing blanks, in the echo as well.
        EXPECT_STREQ(driver.pending_line.text, c.pending);
        EXPECT_EQ(out, std::string("{").append(c.pending).append("}\n"));
    }
}

TEST_F(BusyLine, EchoFollowsTheDialect) {
    set_protocol(PROTOCOL_UCI);
    int result;
    EXPECT_EQ(handle("stop", result), "");
    EXPECT_EQ(result, 1);
}

TEST_F(BusyLine, StatusLine) {
    engine->searcher.node_count = 12345;
    engine->searcher.iteration_depth = 60;
    // The index counts from 0, so with 20 moves 20 - 4 - 1 = 15 are still to come, the 15 in the
    // expected tail.
    engine->searcher.current_root_index = 4;
    engine->root_move_count = 20;
    search.search_start = wall_clock();
    snprintf(current_move_text, sizeof current_move_text, "Nf3");
    struct Case {
        int protover;
        int output_enabled;
        const char* tail; // the line after the elapsed time
    } cases[] = {{2, 1, " 12345 5 15 20 Nf3\n"}, {1, 1, " 12345 5 15 20\n"}, {2, 0, nullptr}};
    for (const Case& c : cases) {
        driver.protover_version = c.protover;
        options.output_enabled = c.output_enabled;
        int result;
        std::string out = handle(".\n", result);
        EXPECT_EQ(result, 0);
        EXPECT_EQ(search.stop_search, 0);
        if (!c.tail) {
            EXPECT_EQ(out, "");
            continue;
        }
        ASSERT_EQ(out.compare(0, 8, "stat01: "), 0) << out;
        // The prefix takes 8 characters, so the time starts at offset 8 and ends at the next
        // blank, which the expected tail includes.
        size_t time_end = out.find(' ', 8);
        ASSERT_NE(time_end, std::string::npos);
        // Centiseconds since the search started: a moment ago.
        int centiseconds = atoi(out.c_str() + 8);
        EXPECT_GE(centiseconds, 0);
        EXPECT_LT(centiseconds, 500);
        EXPECT_EQ(out.substr(time_end), c.tail);
    }
}
