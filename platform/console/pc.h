// PC speaker, delay, clock and system facts for the address book, forwarded
// to the installed PC device.
#pragma once

#include <cstdint>

#include "platform/console_interfaces/pc_device.h"

void use_pc_device(PcDevice* device);

// Work to do before every delay, such as showing what was written so far,
// and the wait itself: `watch` waits at most the milliseconds given while it
// watches the keyboard, and returns false when it cannot (the delay then
// sleeps). nullptr for none.
using PcWaitHook = void (*)();
using PcWatchHook = bool (*)(int wait_ms);
void set_pc_wait_hooks(PcWaitHook before_waiting, PcWatchHook watch);

void sound(unsigned hertz);
void no_sound();
// Lets the speaker release its audio device once it has been silent for a
// while; gives the milliseconds until it wants to be asked again, -1 for no
// need.
int settle_pc();
void delay(unsigned milliseconds);
TimeOfDay get_time_of_day();
// Milliseconds until the time of day shows its next second (1-1000).
int milliseconds_to_next_second();
// Milliseconds on a clock that never goes back, for timing a wait.
std::int64_t monotonic_milliseconds();
DosVersion get_dos_version();
std::int64_t get_disk_size();
std::int64_t get_disk_free();
int get_processor_class();
int get_coprocessor_class();

// Silences the speaker and closes the device (safe to call more than once).
void stop_pc();
