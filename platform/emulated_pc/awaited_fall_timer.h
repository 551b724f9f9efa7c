// The interval timer of emulated_timer.h for a program whose delay waits,
// sample after sample, until the count has fallen by a known amount (the
// awaited fall) since the sample that ended its last period.
//
// A write to the command port starts a delay. Its first sample is taken as
// on the free-running timer; every later one gives the count at the end of
// the period that the sample before it started (the first count at least
// the fall lower, or the clock's count if that is later), so each period
// lasts its fall to within one count. Only the first sample of every
// periods_per_wake() pauses, until its period's end lies timer_wake_lead_ns
// ahead of the clock; the ones after it answer at once. So one wake-up
// answers several periods, and delays of one length all end with the same
// lead: the clock sees each at its true length.
#pragma once

#include <cstdint>

#include "platform/emulated_pc/emulated_timer.h"

// How far ahead of the clock a period's end lies when the timer wakes for
// it (more than a wake-up is usually late), and the largest lead, which
// sets how many periods one wake-up answers: a wake-up costs far more
// processor time than answering a read.
constexpr std::int64_t timer_wake_lead_ns = 1'000'000;
constexpr std::int64_t timer_wait_lead_ns = 12'000'000;

class AwaitedFallTimer final : public EmulatedTimer {
public:
    // As EmulatedTimer; an `awaited_fall` of 0 runs it free.
    AwaitedFallTimer(ClockReader clock, ThreadPauseUntil pause_until, void (*before_pause)(),
                     std::uint16_t awaited_fall);

    // Periods of the awaited fall that the timer answers per wake-up.
    int periods_per_wake() const { return periods_per_pause; }

private:
    std::int64_t take_time_of_sample(std::int64_t now) override;
    void take_command() override { samples_in_delay = 0; }

    std::int64_t clocks_per_period;  // whole input clocks of the awaited fall, 0 for none
    int periods_per_pause = 1;
    int samples_in_delay = 0;  // samples taken since the command
};
