/*
 * Wraps an e2e session in whole lines: sending adds the line feed, and reading cuts the next line
 * out of the session's collected output by moving its consumed mark.
 */
#include "tests/engine_process.h"

#include <time.h>

long long monotonic_ms() {
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return (long long)t.tv_sec * 1000 + t.tv_nsec / 1000000;
}

bool start_engine(Session& engine, const std::vector<std::string>& args, const std::string& dir) {
    return start_session(engine, QUILLON_BINARY, args, dir);
}

bool send_line(Session& engine, const std::string& line) {
    return send_text(engine, line + "\n");
}

bool read_line(Session& engine, std::string& line, int timeout_ms) {
    const size_t start = engine.consumed;
    if (!read_until(engine, "\n", timeout_ms < 0 ? 0 : timeout_ms))
        return false;
    // consumed is now just past the line feed, so from start 0 and consumed 6, five characters are
    // taken.
    line = engine.out.substr(start, engine.consumed - 1 - start);
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    return true;
}

bool read_line_starting(Session& engine, const std::string& prefix, std::string& line,
                        int timeout_ms, std::vector<std::string>* seen) {
    // One deadline covers the whole search, so a stream of other lines cannot extend it.
    const long long deadline = monotonic_ms() + timeout_ms;
    for (;;) {
        if (!read_line(engine, line, int(deadline - monotonic_ms())))
            return false;
        if (seen)
            seen->push_back(line);
        if (line.compare(0, prefix.size(), prefix) == 0)
            return true;
    }
}
