// The logo program's delay, measured on the PC's interval timer so that its
// length does not depend on the processor's speed, and its keyboard check.
#pragma once

#include <cstdint>

// Timer counts in one period of the delay: about 1.5 ms with the timer as
// the BIOS runs it (2,386,364 counts a second).
constexpr std::uint16_t timer_counts_per_period = 3579;

// Returns after `count` periods of timer_counts_per_period counts each.
void pit_delay(std::uint16_t count);

// 1 while a keystroke waits in the keyboard buffer, else 0; the keystroke
// stays there.
std::int16_t key_waiting();
