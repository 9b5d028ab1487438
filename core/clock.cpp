/*
 * Reads the system clocks and cuts them down to centisecond or whole-second counts.
 */
#include "core/clock.h"

#include <ctime>

uint32_t wall_clock() {
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return tick_centiseconds(uint64_t(now.tv_sec) * 1000 + uint64_t(now.tv_nsec) / 1000000);
}

uint32_t tick_centiseconds(uint64_t ms) {
    return uint32_t(ms / 10);
}

uint32_t cpu_time() {
    timespec used;
    if (clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &used) == 0)
        return uint32_t(uint64_t(used.tv_sec) * 100 + uint64_t(used.tv_nsec) / 10000000);
    // Used when the process clock cannot be read; multiplying before dividing keeps fractions of a
    // second.
    return uint32_t(uint64_t(clock()) * 100 / CLOCKS_PER_SEC);
}

int64_t calendar_seconds() {
    return int64_t(time(nullptr));
}
