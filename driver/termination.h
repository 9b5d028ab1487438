// The termination signal (SIGTERM): an interface that ends the engine sends "quit" and then the
// signal, often right after the game's "result". The engine then carries out what it was doing
// and the lines already sent to it, so that the result is learned and the book written, and ends
// as the signal ends a process. A second signal ends it at once.
#pragma once

#include <csignal>

// Raised by the signal; the main loop then reads only lines that are already waiting, and every
// search stops at its next look at the input.
extern volatile sig_atomic_t termination_requested;

// Installs the handler; called once by start-up, before the main loop.
void install_termination_handler();
// Waits until standard input has something to read or the signal has come, without a moment in
// which the signal could come unnoticed; false when it has come and nothing waits.
bool wait_for_input();
// The terminating signals (SIGHUP, SIGINT, SIGQUIT, SIGTERM) wait from the hold to its release
// while the book is written, so that no signal ends the process with a game half learned.
void hold_terminating_signals();
void release_terminating_signals();
// After the signal: the process ends with the signal's own status.
void end_if_terminated();
