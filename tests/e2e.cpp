/*
 * Runs a program as a child process with its standard streams connected to the test, exchanges
 * text with it under deadlines, and turns its end into a ProgramResult. A start call forks and
 * fills the Session that later calls share. drain moves arriving output into that record, and the
 * sending, matching and waiting functions call it so that full pipes do not stall the program.
 * finish_session comes last, since it reaps the child and closes the descriptors; run_program
 * chains these steps for a single run. Helpers for temporary folders, files and counting matches
 * follow.
 */
#include "tests/e2e.h"

#include <fcntl.h>
#include <ftw.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

static long long now_ms();
static void drain(Session& s, int timeout_ms);
static void close_fd(int& fd);

// The monotonic clock keeps deadlines steady when the wall clock is changed. 2 s and 345678901 ns
// give 2345.
static long long now_ms() {
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return (long long)t.tv_sec * 1000 + t.tv_nsec / 1000000;
}

// Setting -1 marks the descriptor as closed for the other functions and makes a second call
// harmless; closing the old number again could hit a descriptor opened since.
static void close_fd(int& fd) {
    if (fd >= 0)
        close(fd);
    fd = -1;
}

static bool start(Session& s, const std::string& program, const std::vector<std::string>& args,
                  const std::string& dir, bool on_terminal);

bool start_session(Session& s, const std::string& program, const std::vector<std::string>& args,
                   const std::string& dir) {
    return start(s, program, args, dir, false);
}

bool start_session_on_terminal(Session& s, const std::string& program,
                               const std::vector<std::string>& args, const std::string& dir) {
    return start(s, program, args, dir, true);
}

static bool start(Session& s, const std::string& program, const std::vector<std::string>& args,
                  const std::string& dir, bool on_terminal) {
    // With pid at -1, finish_session on a session that failed to start returns at once with status
    // -1.
    s = Session{-1, -1, -1, -1, -1, "", "", 0};
    // A program that exits before reading its input must not kill the test with SIGPIPE.
    signal(SIGPIPE, SIG_IGN);
    int in_pipe[2], out_pipe[2], err_pipe[2];
    if (on_terminal) {
        // The terminal's program side stands in for the input pipe's reading end.
        int master = posix_openpt(O_RDWR | O_NOCTTY);
        if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) {
            if (master >= 0)
                close(master);
            return false;
        }
        // O_NOCTTY keeps the test itself from taking this terminal as its controlling one.
        int slave = open(ptsname(master), O_RDWR | O_NOCTTY);
        if (slave < 0) {
            close(master);
            return false;
        }
        in_pipe[0] = slave;
        in_pipe[1] = master;
    } else if (pipe(in_pipe) != 0) {
        return false;
    }
    if (pipe(out_pipe) != 0) {
        close(in_pipe[0]);
        close(in_pipe[1]);
        return false;
    }
    if (pipe(err_pipe) != 0) {
        close(in_pipe[0]);
        close(in_pipe[1]);
        close(out_pipe[0]);
        close(out_pipe[1]);
        return false;
    }
    // The pointers borrow from program and args, which outlive the execv call. Building the array
    // before fork leaves the child no allocation to do, and execv needs the closing null.
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);

    pid_t pid = fork();
    if (pid == 0) {
        // An ignored signal stays ignored across execv, so the program would otherwise inherit the
        // test's setting.
        signal(SIGPIPE, SIG_DFL);
        // A process group of its own, so that a timeout ends whatever the program started.
        if (!on_terminal)
            setpgid(0, 0);
        if (on_terminal) {
            // A terminal of its own, without echo: what the session types is input only.
            setsid();
            // TIOCSCTTY needs a session leader without a controlling terminal, which setsid has
            // just made. setsid also creates a new process group, so setpgid is left to the pipe
            // case.
            ioctl(in_pipe[0], TIOCSCTTY, 0);
            termios mode;
            if (tcgetattr(in_pipe[0], &mode) == 0) {
                mode.c_lflag &= ~tcflag_t(ECHO);
                tcsetattr(in_pipe[0], TCSANOW, &mode);
            }
        }
        // The copies on 0, 1 and 2 must exist before the originals are closed. A writing end of
        // the input pipe left open here would keep the program from ever seeing end of input.
        dup2(in_pipe[0], 0);
        dup2(out_pipe[1], 1);
        dup2(err_pipe[1], 2);
        for (int fd : {in_pipe[0], in_pipe[1], out_pipe[0], out_pipe[1], err_pipe[0], err_pipe[1]})
            close(fd);
        if (!dir.empty() && chdir(dir.c_str()) != 0)
            _exit(126);
        // execv does not search PATH, and a relative program path is resolved after the chdir, so
        // from dir. Failure here does not reach start's return value; it shows up later as exit
        // status 127, or 126 for the directory.
        execv(program.c_str(), argv.data());
        _exit(127);
    }
    // The parent gives up the child's ends, also when fork failed. If it kept the writing ends of
    // the output pipes, drain would never read end of file.
    close(in_pipe[0]);
    close(out_pipe[1]);
    close(err_pipe[1]);
    if (pid < 0) {
        close(in_pipe[1]);
        close(out_pipe[0]);
        close(err_pipe[0]);
        return false;
    }
    s.pid = pid;
    // On a terminal, in_fd and terminal_fd hold the same descriptor, so it is closed through in_fd
    // only; terminal_fd tells close_input which way to signal end of input.
    s.in_fd = in_pipe[1];
    if (on_terminal)
        s.terminal_fd = in_pipe[1];
    s.out_fd = out_pipe[0];
    s.err_fd = err_pipe[0];
    // Non-blocking on every side, so that a program that stops reading never blocks a write.
    fcntl(s.in_fd, F_SETFL, O_NONBLOCK);
    fcntl(s.out_fd, F_SETFL, O_NONBLOCK);
    fcntl(s.err_fd, F_SETFL, O_NONBLOCK);
    return true;
}

// Reads whatever output arrives within timeout_ms (returns early once something was read).
static void drain(Session& s, int timeout_ms) {
    pollfd fds[2];
    int n = 0;
    if (s.out_fd >= 0)
        fds[n++] = {s.out_fd, POLLIN, 0};
    if (s.err_fd >= 0)
        fds[n++] = {s.err_fd, POLLIN, 0};
    if (n == 0)
        return;
    if (poll(fds, n, timeout_ms) <= 0)
        return;
    for (int i = 0; i < n; i++) {
        // A hang-up counts as readable, because only the read that returns 0 shows that the stream
        // has ended.
        if (!(fds[i].revents & (POLLIN | POLLHUP | POLLERR)))
            continue;
        bool is_out = fds[i].fd == s.out_fd;
        char buffer[65536];
        ssize_t got = read(fds[i].fd, buffer, sizeof buffer);
        if (got > 0)
            (is_out ? s.out : s.err).append(buffer, size_t(got));
        else if (got == 0 || (errno != EAGAIN && errno != EINTR))
            close_fd(is_out ? s.out_fd : s.err_fd);
    }
}

// A write may take only part of the text, and done counts what went in: if 65536 of 100000 bytes
// are taken, the next write offers the remaining 34464. The poll waits 10 ms at most, so output is
// drained between attempts. Empty text succeeds without touching the descriptor.
bool send_text(Session& s, const std::string& text, int timeout_ms) {
    long long deadline = now_ms() + timeout_ms;
    size_t done = 0;
    while (done < text.size()) {
        if (s.in_fd < 0 || now_ms() >= deadline)
            return false;
        // Keep reading while writing so that a program blocked on full output pipes goes on.
        pollfd fd = {s.in_fd, POLLOUT, 0};
        if (poll(&fd, 1, 10) > 0 && (fd.revents & POLLOUT)) {
            ssize_t put = write(s.in_fd, text.data() + done, text.size() - done);
            if (put < 0) {
                if (errno == EINTR || errno == EAGAIN)
                    continue;
                close_fd(s.in_fd);
                return false;
            }
            done += size_t(put);
        } else if (fd.revents & (POLLERR | POLLHUP)) {
            close_fd(s.in_fd);
            return false;
        }
        drain(s, 0);
    }
    return true;
}

void close_input(Session& s) {
    // A terminal reports end of input for Ctrl-D at the start of a line.
    if (s.terminal_fd >= 0) {
        if (s.in_fd >= 0 && write(s.in_fd, "\x04", 1) < 0)
            close_fd(s.in_fd);
        // The descriptor stays open, since closing this side would hang up the terminal instead of
        // just ending the input.
        return;
    }
    close_fd(s.in_fd);
}

// Searches before looking at the clock, so text that was already read is found even with a timeout
// of 0. With out "ab\nok\n" and consumed 0, waiting for "ok" matches at 3 and sets consumed to 5.
bool read_until(Session& s, const std::string& text, int timeout_ms) {
    long long deadline = now_ms() + timeout_ms;
    for (;;) {
        size_t at = s.out.find(text, s.consumed);
        if (at != std::string::npos) {
            s.consumed = at + text.size();
            return true;
        }
        long long left = deadline - now_ms();
        if (left <= 0 || (s.out_fd < 0 && s.err_fd < 0))
            return false;
        drain(s, int(left));
    }
}

bool wait_for_exit(Session& s, int timeout_ms) {
    long long deadline = now_ms() + timeout_ms;
    for (;;) {
        // Looked at without reaping it, so that finish_session still finds its status.
        siginfo_t info = {};
        // With WNOHANG, waitid also returns 0 while the child is still running; si_pid then stays
        // 0, so the comparison tells the two apart.
        if (s.pid > 0 && waitid(P_PID, id_t(s.pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
            info.si_pid == s.pid)
            return true;
        long long left = deadline - now_ms();
        if (left <= 0)
            return false;
        // poll wakes for output but not for the exit itself, so the wait is cut into slices of 20
        // ms. Once both streams are closed drain returns immediately, and the sleep keeps the loop
        // from spinning.
        if (s.out_fd >= 0 || s.err_fd >= 0)
            drain(s, int(left < 20 ? left : 20));
        else
            usleep(5000);
    }
}

// Reads both streams to their end before asking for the exit status, since a program blocked on a
// full pipe would never exit. The status is asked for once more before the deadline is checked, so
// a program that has already ended is not reported as timed out, even with a timeout of 0.
ProgramResult finish_session(Session& s, int timeout_ms) {
    ProgramResult result = {"", "", -1, false};
    if (s.pid <= 0)
        return result;
    close_input(s);
    long long deadline = now_ms() + timeout_ms;
    int status = 0;
    bool reaped = false;
    while (!reaped) {
        while (s.out_fd >= 0 || s.err_fd >= 0) {
            long long left = deadline - now_ms();
            if (left <= 0)
                break;
            drain(s, int(left));
        }
        pid_t got = waitpid(s.pid, &status, WNOHANG);
        if (got == s.pid) {
            reaped = true;
            break;
        }
        if (now_ms() >= deadline) {
            // The negative pid addresses the whole process group; the second call reaches the
            // child even if it has not set up its group yet. SIGKILL cannot be caught, so the
            // blocking waitpid that follows gets its status.
            kill(-s.pid, SIGKILL);
            kill(s.pid, SIGKILL);
            waitpid(s.pid, &status, 0);
            result.timed_out = true;
            reaped = true;
            break;
        }
        // Output closed but the process lingers: give it a moment.
        usleep(5000);
    }
    close_fd(s.out_fd);
    close_fd(s.err_fd);
    close_fd(s.in_fd);
    s.terminal_fd = -1;
    s.pid = -1;
    // An exit code is passed on as it is; death by SIGKILL, signal 9, gives 137.
    if (WIFEXITED(status))
        result.status = WEXITSTATUS(status);
    else if (WIFSIGNALED(status))
        result.status = 128 + WTERMSIG(status);
    result.out = s.out;
    result.err = s.err;
    return result;
}

// Writing and finishing share one time budget: if sending takes 3000 of 10000 ms, finish_session
// gets 7000. The result of send_text is not used, because a program may end without reading all
// its input and its output and status are still wanted.
ProgramResult run_program(const std::string& program, const std::vector<std::string>& args,
                          const std::string& dir, const std::string& input, int timeout_ms) {
    Session s;
    if (!start_session(s, program, args, dir))
        return ProgramResult{"", "", -1, false};
    long long start = now_ms();
    send_text(s, input, timeout_ms);
    int left = timeout_ms - int(now_ms() - start);
    return finish_session(s, left > 0 ? left : 0);
}

ProgramResult run_quillon(const std::vector<std::string>& args, const std::string& dir,
                          const std::string& input, int timeout_ms) {
    return run_program(QUILLON_BINARY, args, dir, input, timeout_ms);
}

std::string make_temp_dir() {
    const char* base = getenv("TMPDIR");
    std::string pattern = std::string(base && base[0] ? base : "/tmp") + "/quillon-test-XXXXXX";
    // mkdtemp replaces the X characters in place, so it needs a writable buffer with a closing
    // zero.
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    if (!mkdtemp(name.data()))
        return "";
    return std::string(name.data());
}

// Called by nftw for each entry; a nonzero return, as from a failed remove, stops the walk.
static int remove_entry(const char* path, const struct stat*, int, struct FTW*) {
    return remove(path);
}

void remove_temp_dir(const std::string& dir) {
    if (dir.empty())
        return;
    // FTW_DEPTH visits a directory after its contents, since only an empty one can be removed.
    // FTW_PHYS does not follow symbolic links, so their targets outside the tree stay.
    nftw(dir.c_str(), remove_entry, 16, FTW_DEPTH | FTW_PHYS);
}

// A file that cannot be opened gives the same empty string as an empty file.
std::string read_file(const std::string& path) {
    std::string text;
    FILE* f = fopen(path.c_str(), "rb");
    if (!f)
        return text;
    char buffer[65536];
    size_t got;
    while ((got = fread(buffer, 1, sizeof buffer, f)) > 0)
        text.append(buffer, got);
    fclose(f);
    return text;
}

void write_file(const std::string& path, const std::string& text) {
    FILE* f = fopen(path.c_str(), "wb");
    if (!f)
        return;
    fwrite(text.data(), 1, text.size(), f);
    fclose(f);
}

// The search resumes behind each match, so "aa" occurs twice in "aaaa", at 0 and 2. An empty
// needle would match without moving forward and loop forever, hence the early return.
int count_of(const std::string& haystack, const std::string& needle) {
    if (needle.empty())
        return 0;
    int n = 0;
    for (size_t at = haystack.find(needle); at != std::string::npos;
         at = haystack.find(needle, at + needle.size()))
        n++;
    return n;
}
