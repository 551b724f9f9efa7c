// ---- Interval timer channel 0 on a clock ----
#include "platform/logo_pc/emulated_timer.h"

#include <algorithm>

namespace {

constexpr std::int64_t nanoseconds_per_second = 1000000000;

// The lead at which the next pause ends: from a quarter to three quarters of
// the largest lead, by a xorshift sequence.
std::int64_t next_lead_after_pause(std::uint32_t& state)
{
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    return timer_max_lead_ns / 4 + static_cast<std::int64_t>(state % (timer_max_lead_ns / 2));
}

// Whole input clocks in `elapsed_ns`, split so that the product cannot
// overflow.
std::int64_t clocks_after(std::int64_t elapsed_ns)
{
    std::int64_t seconds = elapsed_ns / nanoseconds_per_second;
    std::int64_t rest_ns = elapsed_ns % nanoseconds_per_second;
    return seconds * timer_input_hertz + rest_ns * timer_input_hertz / nanoseconds_per_second;
}

// The first nanosecond at which `clocks` whole input clocks have passed.
std::int64_t time_of_clocks(std::int64_t clocks)
{
    std::int64_t seconds = clocks / timer_input_hertz;
    std::int64_t rest = clocks % timer_input_hertz;
    return seconds * nanoseconds_per_second +
           (rest * nanoseconds_per_second + timer_input_hertz - 1) / timer_input_hertz;
}

}  // namespace

std::uint16_t timer_count_after(std::int64_t elapsed_ns)
{
    auto fallen = static_cast<std::uint64_t>(clocks_after(elapsed_ns)) * 2u;
    return static_cast<std::uint16_t>(0u - fallen);
}

EmulatedTimer::EmulatedTimer(ClockReader clock_reader, ThreadPauseUntil pause_until_clock, void (*pause_hook)(),
                             std::uint16_t awaited_fall)
    : clock(clock_reader), pause_until(pause_until_clock), before_pause(pause_hook), start_ns(clock_reader()),
      timer_ns(start_ns), clocks_per_period((awaited_fall + 1) / 2)  // the count falls two per clock
{
    if (clocks_per_period > 0) {
        std::int64_t period_ns = time_of_clocks(clocks_per_period);
        periods_per_pause = static_cast<int>(std::max<std::int64_t>(
            1, (timer_wait_lead_ns - timer_wake_lead_ns) / period_ns + 1));
    }
}

std::int64_t EmulatedTimer::pause_for(std::int64_t until_ns)
{
    if (before_pause != nullptr)
        before_pause();
    pause_until(until_ns);
    return clock();
}

// Each read of a new count takes timer_read_ns; a lead past the largest one
// pauses until it is back within it.
std::int64_t EmulatedTimer::take_time_of_read(std::int64_t now)
{
    timer_ns = std::max(now, timer_ns + timer_read_ns);
    if (timer_ns - now > timer_max_lead_ns) {
        now = pause_for(timer_ns - next_lead_after_pause(spread));
        timer_ns = std::max(now, timer_ns);  // a pause that woke late
    }
    return now;
}

// The end of the period that the sample before started; the first sample of
// every n pauses for it.
std::int64_t EmulatedTimer::take_time_of_period_end(std::int64_t now)
{
    std::int64_t period_end = start_ns + time_of_clocks(clocks_after(timer_ns - start_ns) + clocks_per_period);
    timer_ns = std::max(now, period_end);
    bool wakes = (samples_in_delay - 1) % periods_per_pause == 0;
    std::int64_t lead_allowed = wakes ? timer_wake_lead_ns : timer_wait_lead_ns;
    if (timer_ns - now > lead_allowed) {
        now = pause_for(timer_ns - timer_wake_lead_ns);
        timer_ns = std::max(now, timer_ns);
    }
    return now;
}

std::uint8_t EmulatedTimer::read(std::uint16_t port)
{
    if (port != timer_channel_0_port)
        return 0xFF;
    if (high_byte_next) {
        high_byte_next = false;
        return static_cast<std::uint8_t>(latched_count >> 8);
    }
    std::int64_t now = clock();
    bool period_ends = clocks_per_period > 0 && samples_in_delay > 0;
    now = period_ends ? take_time_of_period_end(now) : take_time_of_read(now);
    ++samples_in_delay;
    lead = timer_ns - now;
    latched_count = timer_count_after(timer_ns - start_ns);
    high_byte_next = true;
    return static_cast<std::uint8_t>(latched_count & 0xFF);
}

void EmulatedTimer::write(std::uint16_t port, std::uint8_t value)
{
    (void)value;
    // A command starts a delay: its first sample starts its first period.
    if (port == timer_command_port)
        samples_in_delay = 0;
}
