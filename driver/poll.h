// Input while the engine is busy: a look at standard input that never blocks when nothing waits.
#pragma once

struct Engine;

// 1 when a line was read and left in driver.pending_line (the search has been told to stop);
// 0 when nothing waits, the line was answered here, input ended, or a stop is already pending.
int poll_input(Engine& engine);
// Answers ".", "draw", "ponderhit", "ping" (while pondering), "accepted", "post" and "nopost" on
// the spot; any other line becomes the pending line and stops the search. Same result as
// poll_input. The line is trimmed in place.
int handle_line_while_busy(Engine& engine, char* line);
// True when standard input has something to read now (data or end of input).
bool input_is_waiting();
