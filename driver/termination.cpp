#include "driver/termination.h"

#include <poll.h>

#include <cerrno>
#include <cstdio>

#include "driver/poll.h"
#include "search/search.h"

volatile sig_atomic_t termination_requested = 0;

static void on_termination(int);
static void terminating_signals(sigset_t& set);

// The signal mask before hold_terminating_signals.
static sigset_t mask_before_hold;

// Only flags: the search looks at the input at its next node, and the main loop does the rest.
static void on_termination(int) {
    termination_requested = 1;
    request_interrupt();
}

static void terminating_signals(sigset_t& set) {
    static const int signals[] = {SIGHUP, SIGINT, SIGQUIT, SIGTERM};
    sigemptyset(&set);
    for (int s : signals)
        sigaddset(&set, s);
}

void install_termination_handler() {
    struct sigaction action = {};
    action.sa_handler = on_termination;
    sigemptyset(&action.sa_mask);
    // Without SA_RESTART a read waiting for the rest of a line returns at the signal. The handler
    // serves once: a second signal ends the process at once, whatever it is doing.
    action.sa_flags = SA_RESETHAND;
    sigaction(SIGTERM, &action, nullptr);
}

bool wait_for_input() {
    sigset_t term, before;
    sigemptyset(&term);
    sigaddset(&term, SIGTERM);
    // With the signal held, the flag is looked at and the wait begins as one step: ppoll lets the
    // signal in only while it waits.
    sigprocmask(SIG_BLOCK, &term, &before);
    pollfd fd = {0, POLLIN, 0};
    while (!termination_requested && ppoll(&fd, 1, nullptr, &before) < 0 && errno == EINTR) {
    }
    sigprocmask(SIG_SETMASK, &before, nullptr);
    return !termination_requested || input_is_waiting();
}

void hold_terminating_signals() {
    sigset_t set;
    terminating_signals(set);
    sigprocmask(SIG_BLOCK, &set, &mask_before_hold);
}

void release_terminating_signals() {
    sigprocmask(SIG_SETMASK, &mask_before_hold, nullptr);
}

void end_if_terminated() {
    if (!termination_requested)
        return;
    fflush(stdout);
    signal(SIGTERM, SIG_DFL);
    raise(SIGTERM);
}
