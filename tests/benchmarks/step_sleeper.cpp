// The floors of the logo's benchmark: a process that does nothing but sleep
// to the end of each step of the logo (25 periods of 3579 counts of the
// PC's interval timer, 37.494 ms), one absolute deadline after the other.
//
//     step_sleeper [--write BYTES]
//
// With --write it also writes BYTES to its standard output at each step,
// before it sleeps: given a process that waits to read them, the least that
// a program showing a drawing per step on a display server costs, whose
// every request wakes the server.
#include <time.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <vector>

int main(int argc, char** argv)
{
    constexpr long step_ns = 37'494'280;  // 25 * 3579 / 2,386,364 s
    constexpr long nanoseconds_per_second = 1'000'000'000;
    std::size_t bytes = 0;
    if (argc == 3 && std::strcmp(argv[1], "--write") == 0)
        bytes = static_cast<std::size_t>(std::strtoul(argv[2], nullptr, 10));
    std::vector<char> request(bytes, 'x');
    timespec next{};
    clock_gettime(CLOCK_MONOTONIC, &next);
    for (;;) {
        if (bytes > 0 && write(STDOUT_FILENO, request.data(), request.size()) < 0)
            return 1;
        next.tv_nsec += step_ns;
        if (next.tv_nsec >= nanoseconds_per_second) {
            next.tv_nsec -= nanoseconds_per_second;
            ++next.tv_sec;
        }
        clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &next, nullptr);
    }
}
