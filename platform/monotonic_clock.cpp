// ---- CLOCK_MONOTONIC and the pause between timer polls ----
#include "platform/monotonic_clock.h"

#include <time.h>

std::int64_t read_monotonic_ns()
{
    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<std::int64_t>(now.tv_sec) * 1000000000 + now.tv_nsec;
}

void pause_between_timer_polls()
{
    struct timespec pause{0, timer_poll_pause_us * 1000};
    clock_nanosleep(CLOCK_MONOTONIC, 0, &pause, nullptr);
}
