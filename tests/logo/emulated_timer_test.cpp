// The emulated interval timer on a virtual clock, and pit_delay running on it.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <vector>

#include "logoshow/timer_delay.h"
#include "platform/emulated_pc/awaited_fall_timer.h"
#include "tests/support/case_name.h"

namespace {

// ---- A virtual clock: it moves only when a test or a pause moves it ----

std::int64_t virtual_ns = 0;
std::int64_t pause_slack_ns = 0;  // how late a pause wakes up
std::vector<char> waits;          // 'h' for the hook, 'p' for a pause, in order

std::int64_t read_virtual_clock()
{
    return virtual_ns;
}

void pause_virtual_clock(std::int64_t until_ns)
{
    waits.push_back('p');
    virtual_ns = std::max(virtual_ns, until_ns + pause_slack_ns);
}

void note_hook()
{
    waits.push_back('h');
}

constexpr std::int64_t ms = 1'000'000;

// The count after a whole number of input clocks: 65536 minus two per
// clock, modulo 65536.
std::uint16_t expected_count(std::uint64_t clocks)
{
    return static_cast<std::uint16_t>((65536 - (2 * clocks) % 65536) % 65536);
}

class EmulatedTimerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        virtual_ns = 5'000 * ms;  // the timer starts whenever the program does
        pause_slack_ns = 0;
        waits.clear();
    }
    void TearDown() override { use_port_device(nullptr); }

    static std::uint16_t sample(EmulatedTimer& timer)
    {
        std::uint8_t low = timer.read(0x40);
        std::uint8_t high = timer.read(0x40);
        return static_cast<std::uint16_t>(high << 8 | low);
    }
};

// ---- The count ----

struct CountCase {
    const char* name;
    std::int64_t elapsed_ns;
    std::uint64_t whole_clocks;

    friend void PrintTo(const CountCase& c, std::ostream* out) { *out << c.name; }
};

class TimerCountTest : public ::testing::TestWithParam<CountCase> { };

TEST_P(TimerCountTest, FallsByTwoPerInputClockAndWraps)
{
    EXPECT_EQ(timer_count_after(GetParam().elapsed_ns), expected_count(GetParam().whole_clocks));
}

// One input clock is 838.096... ns; 32768 of them, one wrap, 27,462,700.58 ns.
INSTANTIATE_TEST_SUITE_P(Times, TimerCountTest,
                         ::testing::Values(CountCase{"start", 0, 0}, CountCase{"just_before_one_clock", 838, 0},
                                           CountCase{"one_clock", 839, 1}, CountCase{"half_a_wrap", 13'732'000, 16384},
                                           CountCase{"just_before_the_wrap", 27'462'700, 32767},
                                           CountCase{"the_wrap", 27'462'701, 32768},
                                           CountCase{"one_second", 1'000'000'000, 1193182},
                                           CountCase{"ten_hours", 36'000'000'000'000, 36000ull * 1193182},
                                           CountCase{"a_year", 31'536'000'000'000'000, 31536000ull * 1193182}),
                         CaseName());

// ---- Reading the ports ----

TEST_F(EmulatedTimerTest, HighByteBelongsToTheCountOfTheLowByte)
{
    EmulatedTimer timer(read_virtual_clock, pause_virtual_clock, nullptr);
    virtual_ns += 1 * ms;  // 1193 clocks
    std::uint8_t low = timer.read(0x40);
    virtual_ns += 100 * ms;  // the count moves on a lot before the high byte
    std::uint8_t high = timer.read(0x40);
    EXPECT_EQ(static_cast<std::uint16_t>(high << 8 | low), expected_count(1193));
}

TEST_F(EmulatedTimerTest, CommandWritesChangeNothingAndOtherPortsFloat)
{
    EmulatedTimer timer(read_virtual_clock, pause_virtual_clock, nullptr);
    virtual_ns += 2 * ms;  // 2386 clocks
    timer.write(0x43, 0xFF);
    timer.write(0x43, 0x00);
    EXPECT_EQ(timer.read(0x41), 0xFF);
    EXPECT_EQ(timer.read(0x61), 0xFF);
    EXPECT_EQ(sample(timer), expected_count(2386));
}

TEST_F(EmulatedTimerTest, FollowsTheClockWhenReadsAreFarApart)
{
    EmulatedTimer timer(read_virtual_clock, pause_virtual_clock, nullptr);
    std::vector<std::uint16_t> counts;
    for (std::int64_t step : {1 * ms, 2 * ms, 47 * ms}) {
        virtual_ns += step;
        counts.push_back(sample(timer));
    }
    // 1, 3 and 50 ms: 1193.2, 3579.5 and 59659.1 clocks.
    EXPECT_EQ(counts, (std::vector<std::uint16_t>{expected_count(1193), expected_count(3579), expected_count(59659)}));
    EXPECT_TRUE(waits.empty());
}

TEST_F(EmulatedTimerTest, EachReadOfANewCountTakesTheReadTime)
{
    EmulatedTimer timer(read_virtual_clock, pause_virtual_clock, nullptr);
    for (int reads = 1; reads <= 5; ++reads) {
        auto clocks = static_cast<std::uint64_t>(reads * timer_read_ns * timer_input_hertz / 1'000'000'000);
        EXPECT_EQ(sample(timer), expected_count(clocks)) << "after " << reads << " reads";
    }
    EXPECT_TRUE(waits.empty()) << "a short burst of reads does not pause";
}

// A loop that polls without the clock moving by itself: the timer runs
// ahead, and the reads pause the thread in chunks of a quarter to three
// quarters of the lead.
TEST_F(EmulatedTimerTest, PollingPausesInChunksAndNeverLagsNorRunsFarAhead)
{
    pause_slack_ns = 60'000;
    EmulatedTimer timer(read_virtual_clock, pause_virtual_clock, note_hook);
    const std::int64_t start = virtual_ns;
    const int samples = 20'000;
    for (int i = 0; i < samples; ++i) {
        sample(timer);
        ASSERT_GE(timer.lead_ns(), 0) << "at sample " << i;
        ASSERT_LE(timer.lead_ns(), timer_max_lead_ns) << "at sample " << i;
    }
    const std::int64_t polled_ns = samples * timer_read_ns;
    EXPECT_GE(virtual_ns - start, polled_ns - timer_max_lead_ns);
    auto pauses = static_cast<std::int64_t>(std::count(waits.begin(), waits.end(), 'p'));
    EXPECT_LE(pauses, polled_ns / (timer_max_lead_ns / 4) + 1);
    EXPECT_GE(pauses, polled_ns / timer_max_lead_ns - 1);
    for (std::size_t i = 0; i + 1 < waits.size(); i += 2)
        ASSERT_EQ(std::string(&waits[i], 2), "hp") << "the hook runs before every pause";
}

TEST_F(EmulatedTimerTest, NeverFallsBehindAfterAPauseThatWokeLate)
{
    pause_slack_ns = 3 * timer_max_lead_ns;
    EmulatedTimer timer(read_virtual_clock, pause_virtual_clock, nullptr);
    const std::int64_t start = virtual_ns;
    std::uint16_t count = 0;
    while (waits.empty())
        count = sample(timer);
    EXPECT_EQ(timer.lead_ns(), 0);
    auto clocks = static_cast<std::uint64_t>((virtual_ns - start) * timer_input_hertz / 1'000'000'000);
    EXPECT_EQ(count, expected_count(clocks)) << "the count read after the pause is the clock's";
}

TEST_F(EmulatedTimerTest, NeverFallsBehindAfterWorkLongerThanTheLead)
{
    EmulatedTimer timer(read_virtual_clock, pause_virtual_clock, nullptr);
    for (int i = 0; i < 300; ++i)
        sample(timer);  // runs ahead
    virtual_ns += 10 * ms;
    sample(timer);
    EXPECT_EQ(timer.lead_ns(), 0);
}

// ---- pit_delay on the emulated timer ----

constexpr std::uint16_t logo_fall = 3579;
// A period of the logo's fall: 1790 whole input clocks, the count moving two
// at a time.
constexpr std::int64_t awaited_period_ns = (1790 * 1'000'000'000ll + 1193182 - 1) / 1193182;

struct LongRunCase {
    const char* name;
    std::int64_t slack_ns;  // how late each pause wakes up
    std::int64_t work_ns;   // the program's work between two delays
    std::uint16_t awaited_fall;

    friend void PrintTo(const LongRunCase& c, std::ostream* out) { *out << c.name; }
};

class DelayOnTimerTest : public EmulatedTimerTest, public ::testing::WithParamInterface<LongRunCase> {
protected:
    // The furthest the timer is ahead of the clock when a delay has ended.
    std::int64_t largest_lead() const { return GetParam().awaited_fall != 0 ? timer_wake_lead_ns : timer_max_lead_ns; }
};

// Forty logo steps: each delay is 25 periods of 3579 counts (37.494 ms),
// each period overshooting by at most one read (or, for the known fall, by
// one count); work shorter than the lead is absorbed by it. However late the
// pauses wake, the clock time of the forty steps stays within the lead of
// that.
TEST_P(DelayOnTimerTest, KeepsItsLengthOverManyCalls)
{
    pause_slack_ns = GetParam().slack_ns;
    AwaitedFallTimer timer(read_virtual_clock, pause_virtual_clock, nullptr, GetParam().awaited_fall, 25);
    use_port_device(&timer);
    const int steps = 40;
    const std::int64_t start = virtual_ns;
    for (int i = 0; i < steps; ++i) {
        pit_delay(25);
        virtual_ns += GetParam().work_ns;
    }
    const std::int64_t elapsed = virtual_ns - start;
    const std::int64_t period_ns = 3579 * 1'000'000'000ll / 2'386'364;
    const std::int64_t shortest = steps * 25 * period_ns;
    const std::int64_t longest = steps * 25 * (period_ns + timer_read_ns + 839);
    EXPECT_GE(elapsed, shortest - largest_lead());
    EXPECT_LE(elapsed, longest + largest_lead());
}

INSTANTIATE_TEST_SUITE_P(Pauses, DelayOnTimerTest,
                         ::testing::Values(LongRunCase{"punctual_pauses", 0, 0, 0},
                                           LongRunCase{"late_pauses", 60'000, 0, 0},
                                           LongRunCase{"very_late_pauses", 900'000, 0, 0},
                                           LongRunCase{"work_between_delays", 60'000, 800'000, 0},
                                           LongRunCase{"known_fall_punctual_pauses", 0, 0, logo_fall},
                                           LongRunCase{"known_fall_late_pauses", 60'000, 0, logo_fall},
                                           LongRunCase{"known_fall_very_late_pauses", 900'000, 0, logo_fall},
                                           LongRunCase{"known_fall_work_between_delays", 60'000, 800'000, logo_fall}),
                         CaseName());

// Where the timer stands against the clock when a delay ends must not drift
// the same way from one delay to the next: the typical delay, as the clock
// sees it, stays at its true length.
TEST_P(DelayOnTimerTest, TypicalDelayOnTheClockKeepsItsLength)
{
    pause_slack_ns = GetParam().slack_ns;
    AwaitedFallTimer timer(read_virtual_clock, pause_virtual_clock, nullptr, GetParam().awaited_fall, 25);
    use_port_device(&timer);
    std::vector<std::int64_t> lengths;
    for (int i = 0; i < 201; ++i) {
        std::int64_t start = virtual_ns;
        pit_delay(25);
        lengths.push_back(virtual_ns - start);
        virtual_ns += GetParam().work_ns;
    }
    std::sort(lengths.begin(), lengths.end());
    const std::int64_t delay_ns = 25 * 3579 * 1'000'000'000ll / 2'386'364;
    // Within half a percent, however late the pauses wake.
    EXPECT_NEAR(static_cast<double>(lengths[lengths.size() / 2]), static_cast<double>(delay_ns - GetParam().work_ns),
                delay_ns / 200.0);
}

// ---- Waiting for a known fall ----

// Forwards to the timer and checks every sample the delay takes: the count
// falls by the awaited fall to within one count from the sample before (the
// first of each delay aside), and the timer is never behind the clock nor
// further ahead than the largest lead.
class CheckedTimerPort final : public PortDevice {
public:
    explicit CheckedTimerPort(EmulatedTimer& timer)
        : timer_(timer)
    {
    }
    std::uint8_t read(std::uint16_t port) override
    {
        std::uint8_t value = timer_.read(port);
        if (low_byte_next_) {
            lowest_lead = std::min(lowest_lead, timer_.lead_ns());
            highest_lead = std::max(highest_lead, timer_.lead_ns());
            low_ = value;
        } else {
            auto count = static_cast<std::uint16_t>(value << 8 | low_);
            if (samples_in_delay_ > 0)
                falls.push_back(static_cast<std::uint16_t>(last_count_ - count));
            last_count_ = count;
            ++samples_in_delay_;
        }
        low_byte_next_ = !low_byte_next_;
        return value;
    }
    void write(std::uint16_t port, std::uint8_t value) override
    {
        samples_in_delay_ = 0;
        timer_.write(port, value);
    }

    std::vector<std::uint16_t> falls;
    std::int64_t lowest_lead = INT64_MAX;
    std::int64_t highest_lead = INT64_MIN;

private:
    EmulatedTimer& timer_;
    bool low_byte_next_ = true;
    std::uint8_t low_ = 0;
    std::uint16_t last_count_ = 0;
    int samples_in_delay_ = 0;
};

// A logo step: a delay of 25 periods, then work.
struct KnownFallCase {
    const char* name;
    std::int64_t slack_ns;
    std::int64_t work_ns;
    std::uint16_t period_fall;  // what the delay sees per period when the pauses are in time

    friend void PrintTo(const KnownFallCase& c, std::ostream* out) { *out << c.name; }
};

class KnownFallTest : public EmulatedTimerTest, public ::testing::WithParamInterface<KnownFallCase> { };

TEST_P(KnownFallTest, WakesOncePerDelayAndEveryCountFollowsTheClock)
{
    const KnownFallCase& c = GetParam();
    pause_slack_ns = c.slack_ns;
    AwaitedFallTimer timer(read_virtual_clock, pause_virtual_clock, note_hook, logo_fall, 25);
    CheckedTimerPort port(timer);
    use_port_device(&port);
    ASSERT_EQ(timer.periods_per_wake(), 25);
    const int steps = 30;
    std::vector<std::int64_t> ends;
    for (int i = 0; i < steps; ++i) {
        pit_delay(25);
        ends.push_back(virtual_ns);
        virtual_ns += c.work_ns;
    }
    auto pauses = std::count(waits.begin(), waits.end(), 'p');
    EXPECT_EQ(pauses, steps) << "only period 25 of each delay wakes the thread";
    for (std::size_t i = 0; i + 1 < waits.size(); i += 2)
        ASSERT_EQ(std::string(&waits[i], 2), "hp") << "the hook runs before every pause";
    EXPECT_GE(port.lowest_lead, 0) << "a count fell behind the clock";
    EXPECT_LE(port.highest_lead, timer.largest_lead_ns());
    ASSERT_EQ(port.falls.size(), steps * 25u);
    for (std::size_t i = 0; i < port.falls.size(); ++i) {
        ASSERT_GE(port.falls[i], 3579) << "period " << i;
        if (c.period_fall != 0) {
            ASSERT_EQ(port.falls[i], c.period_fall) << "period " << i;
        }
    }
    // After the first, each step takes its 25 periods on the clock and at
    // most the read that starts them (to within a clock or two of rounding),
    // and a wake later than its lead adds what it is later.
    const std::int64_t late = std::max<std::int64_t>(0, c.slack_ns - timer_wake_lead_ns);
    for (std::size_t i = 1; i < ends.size(); ++i) {
        std::int64_t extra = ends[i] - ends[i - 1] - (25 * awaited_period_ns + late);
        EXPECT_GE(extra, -2000) << "step " << i;
        EXPECT_LE(extra, timer_read_ns + 2000) << "step " << i;
    }
}

INSTANTIATE_TEST_SUITE_P(Steps, KnownFallTest,
                         ::testing::Values(KnownFallCase{"punctual_pauses", 0, 0, 3580},
                                           KnownFallCase{"late_pauses", 60'000, 0, 3580},
                                           KnownFallCase{"work_absorbed_by_the_lead", 60'000, 700'000, 3580},
                                           KnownFallCase{"pauses_later_than_the_lead", 1'500'000, 0, 0}),
                         CaseName());

// Work longer than the lead in the middle of a delay: the next count is the
// clock's, not the period's end in the past.
TEST_F(EmulatedTimerTest, KnownFallNeverFallsBehindAfterLongWork)
{
    AwaitedFallTimer timer(read_virtual_clock, pause_virtual_clock, nullptr, logo_fall, 25);
    const std::int64_t start = virtual_ns;
    timer.write(0x43, 0xFF);
    sample(timer);
    sample(timer);  // the end of period 1
    virtual_ns += 20 * ms;
    std::uint16_t count = sample(timer);
    EXPECT_EQ(timer.lead_ns(), 0);
    auto clocks = static_cast<std::uint64_t>((virtual_ns - start) * timer_input_hertz / 1'000'000'000);
    EXPECT_EQ(count, expected_count(clocks));
}

// Without a command first, the first sample is taken by its read time only.
TEST_F(EmulatedTimerTest, KnownFallFirstSampleIsTheClocks)
{
    AwaitedFallTimer timer(read_virtual_clock, pause_virtual_clock, nullptr, logo_fall, 25);
    virtual_ns += 3 * ms;
    EXPECT_EQ(sample(timer), expected_count(3579));
    EXPECT_EQ(sample(timer), expected_count(3579 + 1790)) << "the next sample ends the period it started";
    EXPECT_TRUE(waits.empty()) << "a period that ends no delay is answered at once";
}

// A delay of another length than the timer was told: a longer one pauses at
// the end of every told length, a shorter one once the timer has run a told
// length ahead. Over many of them the clock keeps their length, and no count
// falls behind the clock or runs further ahead than the largest lead.
class OtherLengthTest : public EmulatedTimerTest, public ::testing::WithParamInterface<std::uint16_t> { };

TEST_P(OtherLengthTest, KeepsThePaceOverManyDelays)
{
    AwaitedFallTimer timer(read_virtual_clock, pause_virtual_clock, note_hook, logo_fall, 25);
    CheckedTimerPort port(timer);
    use_port_device(&port);
    const int delays = 40;
    const std::int64_t start = virtual_ns;
    for (int i = 0; i < delays; ++i)
        pit_delay(GetParam());
    const std::int64_t periods_ns = delays * GetParam() * awaited_period_ns;
    EXPECT_GE(virtual_ns - start, periods_ns - timer.largest_lead_ns());
    EXPECT_LE(virtual_ns - start, periods_ns + delays * timer_read_ns);
    EXPECT_GE(port.lowest_lead, 0) << "a count fell behind the clock";
    EXPECT_LE(port.highest_lead, timer.largest_lead_ns());
}

INSTANTIATE_TEST_SUITE_P(Periods, OtherLengthTest, ::testing::Values(1, 10, 24, 26, 60));

// A delay of two lengths wakes at the end of each, and so ends as close to
// the clock as one of one length.
TEST_F(EmulatedTimerTest, DelayOfTwoLengthsWakesAtTheEndOfEach)
{
    AwaitedFallTimer timer(read_virtual_clock, pause_virtual_clock, note_hook, logo_fall, 25);
    use_port_device(&timer);
    const int delays = 20;
    std::vector<std::int64_t> ends;
    for (int i = 0; i < delays; ++i) {
        pit_delay(50);
        ends.push_back(virtual_ns);
        EXPECT_LE(timer.lead_ns(), timer_wake_lead_ns) << "delay " << i;
    }
    EXPECT_EQ(std::count(waits.begin(), waits.end(), 'p'), 2 * delays);
    for (std::size_t i = 1; i < ends.size(); ++i)
        EXPECT_NEAR(static_cast<double>(ends[i] - ends[i - 1]), 50.0 * awaited_period_ns, timer_read_ns + 2000.0)
            << "delay " << i;
}

}  // namespace
