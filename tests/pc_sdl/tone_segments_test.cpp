// Finding tones in a recording, by the library and by the tone_segments
// command, on synthetic square waves.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/pc_sdl/square_wave.h"
#include "tests/pc_sdl/tone_segments.h"
#include "tests/support/scratch_folder.h"

namespace {

// ---- Synthetic recordings ---------------------------------------------------------

constexpr int rate = 44100;

// Serves both ways: as the input from which a recording is made and as the tone and length
// expected back from it.
struct Step {
    double hertz;  // 0 for silence
    int milliseconds;
};

// One phase-continuous wave through all steps, as the speaker plays them.
std::vector<std::int16_t> play(const std::vector<Step>& steps)
{
    std::vector<std::int16_t> samples;
    // Declared outside the loop so that the phase carries over from step to step. The level of
    // 3000 lies well above the 64 below which the segment finder takes a sample for silence.
    SquareWave wave{rate, 3000, 0, 0};
    for (const Step& step : steps) {
        wave.hertz = step.hertz;
        // Multiplying before dividing matters in whole numbers: 44100 * 200 / 1000 is 8820
        // samples, while 200 / 1000 alone would be 0.
        std::vector<std::int16_t> part(static_cast<std::size_t>(rate) * step.milliseconds / 1000);
        fill_square_wave(wave, part.data(), part.size());
        samples.insert(samples.end(), part.begin(), part.end());
    }
    return samples;
}

void expect_segments(const std::vector<ToneSegment>& found, const std::vector<Step>& expected)
{
    // A wrong count ends this helper here, before the loop could index past the shorter list. It
    // does not end the test that called it.
    ASSERT_EQ(found.size(), expected.size()) << describe_segments(found);
    for (std::size_t i = 0; i < found.size(); ++i) {
        EXPECT_NEAR(found[i].hertz, expected[i].hertz, 1.0) << "segment " << i;
        EXPECT_NEAR(found[i].duration_ms, expected[i].milliseconds, 1.0) << "segment " << i;
    }
}

// ---- The library ------------------------------------------------------------------

const std::vector<Step> chime_with_silences = {{0, 50},    {1200.38, 200}, {1802.4, 200}, {0, 100},
                                               {100, 100}, {2000, 100},    {500, 100},    {0, 30}};

TEST(ToneSegments, SplitsAtSilencesAndChangesOfFrequency)
{
    std::vector<std::int16_t> samples = play(chime_with_silences);
    // The list that made the recording is also the expected result, so the silences at both ends
    // must be reported as well as the one in the middle, and neighbouring tones must come apart
    // without a silence between them.
    expect_segments(find_tone_segments(samples.data(), samples.size(), rate), chime_with_silences);
}

TEST(ToneSegments, KeepsOnlyTheTonesWhenAsked)
{
    std::vector<std::int16_t> samples = play(chime_with_silences);
    std::vector<ToneSegment> tones = tones_only(find_tone_segments(samples.data(), samples.size(), rate));
    // The three silences of the eight steps are gone and the five tones keep their order.
    expect_segments(tones, {{1200.38, 200}, {1802.4, 200}, {100, 100}, {2000, 100}, {500, 100}});
    // Start times still count from the beginning of the recording after the silences are dropped:
    // 50 ms of silence and 200 ms of the first tone put the second at 250.
    EXPECT_NEAR(tones[1].start_ms, 250, 1.0);
}

// ---- The command ------------------------------------------------------------------

class ToneSegmentsCommand : public InScratchFolder { };

TEST_F(ToneSegmentsCommand, PrintsFrequencyAndDurationOfEachTone)
{
    std::vector<std::int16_t> samples = play({{0, 20}, {1200.38, 200}, {1802.4, 200}, {0, 20}});
    std::FILE* out = std::fopen("speaker.raw", "wb");
    ASSERT_NE(out, nullptr);
    for (std::int16_t sample : samples) {
        // The unsigned copy gives the plain bit pattern of negative samples. -3000 is 0xF448 and
        // is written as 0x48, then 0xF4, the low byte first as the command reads it.
        auto bits = static_cast<std::uint16_t>(sample);
        std::fputc(bits & 0xff, out);
        std::fputc(bits >> 8, out);
    }
    // Closing flushes the samples to the file, which must happen before the command opens it.
    std::fclose(out);

    // The macro must expand to a string literal, since it is joined to the file name at compile
    // time. Without --silences the command prints the tones alone, so two lines are expected from
    // four steps.
    std::FILE* command = popen(TONE_SEGMENTS_COMMAND " speaker.raw", "r");
    ASSERT_NE(command, nullptr);
    std::vector<Step> printed;
    double hertz = 0, duration = 0;
    // Reads until the output ends or a line is not two numbers. The duration is rounded to the
    // nearest millisecond, so 199.9 becomes 200.
    while (std::fscanf(command, "%lf %lf", &hertz, &duration) == 2)
        printed.push_back({hertz, static_cast<int>(duration + 0.5)});
    // pclose waits for the command and returns its status, which is not 0 when it ends with its
    // usage message.
    EXPECT_EQ(pclose(command), 0);
    ASSERT_EQ(printed.size(), 2u);
    EXPECT_NEAR(printed[0].hertz, 1200.4, 0.5);
    EXPECT_EQ(printed[0].milliseconds, 200);
    EXPECT_NEAR(printed[1].hertz, 1802.4, 0.5);
    EXPECT_EQ(printed[1].milliseconds, 200);
}

}  // namespace
