// The real speaker under SDL's disk audio driver: what it plays is recorded
// in a file, and the tones are found again in the samples.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/linux_pc/linux_pc.h"
#include "tests/support/case_name.h"
#include "tests/support/scratch_folder.h"
#include "tests/pc/tone_segments.h"

namespace {

// ---- Recording ------------------------------------------------------------------

constexpr int rate = 44100;  // the device plays signed 16-bit mono at this rate

struct Step {
    unsigned hertz;
    unsigned milliseconds;
};

struct Melody {
    const char* name;
    std::vector<Step> steps;
};

std::vector<std::int16_t> read_samples(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<std::int16_t> samples(bytes.size() / 2);
    for (std::size_t i = 0; i < samples.size(); ++i) {
        auto low = static_cast<unsigned char>(bytes[2 * i]);
        auto high = static_cast<unsigned char>(bytes[2 * i + 1]);
        samples[i] = static_cast<std::int16_t>(low | (high << 8));
    }
    return samples;
}

// ---- Melodies -------------------------------------------------------------------

constexpr double hertz_tolerance = 3.0;
constexpr double milliseconds_tolerance = 30.0;

// Plays the steps on the real device under the disk driver, then silence;
// gives the segments found in the recording.
std::vector<ToneSegment> play_and_record(const std::string& recording, const std::vector<Step>& steps)
{
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", recording.c_str(), 1);
    PcDevice* pc = open_pc_device();
    for (const Step& step : steps) {
        pc->sound(step.hertz);
        pc->delay(step.milliseconds);
    }
    pc->no_sound();
    pc->delay(100);
    pc->close();
    unsetenv("SDL_AUDIODRIVER");
    unsetenv("SDL_DISKAUDIOFILE");
    std::vector<std::int16_t> samples = read_samples(recording);
    return find_tone_segments(samples.data(), samples.size(), rate);
}

// Whether the recording holds what the checks below ask of it.
bool holds_every_step(const std::vector<ToneSegment>& segments, const std::vector<Step>& steps)
{
    if (segments.empty() || segments.back().hertz != 0)
        return false;
    std::vector<ToneSegment> tones = tones_only(segments);
    if (tones.size() != steps.size())
        return false;
    for (std::size_t i = 0; i < tones.size(); ++i)
        if (std::abs(tones[i].hertz - steps[i].hertz) > hertz_tolerance ||
            std::abs(tones[i].duration_ms - steps[i].milliseconds) > milliseconds_tolerance)
            return false;
    return true;
}

class Speaker : public InScratchFolder, public ::testing::WithParamInterface<Melody> {};

TEST_P(Speaker, PlaysEachStepAtItsFrequencyForItsTime)
{
    // A loaded machine may wake the program or the audio thread late, which
    // stretches or shortens a step in the recording: one of three recordings
    // has to hold every step, and the last one is checked whatever it holds.
    std::string recording = folder + "/speaker.raw";
    std::vector<ToneSegment> segments;
    for (int attempt = 0; attempt < 3; ++attempt) {
        segments = play_and_record(recording, GetParam().steps);
        if (holds_every_step(segments, GetParam().steps))
            break;
    }
    ASSERT_FALSE(segments.empty());
    EXPECT_EQ(segments.back().hertz, 0) << "the speaker ends silent";
    std::vector<ToneSegment> tones = tones_only(segments);
    ASSERT_EQ(tones.size(), GetParam().steps.size()) << describe_segments(segments);
    for (std::size_t i = 0; i < tones.size(); ++i) {
        EXPECT_NEAR(tones[i].hertz, GetParam().steps[i].hertz, hertz_tolerance) << "step " << i;
        EXPECT_NEAR(tones[i].duration_ms, GetParam().steps[i].milliseconds, milliseconds_tolerance)
            << "step " << i;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Melodies, Speaker,
    ::testing::Values(Melody{"two_tones", {{1200, 200}, {1800, 200}}},
                      Melody{"low_click", {{100, 100}}},
                      Melody{"three_tones", {{1000, 200}, {2000, 300}, {500, 100}}}),
    CaseName());

}  // namespace
