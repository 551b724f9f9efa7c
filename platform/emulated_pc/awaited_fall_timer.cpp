// ---- Interval timer channel 0 for a delay that waits for a known fall ----
#include "platform/emulated_pc/awaited_fall_timer.h"

#include <algorithm>

AwaitedFallTimer::AwaitedFallTimer(ClockReader clock_reader, ThreadPauseUntil pause_until_clock, void (*pause_hook)(),
                                   std::uint16_t awaited_fall, std::uint16_t periods_per_delay)
    : EmulatedTimer(clock_reader, pause_until_clock, pause_hook)
    , clocks_per_period((awaited_fall + 1) / 2)  // the count falls two per clock
    , periods_per_pause(std::max<int>(1, periods_per_delay))
    , largest_lead(timer_time_of_clocks(clocks_per_period * (periods_per_pause - 1)) + timer_max_lead_ns)
{
}

// The first sample of a delay is a free-running one, which keeps the lead
// within the free-running timer's; every later one is the end of the period
// that the sample before started, answered at once but for the one that ends
// the delay's last period: it sleeps to that end, less the wake lead.
std::int64_t AwaitedFallTimer::take_time_of_sample(std::int64_t now)
{
    if (clocks_per_period == 0 || first_sample_next) {
        first_sample_next = false;
        periods_to_pause = periods_per_pause;
        return EmulatedTimer::take_time_of_sample(now);
    }
    std::int64_t period_end =
        start_ns + timer_time_of_clocks(timer_clocks_after(timer_ns - start_ns) + clocks_per_period);
    timer_ns = std::max(now, period_end);
    if (--periods_to_pause > 0)
        return now;
    periods_to_pause = periods_per_pause;
    if (timer_ns - now > timer_wake_lead_ns) {
        now = pause_for(timer_ns - timer_wake_lead_ns);
        timer_ns = std::max(now, timer_ns);  // a pause that woke late
    }
    return now;
}
