// ---- CLOCK_MONOTONIC: reading it and sleeping on it ----
#include "platform/logo_devices/monotonic_clock.h"

#include <cerrno>
#include <time.h>

namespace {
constexpr std::int64_t nanoseconds_per_second = 1000000000;
}

std::int64_t read_monotonic_ns()
{
    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<std::int64_t>(now.tv_sec) * nanoseconds_per_second + now.tv_nsec;
}

void sleep_until_monotonic_ns(std::int64_t until_ns)
{
    struct timespec until {
        static_cast<time_t>(until_ns / nanoseconds_per_second), static_cast<long>(until_ns % nanoseconds_per_second)
    };
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &until, nullptr) == EINTR) { }
}
