// The Linux clock behind the emulated interval timer.
#pragma once

#include <cstdint>

// Nanoseconds on CLOCK_MONOTONIC.
std::int64_t read_monotonic_ns();

// Sleeps for timer_poll_pause_us microseconds (plus the kernel's timer
// slack). Long enough that a loop polling the timer wakes the processor only
// a few thousand times a second, short enough that a delay ending on a poll
// overshoots by a fraction of a percent.
constexpr long timer_poll_pause_us = 150;
void pause_between_timer_polls();
