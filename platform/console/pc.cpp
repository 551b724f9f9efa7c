// ---- Speaker, delay, clock and system facts, forwarded to the PC device ----------
#include "platform/console/pc.h"

#include <chrono>

namespace {
PcDevice* pc = nullptr;
PcWaitHook wait_hook = nullptr;
PcWatchHook watch_hook = nullptr;

// Waits out the delay in parts, watching the keyboard until the deadline.
void watch_until(std::int64_t deadline_us)
{
    constexpr std::int64_t us_per_ms = 1000;
    for (;;) {
        std::int64_t left_us = deadline_us - pc->monotonic_us();
        if (left_us <= 0)
            return;
        int wait_ms = static_cast<int>((left_us + us_per_ms - 1) / us_per_ms);
        if (watch_hook == nullptr || !watch_hook(wait_ms)) {
            pc->delay(static_cast<unsigned>(wait_ms));
            return;
        }
    }
}

}  // namespace

void use_pc_device(PcDevice* device)
{
    pc = device;
}

void set_pc_wait_hooks(PcWaitHook before_waiting, PcWatchHook watch)
{
    wait_hook = before_waiting;
    watch_hook = watch;
}

void stop_pc()
{
    PcDevice* device = pc;
    if (device == nullptr)
        return;
    pc = nullptr;
    device->close();
}

void sound(unsigned hertz)
{
    if (pc != nullptr)
        pc->sound(hertz);
}

void no_sound()
{
    if (pc != nullptr)
        pc->no_sound();
}

int settle_pc()
{
    return pc != nullptr ? pc->settle() : -1;
}

void delay(unsigned milliseconds)
{
    // The delay counts from its call, the screen drawn first included: a
    // slow terminal (a remote line, a busy machine) must not stretch a tone.
    std::int64_t deadline_us = pc != nullptr ? pc->monotonic_us() + static_cast<std::int64_t>(milliseconds) * 1000 : 0;
    if (wait_hook != nullptr)
        wait_hook();
    if (pc == nullptr)
        return;
    // A long wait in short delays (for a lock) releases the audio device too.
    pc->settle();
    if (watch_hook == nullptr) {
        pc->delay(milliseconds);
        return;
    }
    watch_until(deadline_us);
}

TimeOfDay get_time_of_day()
{
    return pc != nullptr ? pc->time_of_day() : TimeOfDay{};
}

int milliseconds_to_next_second()
{
    constexpr int without_a_clock_ms = 1000;
    return pc != nullptr ? pc->milliseconds_to_next_second() : without_a_clock_ms;
}

std::int64_t monotonic_milliseconds()
{
    constexpr std::int64_t us_per_ms = 1000;
    if (pc != nullptr)
        return pc->monotonic_us() / us_per_ms;
    auto since_boot = std::chrono::steady_clock::now().time_since_epoch();
    return std::chrono::duration_cast<std::chrono::milliseconds>(since_boot).count();
}

DosVersion get_dos_version()
{
    return pc != nullptr ? pc->dos_version() : DosVersion{};
}

std::int64_t get_disk_size()
{
    return pc != nullptr ? pc->disk_size() : -1;
}

std::int64_t get_disk_free()
{
    return pc != nullptr ? pc->disk_free() : -1;
}

int get_processor_class()
{
    return pc != nullptr ? pc->processor_class() : 2;
}

int get_coprocessor_class()
{
    return pc != nullptr ? pc->coprocessor_class() : 0;
}
