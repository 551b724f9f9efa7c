// Channel 0 of the PC's programmable interval timer, emulated on a clock.
//
// The timer runs as the BIOS leaves it: input clock 1,193,182 Hz, mode 3
// with the full reload of 65536, so the count falls by two per input clock
// and wraps every 65536 counts (32768 input clocks, about 27.5 ms). Reading
// port 40h gives the low byte of the current count and then, on the next
// read, the high byte of that same count. Writes to port 43h (the command
// port) are accepted and leave the count alone; other ports read as FFh.
//
// Polling without using the processor: every read of a new count takes
// timer_read_ns of the timer's time, as a bus cycle takes time on the PC.
// A loop that polls faster than that runs the timer ahead of the clock; once
// it is timer_max_lead_ns ahead, the read pauses the thread until the clock
// is back to a lead of a quarter to three quarters of that. So a polling
// loop sleeps in chunks of about half the lead, the count moves on in small
// steps (a delay measured on it overshoots by at most one step per period),
// it never falls behind the clock and runs ahead of it by at most
// timer_max_lead_ns. Where in that range a pause ends is spread evenly by a
// fixed pseudo-random sequence: so how far ahead the timer is when a delay
// ends does not repeat from one delay to the next, and successive delays
// vary around their true length by no more than the lead instead of all
// drifting the same way.
//
// Waiting for a known fall: a program whose delay waits, sample after
// sample, until the count has fallen by a known amount since the sample
// that ended the last period (the delay's period) can tell the timer that
// fall. The timer then answers as the delay's periods end and sleeps once
// for several periods. A write to the command port starts a delay: its
// first sample is taken as above and starts period 1; every later sample
// gives the count at the end of the period the sample before it started,
// the first count at least the fall below that sample's (or the clock's
// count if that is later), so each period lasts its fall to within one
// count (the count moves two at a time). The sample that ends period 1,
// 1 + n, 1 + 2n, ... of the delay first pauses until the end of its period
// lies timer_wake_lead_ns ahead of the clock; the n - 1 samples after it
// answer at once, their periods' ends at most timer_wait_lead_ns ahead. As
// that pattern starts anew with each delay, delays of one length all end
// with the same lead: the clock sees each of them at its true length, and
// work between them shorter than that lead costs no time.
#pragma once

#include <cstdint>

#include "platform/logo_pc/ports.h"

constexpr std::uint16_t timer_channel_0_port = 0x40;
constexpr std::uint16_t timer_command_port = 0x43;
constexpr std::int64_t timer_input_hertz = 1193182;
constexpr std::int64_t timer_read_ns = 5'000;
constexpr std::int64_t timer_max_lead_ns = 2'000'000;
// While waiting for a known fall: how far ahead the end of a period lies
// when the timer wakes for it (more than a wake-up is usually late), and the
// largest lead, which lets one wake answer eight of the logo's 1.5 ms
// periods: a wake-up costs far more processor time than answering a read.
constexpr std::int64_t timer_wake_lead_ns = 1'000'000;
constexpr std::int64_t timer_wait_lead_ns = 12'000'000;

// Nanoseconds on a clock that never goes back.
using ClockReader = std::int64_t (*)();
// Gives up the processor until the clock reads at least `until_ns`.
using ThreadPauseUntil = void (*)(std::int64_t until_ns);

// The count `elapsed_ns` nanoseconds after the count was 0.
std::uint16_t timer_count_after(std::int64_t elapsed_ns);

class EmulatedTimer final : public PortDevice {
public:
    // Starts with a count of 0 at the clock's current time. `before_pause`
    // (may be nullptr) runs before every pause: work the program would
    // otherwise leave undone while it waits. `awaited_fall` is the fall of
    // the count the program's delay waits for, 0 when none is known.
    EmulatedTimer(ClockReader clock, ThreadPauseUntil pause_until, void (*before_pause)(),
                  std::uint16_t awaited_fall = 0);

    std::uint8_t read(std::uint16_t port) override;
    void write(std::uint16_t port, std::uint8_t value) override;

    // How far the timer's time is ahead of the clock at the last count read.
    std::int64_t lead_ns() const { return lead; }

    // Periods of the awaited fall that the timer answers per wake.
    int periods_per_wake() const { return periods_per_pause; }

private:
    // Moves the timer's time to that of a new sample; `now` is the clock.
    std::int64_t take_time_of_read(std::int64_t now);
    std::int64_t take_time_of_period_end(std::int64_t now);
    // Runs the hook and pauses until the clock reads `until_ns`; gives the
    // clock after it.
    std::int64_t pause_for(std::int64_t until_ns);

    ClockReader clock;
    ThreadPauseUntil pause_until;
    void (*before_pause)();
    std::int64_t start_ns;
    std::int64_t timer_ns;  // the timer's time, on the clock's scale
    std::int64_t lead = 0;
    std::uint32_t spread = 0x2545F491;  // state of the pause-end sequence
    std::uint16_t latched_count = 0;
    bool high_byte_next = false;
    std::int64_t clocks_per_period;  // whole input clocks of the awaited fall, 0 for none
    int periods_per_pause = 1;
    int samples_in_delay = 0;        // samples taken since the command
};
