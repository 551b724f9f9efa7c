// The floor of the idle benchmark: a process that does nothing but wake up
// once per second, at each change of the second of the time of day.
#include <time.h>

int main()
{
    for (;;) {
        timespec now{};
        clock_gettime(CLOCK_REALTIME, &now);
        timespec next{now.tv_sec + 1, 0};
        clock_nanosleep(CLOCK_REALTIME, TIMER_ABSTIME, &next, nullptr);
    }
}
