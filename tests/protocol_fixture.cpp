/*
 * Runs one engine per test in a temporary directory that lasts from SetUp to TearDown. A test
 * calls start first, since the other conversation methods work on the session it opens.
 */
#include "tests/protocol_fixture.h"

#include <sstream>

void EngineConversation::SetUp() {
    dir = make_temp_dir();
    ASSERT_FALSE(dir.empty());
}

void EngineConversation::TearDown() {
    if (started && engine.pid > 0)
        finish_session(engine, 2000);
    remove_temp_dir(dir);
}

void EngineConversation::start(const std::vector<std::string>& args) {
    std::vector<std::string> all = {"-l", "quillon.log"};
    // The log name is relative, and log_text looks for the file in dir.
    all.insert(all.end(), args.begin(), args.end());
    ASSERT_TRUE(start_engine(engine, all, dir));
    started = true;
}

void EngineConversation::send(const std::string& line) {
    send_line(engine, line);
}

std::string EngineConversation::expect_line(const std::string& prefix, int timeout_ms) {
    std::string line;
    // EXPECT rather than ASSERT, because a fatal assertion cannot return a value; the test goes on
    // with whatever line holds.
    EXPECT_TRUE(read_line_starting(engine, prefix, line, timeout_ms))
        << "no line starting with \"" << prefix << "\"; output:\n"
        << engine.out;
    return line;
}

std::vector<std::string> EngineConversation::lines_within(int ms) {
    std::vector<std::string> lines;
    // The deadline is fixed once: with ms at 500, a line arriving after 200 leaves 300 for the
    // next.
    const long long deadline = monotonic_ms() + ms;
    std::string line;
    while (read_line(engine, line, int(deadline - monotonic_ms())))
        lines.push_back(line);
    return lines;
}

int EngineConversation::quit() {
    send("quit");
    ProgramResult r = finish_session(engine, 5000);
    return r.status;
}

std::string EngineConversation::log_text() const {
    return read_file(dir + "/quillon.log");
}

bool any_line_starts(const std::vector<std::string>& lines, const std::string& prefix) {
    for (const std::string& l : lines)
        if (l.compare(0, prefix.size(), prefix) == 0)
            return true;
    return false;
}

std::string second_word(const std::string& line) {
    std::istringstream words(line);
    std::string first, second;
    words >> first >> second;
    return second;
}

std::string ponder_word(const std::string& line) {
    std::istringstream words(line);
    std::string w;
    // A line ending in "ponder" fails the inner read and falls through to "".
    while (words >> w)
        if (w == "ponder" && words >> w)
            return w;
    return "";
}
