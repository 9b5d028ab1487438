// Runs the real programs the way an interface or a script would: arguments, a working directory,
// text on standard input, and a hard timeout that kills a hung process.
#pragma once

#include <string>
#include <vector>

struct ProgramResult {
    std::string out;
    std::string err;
    int status;     // exit status, 128 + signal number when killed by a signal, -1 if not started
    bool timed_out; // killed because the timeout ran out
};

// A running program with pipes on its standard input, output and error.
struct Session {
    int pid;
    int in_fd;  // -1 once closed
    int out_fd; // -1 at end of output
    int err_fd;
    int terminal_fd; // the terminal's other side when input is a terminal, else -1
    std::string out; // everything read so far
    std::string err;
    size_t consumed; // read_until searches out from here
};

// Starts program with args (argv[1..]) in dir; false if it could not be started.
bool start_session(Session& s, const std::string& program, const std::vector<std::string>& args,
                   const std::string& dir);
// As start_session, but standard input is a terminal (a pseudo-terminal whose other side the
// session writes to); standard output and error stay pipes.
bool start_session_on_terminal(Session& s, const std::string& program,
                               const std::vector<std::string>& args, const std::string& dir);
// Writes text to the program's standard input; false if the program no longer reads or has not
// taken it all within timeout_ms.
bool send_text(Session& s, const std::string& text, int timeout_ms = 10000);
// Closes the program's standard input (end of input).
void close_input(Session& s);
// Reads output until text appears after what earlier calls consumed, or timeout_ms passes.
// Returns whether it appeared; on success the text and all before it count as consumed.
bool read_until(Session& s, const std::string& text, int timeout_ms);
// Waits until the program ends by itself, with its input still open, reading its output on the
// way; whether it ended within timeout_ms. finish_session then collects its status.
bool wait_for_exit(Session& s, int timeout_ms);
// Closes standard input, collects the rest of the output and the exit status; kills the program
// when it has not ended within timeout_ms.
ProgramResult finish_session(Session& s, int timeout_ms);

// One-shot run: start, write input, close input, collect everything.
ProgramResult run_program(const std::string& program, const std::vector<std::string>& args,
                          const std::string& dir, const std::string& input, int timeout_ms = 10000);
// run_program of the built quillon binary.
ProgramResult run_quillon(const std::vector<std::string>& args, const std::string& dir,
                          const std::string& input, int timeout_ms = 10000);

// A new empty directory under the system's temporary folder; its path.
std::string make_temp_dir();
// Removes a directory made by make_temp_dir with everything in it.
void remove_temp_dir(const std::string& dir);
std::string read_file(const std::string& path);
void write_file(const std::string& path, const std::string& text);
// Number of times needle occurs in haystack (non-overlapping).
int count_of(const std::string& haystack, const std::string& needle);
