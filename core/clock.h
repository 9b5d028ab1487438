// The clocks: wall time, the process's processor time and the calendar.
#pragma once

#include <cstdint>

// Wall clock in centiseconds from a monotonic millisecond tick; wraps like any tick count.
uint32_t wall_clock();
// The centisecond count of a millisecond tick. It is divided before it is cut to 32 bits, so the
// count runs through every 32-bit value and a difference of two counts is right across the wrap.
uint32_t tick_centiseconds(uint64_t ms);
// CPU time (kernel plus user) used by the process, centiseconds.
uint32_t cpu_time();
// Calendar time in seconds.
int64_t calendar_seconds();
