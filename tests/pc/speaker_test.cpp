// The real speaker under SDL's disk audio driver: what it plays is recorded
// in a file, and the tones are found again in the samples.
#include <gtest/gtest.h>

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

class Speaker : public InScratchFolder, public ::testing::WithParamInterface<Melody> {};

TEST_P(Speaker, PlaysEachStepAtItsFrequencyForItsTime)
{
    std::string recording = folder + "/speaker.raw";
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", recording.c_str(), 1);
    PcDevice* pc = open_pc_device();
    for (const Step& step : GetParam().steps) {
        pc->sound(step.hertz);
        pc->delay(step.milliseconds);
    }
    pc->no_sound();
    pc->delay(100);
    pc->close();
    unsetenv("SDL_AUDIODRIVER");
    unsetenv("SDL_DISKAUDIOFILE");

    std::vector<std::int16_t> samples = read_samples(recording);
    std::vector<ToneSegment> segments = find_tone_segments(samples.data(), samples.size(), rate);
    ASSERT_FALSE(segments.empty());
    EXPECT_EQ(segments.back().hertz, 0) << "the speaker ends silent";
    std::vector<ToneSegment> tones = tones_only(segments);
    ASSERT_EQ(tones.size(), GetParam().steps.size()) << describe_segments(segments);
    for (std::size_t i = 0; i < tones.size(); ++i) {
        EXPECT_NEAR(tones[i].hertz, GetParam().steps[i].hertz, 3.0) << "step " << i;
        EXPECT_NEAR(tones[i].duration_ms, GetParam().steps[i].milliseconds, 30.0) << "step " << i;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Melodies, Speaker,
    ::testing::Values(Melody{"two_tones", {{1200, 200}, {1800, 200}}},
                      Melody{"low_click", {{100, 100}}},
                      Melody{"three_tones", {{1000, 200}, {2000, 300}, {500, 100}}}),
    CaseName());

}  // namespace
