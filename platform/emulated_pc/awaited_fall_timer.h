// The interval timer of emulated_timer.h for a program whose delay waits a
// known number of periods (the delay's length), each until the count has
// fallen by a known amount (the awaited fall) since the sample that ended
// the period before.
//
// A write to the command port starts a delay. Its first sample is taken as
// on the free-running timer; every later one gives the count at the end of
// the period that the sample before it started (the first count at least
// the fall lower, or the clock's count if that is later), so each period
// lasts its fall to within one count. These counts come from the clock's
// time of the periods' ends, so they are answered at once, without waiting,
// all but the one that ends the delay's last period: that sample sleeps,
// once, until its period's end lies timer_wake_lead_ns ahead of the clock.
// So the program sleeps once per delay, to an absolute deadline, and delays
// of one length all end with the same lead: the clock sees each at its true
// length. A longer delay sleeps again at the end of every further length; a
// delay of any length starts within the free-running timer's lead, so delays
// of other lengths keep their pace over many too.
#pragma once

#include <cstdint>

#include "platform/emulated_pc/emulated_timer.h"

// How far ahead of the clock a delay's end lies when the timer wakes for it:
// more than a wake-up is usually late.
constexpr std::int64_t timer_wake_lead_ns = 1'000'000;

class AwaitedFallTimer final : public EmulatedTimer {
public:
    // As EmulatedTimer; an `awaited_fall` of 0 runs it free. A delay of 0
    // periods is taken as one of 1.
    AwaitedFallTimer(ClockReader clock, ThreadPauseUntil pause_until, void (*before_pause)(),
                     std::uint16_t awaited_fall, std::uint16_t periods_per_delay);

    // Periods of the awaited fall that the timer answers per wake-up.
    int periods_per_wake() const { return periods_per_pause; }
    // The furthest the timer's time runs ahead of the clock: the periods of
    // a delay but its last, from the free-running timer's largest lead.
    std::int64_t largest_lead_ns() const { return largest_lead; }

private:
    std::int64_t take_time_of_sample(std::int64_t now) override;
    void take_command() override { first_sample_next = true; }

    std::int64_t clocks_per_period;  // whole input clocks of the awaited fall, 0 for none
    int periods_per_pause;
    std::int64_t largest_lead;
    bool first_sample_next = true;  // the next sample starts a delay
    int periods_to_pause = 0;       // periods left before the sample that pauses
};
