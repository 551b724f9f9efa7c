// Channel 0 of the PC's programmable interval timer, free-running on a clock.
//
// The timer runs as the BIOS leaves it: input clock 1,193,182 Hz, mode 3
// with the full reload of 65536, so the count falls by two per input clock
// and wraps every 65536 counts (about 27.5 ms). Reading port 40h gives the
// low byte of a new count and then the high byte of that same count; writes
// to port 43h leave the count alone; other ports read as FFh.
//
// Polling costs no processor: each new count takes timer_read_ns of the
// timer's time, and once the timer is timer_max_lead_ns ahead of the clock
// the read pauses until the lead is back to a quarter to three quarters of
// that, where in that range spread by a fixed pseudo-random sequence. So the
// timer never falls behind the clock, and delays measured on it vary around
// their true length instead of all drifting the same way.
#pragma once

#include <cstdint>

#include "platform/emulated_pc/ports.h"

constexpr std::uint16_t timer_channel_0_port = 0x40;
constexpr std::uint16_t timer_command_port = 0x43;
constexpr std::int64_t timer_input_hertz = 1193182;
constexpr std::int64_t timer_read_ns = 5'000;
constexpr std::int64_t timer_max_lead_ns = 2'000'000;

// Nanoseconds on a clock that never goes back.
using ClockReader = std::int64_t (*)();
// Gives up the processor until the clock reads at least `until_ns`.
using ThreadPauseUntil = void (*)(std::int64_t until_ns);

// The count `elapsed_ns` nanoseconds after the count was 0.
std::uint16_t timer_count_after(std::int64_t elapsed_ns);

// Whole input clocks in `elapsed_ns`, and the first nanosecond at which
// `clocks` whole input clocks have passed.
std::int64_t timer_clocks_after(std::int64_t elapsed_ns);
std::int64_t timer_time_of_clocks(std::int64_t clocks);

class EmulatedTimer : public PortDevice {
public:
    // Starts with a count of 0 at the clock's current time. `before_pause`
    // (may be nullptr) runs before every pause: work the program would
    // otherwise leave undone while it waits.
    EmulatedTimer(ClockReader clock, ThreadPauseUntil pause_until, void (*before_pause)());

    std::uint8_t read(std::uint16_t port) final;
    void write(std::uint16_t port, std::uint8_t value) final;

    // How far the timer's time is ahead of the clock at the last count read.
    std::int64_t lead_ns() const { return lead; }

protected:
    // Moves the timer's time to that of a new sample, pausing if it is too
    // far ahead; `now` is the clock, and the clock after any pause is given.
    virtual std::int64_t take_time_of_sample(std::int64_t now);
    // A write to the command port.
    virtual void take_command() { }
    // Runs the hook and pauses until the clock reads `until_ns`; gives the
    // clock after it.
    std::int64_t pause_for(std::int64_t until_ns);

    ClockReader clock;
    std::int64_t start_ns;
    std::int64_t timer_ns;  // the timer's time, on the clock's scale

private:
    ThreadPauseUntil pause_until;
    void (*before_pause)();
    std::int64_t lead = 0;
    std::uint32_t spread = 0x2545F491;  // state of the pause-end sequence
    std::uint16_t latched_count = 0;
    bool high_byte_next = false;
};
