// A fixture for the protocol tests: one engine in its own temporary directory, talked to line by
// line, with its log file at hand.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/e2e.h"
#include "tests/engine_process.h"
#include "tests/referee.h"

class EngineConversation : public ::testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;

    // Starts the engine with its log in the test directory and the given extra arguments.
    void start(const std::vector<std::string>& args = {});
    void send(const std::string& line);
    // The first line starting with prefix within timeout_ms; fails the test when none comes.
    std::string expect_line(const std::string& prefix, int timeout_ms = 5000);
    // Every line that arrives within ms (use it to show that something does not come).
    std::vector<std::string> lines_within(int ms);
    // quit, then the exit status; the output so far stays in engine.out.
    int quit();
    std::string log_text() const;

    std::string dir;
    Session engine{};
    bool started = false;
};

// True when a line of the list starts with prefix.
bool any_line_starts(const std::vector<std::string>& lines, const std::string& prefix);
// The second word of a line such as "move e2e4" or "bestmove e2e4 ponder e7e5".
std::string second_word(const std::string& line);
// The word after "ponder" in a best-move line, "" when there is none.
std::string ponder_word(const std::string& line);
