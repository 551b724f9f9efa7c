// Channel 0 of the PC's programmable interval timer, emulated on a clock.
//
// The timer runs as the BIOS leaves it: input clock 1,193,182 Hz, mode 3
// with the full reload of 65536, so the count falls by two per input clock
// and wraps every 65536 counts (32768 input clocks, about 27.5 ms). Reading
// port 40h gives the low byte of the current count and then, on the next
// read, the high byte of that same count. Writes to port 43h (the command
// port) are accepted and change nothing; other ports read as FFh.
//
// Reading a new count first pauses the thread briefly, so that a loop that
// polls the timer leaves the processor idle.
#pragma once

#include <cstdint>

#include "platform/ports.h"

constexpr std::uint16_t timer_channel_0_port = 0x40;
constexpr std::uint16_t timer_command_port = 0x43;
constexpr std::int64_t timer_input_hertz = 1193182;

// Nanoseconds on a clock that never goes back.
using ClockReader = std::int64_t (*)();
// Gives up the processor for a short while.
using ThreadPause = void (*)();

// The count `elapsed_ns` nanoseconds after the count was 0.
std::uint16_t timer_count_after(std::int64_t elapsed_ns);

class EmulatedTimer final : public PortDevice {
public:
    // Starts with a count of 0 at the clock's current time. `before_pause`
    // (may be nullptr) runs before every pause: work the program would
    // otherwise leave undone while it waits.
    EmulatedTimer(ClockReader clock, ThreadPause pause, void (*before_pause)());

    std::uint8_t read(std::uint16_t port) override;
    void write(std::uint16_t port, std::uint8_t value) override;

private:
    ClockReader clock;
    ThreadPause pause;
    void (*before_pause)();
    std::int64_t start_ns;
    std::uint16_t latched_count = 0;
    bool high_byte_next = false;
};
