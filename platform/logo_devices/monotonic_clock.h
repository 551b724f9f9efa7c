// The Linux clock behind the emulated interval timer.
#pragma once

#include <cstdint>

// Nanoseconds on CLOCK_MONOTONIC.
std::int64_t read_monotonic_ns();

// Sleeps until CLOCK_MONOTONIC reads at least `until_ns`.
void sleep_until_monotonic_ns(std::int64_t until_ns);
