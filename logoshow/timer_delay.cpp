// ---- Delay on the interval timer, and the keyboard check ----
#include "logoshow/timer_delay.h"

#include "platform/emulated_pc/bios_keyboard.h"
#include "platform/emulated_pc/ports.h"

namespace {

constexpr std::uint16_t timer_data_port = 0x40;  // channel 0
constexpr std::uint16_t timer_command_port = 0x43;
constexpr std::uint8_t timer_command = 0xFF;

// The current count of channel 0: low byte first, then high byte.
std::uint16_t sample_timer()
{
    std::uint8_t low = read_port(timer_data_port);
    std::uint8_t high = read_port(timer_data_port);
    return static_cast<std::uint16_t>(high << 8 | low);
}

}  // namespace

void pit_delay(std::uint16_t count)
{
    write_port(timer_command_port, timer_command);
    if (count == 0)
        return;
    // The channel counts down and wraps from 0 to the top; the unsigned
    // difference covers the wrap. Each period starts at the sample that
    // ended the one before, so only the last sample's overshoot adds up.
    std::uint16_t period_start = sample_timer();
    for (std::uint16_t period = 0; period < count; ++period) {
        std::uint16_t now = sample_timer();
        while (static_cast<std::uint16_t>(period_start - now) < timer_counts_per_period)
            now = sample_timer();
        period_start = now;
    }
}

std::int16_t key_waiting()
{
    return bios_key_waiting() ? 1 : 0;
}
