// The speaker's square wave: its frequency, its phase across calls and
// changes of frequency, silence.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <vector>

#include "platform/pc_sdl/square_wave.h"

namespace {

// ---- Measuring the wave -----------------------------------------------------------

constexpr int rate = 44100;

// Takes the wave by reference, so each call moves its phase on and the next call continues where
// this one stopped.
std::vector<std::int16_t> generate(SquareWave& wave, std::size_t count)
{
    std::vector<std::int16_t> samples(count);
    fill_square_wave(wave, samples.data(), count);
    return samples;
}

// Counts the neighbouring pairs of samples where one is above zero and the other is not. Zero
// falls on the not-positive side, so pure silence gives 0.
int sign_changes(const std::vector<std::int16_t>& samples)
{
    int changes = 0;
    for (std::size_t i = 1; i < samples.size(); ++i)
        changes += (samples[i] > 0) != (samples[i - 1] > 0);
    return changes;
}

// Lengths of the runs of equal sign.
std::vector<int> run_lengths(const std::vector<std::int16_t>& samples)
{
    // The first sample opens the first run, which is why the loop starts at index 1.
    std::vector<int> runs{1};
    for (std::size_t i = 1; i < samples.size(); ++i) {
        if ((samples[i] > 0) == (samples[i - 1] > 0))
            ++runs.back();
        else
            runs.push_back(1);
    }
    return runs;
}

// ---- Frequency, phase, silence ----------------------------------------------------

class Frequencies : public ::testing::TestWithParam<double> { };

TEST_P(Frequencies, OneSecondCrossesZeroTwicePerPeriod)
{
    // The wave makes exactly one second of sound, as many samples as the rate. A period has two
    // sign changes, so half their count is the frequency in hertz. The tolerance of 1.0 allows two
    // changes more or fewer, because the second need not hold a whole number of half-periods.
    SquareWave wave{rate, 4000, GetParam(), 0};
    std::vector<std::int16_t> samples = generate(wave, rate);
    EXPECT_NEAR(sign_changes(samples) / 2.0, GetParam(), 1.0);
    for (std::int16_t sample : samples)
        ASSERT_EQ(std::abs(sample), 4000);
}

INSTANTIATE_TEST_SUITE_P(SpeakerRange, Frequencies, ::testing::Values(100.0, 440.0, 1200.38, 1802.4, 3000.0, 8000.0));

TEST(SquareWave, CarriesItsPhaseFromCallToCall)
{
    SquareWave whole{rate, 4000, 1200.38, 0};
    std::vector<std::int16_t> expected = generate(whole, 5000);
    SquareWave pieces{rate, 4000, 1200.38, 0};
    std::vector<std::int16_t> joined;
    // The sizes add up to 5000, the length of the wave made in one call. They range from a single
    // sample to several periods, so the joins fall at different points of the wave.
    for (std::size_t size : {1u, 7u, 512u, 333u, 1024u, 3123u}) {
        std::vector<std::int16_t> piece = generate(pieces, size);
        joined.insert(joined.end(), piece.begin(), piece.end());
    }
    EXPECT_EQ(joined, expected);
}

// Switching in the middle of a half-period finishes that half at the new
// rate: no run is longer than a half-period of the lower tone.
TEST(SquareWave, KeepsItsPhaseAcrossAChangeOfFrequency)
{
    SquareWave wave{rate, 4000, 1200.38, 0};
    std::vector<std::int16_t> samples = generate(wave, 1000);
    // The phase is copied before the second call moves it on. The check below needs the switch to
    // fall away from phase 0, or a wave that restarted there would pass too. 1000 samples at
    // 1200.38 Hz are about 27.22 periods, so it falls inside one.
    double phase_at_switch = wave.phase;
    wave.hertz = 1802.4;
    std::vector<std::int16_t> after = generate(wave, 1000);
    EXPECT_GT(phase_at_switch, 0.05);
    samples.insert(samples.end(), after.begin(), after.end());
    std::vector<int> runs = run_lengths(samples);
    // The first and last runs are left out because the ends of the recording can cut them. A
    // half-period at 1200.38 Hz is 44100 / 2400.76, about 18.4 samples, so a whole run takes 18 or
    // 19.
    for (std::size_t i = 1; i + 1 < runs.size(); ++i)
        EXPECT_LE(runs[i], 19) << "run " << i;
}

TEST(SquareWave, SilenceIsZeroAndTheToneResumesAfterIt)
{
    SquareWave wave{rate, 4000, 0, 0};
    for (std::int16_t sample : generate(wave, 600))
        ASSERT_EQ(sample, 0);
    // The same wave object goes from 0 Hz to a tone, so silence must leave it in a state from
    // which it can sound again.
    wave.hertz = 1000;
    EXPECT_NEAR(sign_changes(generate(wave, rate)) / 2.0, 1000.0, 1.0);
}

// ---- The timer's frequencies -------------------------------------------------------

TEST(TimerFrequency, IsTheTimerClockOverAWholeDivisor)
{
    struct Case {
        unsigned hertz;
        double expected;
    };
    // The divisor is cut down to a whole number, not rounded: 1193182 / 1800 is 662.88 and gives
    // 662. For 3000000 Hz the quotient is below 1 and the divisor is held at 1, which yields the
    // clock itself. 0 Hz stays 0 instead of dividing by zero.
    const Case cases[] = {
        {1200, 1193182.0 / 994}, {1800, 1193182.0 / 662}, {100, 1193182.0 / 11931}, {19, 1193182.0 / 62799}, {0, 0},
        {3000000, 1193182.0},
    };
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(timer_frequency(c.hertz), c.expected) << c.hertz;
}

}  // namespace
