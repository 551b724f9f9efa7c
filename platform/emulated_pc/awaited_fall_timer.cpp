// ---- Interval timer channel 0 for a delay that waits for a known fall ----
#include "platform/emulated_pc/awaited_fall_timer.h"

#include <algorithm>

AwaitedFallTimer::AwaitedFallTimer(ClockReader clock_reader, ThreadPauseUntil pause_until_clock, void (*pause_hook)(),
                                   std::uint16_t awaited_fall)
    : EmulatedTimer(clock_reader, pause_until_clock, pause_hook)
    , clocks_per_period((awaited_fall + 1) / 2)  // the count falls two per clock
{
    if (clocks_per_period > 0) {
        std::int64_t period_ns = timer_time_of_clocks(clocks_per_period);
        periods_per_pause =
            static_cast<int>(std::max<std::int64_t>(1, (timer_wait_lead_ns - timer_wake_lead_ns) / period_ns + 1));
    }
}

// The first sample of a delay is a free-running one; every later one is the
// end of the period that the sample before started, and the first sample of
// every periods_per_pause pauses for it.
std::int64_t AwaitedFallTimer::take_time_of_sample(std::int64_t now)
{
    if (clocks_per_period == 0 || samples_in_delay++ == 0)
        return EmulatedTimer::take_time_of_sample(now);
    std::int64_t period_end =
        start_ns + timer_time_of_clocks(timer_clocks_after(timer_ns - start_ns) + clocks_per_period);
    timer_ns = std::max(now, period_end);
    bool wakes = (samples_in_delay - 2) % periods_per_pause == 0;
    std::int64_t lead_allowed = wakes ? timer_wake_lead_ns : timer_wait_lead_ns;
    if (timer_ns - now > lead_allowed) {
        now = pause_for(timer_ns - timer_wake_lead_ns);
        timer_ns = std::max(now, timer_ns);
    }
    return now;
}
