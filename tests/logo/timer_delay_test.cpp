// pit_delay against a scripted timer port, key_waiting against a scripted
// keyboard.
#include <gtest/gtest.h>

#include "logoshow/timer_delay.h"
#include "tests/logo/logo_doubles.h"
#include "tests/support/case_name.h"

namespace {

// ---- pit_delay ----

struct DelayCase {
    const char* name;
    std::uint16_t count;
    std::uint16_t first_count;
    std::uint16_t step;    // the scripted count falls by this per sample
    int expected_samples;  // first sample included

    friend void PrintTo(const DelayCase& c, std::ostream* out) { *out << c.name; }
};

class PitDelayTest : public ::testing::TestWithParam<DelayCase> {
protected:
    void TearDown() override { use_port_device(nullptr); }
    CallLog log;
};

TEST(PitDelay, CountZeroWritesTheCommandAndReadsNothing)
{
    CallLog log;
    ScriptedPort port(log, 1000, {1});
    use_port_device(&port);
    pit_delay(0);
    use_port_device(nullptr);
    ASSERT_EQ(port.writes.size(), 1u);
    EXPECT_EQ(port.writes[0], (std::pair<std::uint16_t, std::uint8_t>{0x43, 0xFF}));
    EXPECT_EQ(port.reads, 0);
}

// Each period ends at the first sample at least 3579 counts after the sample
// that ended the period before, so with a steady step a period takes
// ceil(3579 / step) samples and only the last sample overshoots.
TEST_P(PitDelayTest, EndsOnTheFirstSampleThatCompletesTheLastPeriod)
{
    const DelayCase& c = GetParam();
    ScriptedPort port(log, c.first_count, {c.step});
    use_port_device(&port);
    pit_delay(c.count);

    EXPECT_EQ(port.samples, c.expected_samples);
    EXPECT_EQ(port.reads, 2 * c.expected_samples) << "each sample is a low and a high byte";
    EXPECT_GE(static_cast<long>(c.step) * (port.samples - 1), static_cast<long>(c.count) * 3579);
    ASSERT_EQ(port.writes.size(), 1u) << "nothing but the command byte is written";
    EXPECT_EQ(port.writes[0], (std::pair<std::uint16_t, std::uint8_t>{0x43, 0xFF}));
    EXPECT_EQ(log.front().values[2], 0) << "the command comes before the first read";
}

INSTANTIATE_TEST_SUITE_P(Steps, PitDelayTest,
                         ::testing::Values(DelayCase{"one_count_per_sample", 1, 40000, 1, 1 + 3579},
                                           DelayCase{"logo_step_with_coarse_samples", 25, 50000, 100, 1 + 25 * 36},
                                           DelayCase{"wrapping_many_times", 25, 1000, 700, 1 + 25 * 6},
                                           DelayCase{"step_equal_to_a_period", 3, 3579, 3579, 1 + 3},
                                           DelayCase{"step_dividing_a_period", 4, 5, 1193, 1 + 4 * 3},
                                           DelayCase{"step_just_short_of_a_period", 2, 30000, 3578, 1 + 2 * 2},
                                           DelayCase{"wrap_from_zero_to_the_top", 2, 0, 2, 1 + 2 * 1790},
                                           DelayCase{"period_across_the_wrap", 1, 100, 3579, 1 + 1},
                                           DelayCase{"short_period_across_the_wrap", 1, 100, 3578, 1 + 2},
                                           DelayCase{"full_16_bit_count", 2, 65535, 30000, 1 + 2 * 1}),
                         CaseName());

// With uneven steps the overshoot of one period is not given back: the next
// period is measured from the sample that ended the one before.
TEST(PitDelay, ChainsPeriodsFromTheEndingSample)
{
    CallLog log;
    // Samples at 0, 3000, 6000 (period 1 ends, 2421 counts over), 6100,
    // 9000, 9678 (period 2 ends, 3678 after 6000). Measuring from the ideal
    // period boundaries would end at 9000, an extra sample after 6000 later
    // than 9678.
    ScriptedPort port(log, 20000, {3000, 3000, 100, 2900, 678, 1});
    use_port_device(&port);
    pit_delay(2);
    use_port_device(nullptr);
    EXPECT_EQ(port.samples, 6);
    EXPECT_EQ(static_cast<std::uint16_t>(20000 - port.current), 9678);
}

// ---- key_waiting ----

TEST(KeyWaiting, AnswersOneOrZeroOnEveryCallAndLeavesTheKey)
{
    CallLog log;
    ScriptedKeyboard keyboard(log);
    keyboard.answers = {false, true, true};
    use_keyboard_device(&keyboard);
    std::vector<std::int16_t> results;
    for (int i = 0; i < 3; ++i)
        results.push_back(key_waiting());
    use_keyboard_device(nullptr);
    EXPECT_EQ(results, (std::vector<std::int16_t>{0, 1, 1}));
    EXPECT_EQ(calls_named(log, "key_waiting").size(), 3u) << "every call asks the keyboard again";
    EXPECT_EQ(key_waiting(), 0) << "without a keyboard no key waits";
}

}  // namespace
