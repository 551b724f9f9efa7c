// ---- Interval timer channel 0 on a clock, free-running ----
#include "platform/emulated_pc/emulated_timer.h"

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

}  // namespace

// Split so that the product cannot overflow.
std::int64_t timer_clocks_after(std::int64_t elapsed_ns)
{
    std::int64_t seconds = elapsed_ns / nanoseconds_per_second;
    std::int64_t rest_ns = elapsed_ns % nanoseconds_per_second;
    return seconds * timer_input_hertz + rest_ns * timer_input_hertz / nanoseconds_per_second;
}

std::int64_t timer_time_of_clocks(std::int64_t clocks)
{
    std::int64_t seconds = clocks / timer_input_hertz;
    std::int64_t rest = clocks % timer_input_hertz;
    return seconds * nanoseconds_per_second +
           (rest * nanoseconds_per_second + timer_input_hertz - 1) / timer_input_hertz;
}

std::uint16_t timer_count_after(std::int64_t elapsed_ns)
{
    auto fallen = static_cast<std::uint64_t>(timer_clocks_after(elapsed_ns)) * 2u;
    return static_cast<std::uint16_t>(0u - fallen);
}

EmulatedTimer::EmulatedTimer(ClockReader clock_reader, ThreadPauseUntil pause_until_clock, void (*pause_hook)())
    : clock(clock_reader)
    , start_ns(clock_reader())
    , timer_ns(start_ns)
    , pause_until(pause_until_clock)
    , before_pause(pause_hook)
{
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
std::int64_t EmulatedTimer::take_time_of_sample(std::int64_t now)
{
    timer_ns = std::max(now, timer_ns + timer_read_ns);
    if (timer_ns - now > timer_max_lead_ns) {
        now = pause_for(timer_ns - next_lead_after_pause(spread));
        timer_ns = std::max(now, timer_ns);  // a pause that woke late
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
    std::int64_t now = take_time_of_sample(clock());
    lead = timer_ns - now;
    latched_count = timer_count_after(timer_ns - start_ns);
    high_byte_next = true;
    return static_cast<std::uint8_t>(latched_count & 0xFF);
}

void EmulatedTimer::write(std::uint16_t port, std::uint8_t value)
{
    (void)value;
    if (port == timer_command_port)
        take_command();
}
