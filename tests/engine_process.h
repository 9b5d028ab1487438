// An engine talked to line by line, as an interface does: built on the e2e session.
#pragma once

#include <string>
#include <vector>

#include "tests/e2e.h"

// Starts the built quillon with args in dir; false if it could not be started.
bool start_engine(Session& engine, const std::vector<std::string>& args, const std::string& dir);
// Writes one line (a line feed is added); false once the engine no longer reads.
bool send_line(Session& engine, const std::string& line);
// The next whole line of standard output without its line feed, waiting at most timeout_ms;
// false when none came in time or the output ended.
bool read_line(Session& engine, std::string& line, int timeout_ms);
// Reads lines until one starts with prefix, within timeout_ms in all; the line is left in line.
// Every line read on the way, the matching one included, is appended to seen when given.
bool read_line_starting(Session& engine, const std::string& prefix, std::string& line,
                        int timeout_ms, std::vector<std::string>* seen = nullptr);
// Milliseconds of a monotonic clock.
long long monotonic_ms();
