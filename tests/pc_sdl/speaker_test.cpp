// The real speaker under SDL's disk audio driver: what it plays is recorded
// in a file, and the tones are found again in the samples.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/pc_sdl/pc_sdl.h"
#include "tests/pc_sdl/tone_segments.h"
#include "tests/support/case_name.h"
#include "tests/support/scratch_folder.h"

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

class Speaker : public InScratchFolder, public ::testing::WithParamInterface<Melody> { };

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
        EXPECT_NEAR(tones[i].duration_ms, GetParam().steps[i].milliseconds, milliseconds_tolerance) << "step " << i;
    }
}

INSTANTIATE_TEST_SUITE_P(Melodies, Speaker,
                         ::testing::Values(Melody{"two_tones", {{1200, 200}, {1800, 200}}},
                                           Melody{"low_click", {{100, 100}}},
                                           Melody{"three_tones", {{1000, 200}, {2000, 300}, {500, 100}}}),
                         CaseName());

// ---- The device only while the speaker is in use ---------------------------------

std::size_t thread_count()
{
    std::size_t count = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/task"))
        ++count;
    return count;
}

void play(PcDevice* pc, const std::vector<Step>& steps)
{
    for (const Step& step : steps) {
        pc->sound(step.hertz);
        pc->delay(step.milliseconds);
    }
    pc->no_sound();
}

// Waits as a program waiting for a key does, until the speaker has given
// its device back; false if it keeps it past a few of its own deadlines.
bool wait_for_release(PcDevice* pc)
{
    constexpr int most_waits = 5;
    for (int wait = 0; wait < most_waits; ++wait) {
        int due_ms = pc->settle();
        if (due_ms < 0)
            return true;
        pc->delay(static_cast<unsigned>(due_ms));
    }
    return pc->settle() < 0;
}

struct Openings {
    std::vector<ToneSegment> first, third;  // the recordings of the two openings
    bool second_opened = false;             // a recording where none should be
    bool released_after_first = false, released_after_third = false;
    std::size_t threads_before = 0, threads_playing = 0, threads_released = 0;
};

const std::vector<Step> short_chime = {{1200, 200}, {1800, 200}};
const std::vector<Step> created_chime = {{1000, 200}, {2000, 300}, {500, 100}};
const std::vector<Step> low_click = {{100, 100}};
constexpr unsigned pause_between_melodies_ms = 300;

// Two melodies close together, then silence until the device is given
// back, then a third melody. Each opening of the disk device writes the
// file SDL_DISKAUDIOFILE names at that moment.
Openings play_three_melodies(const std::string& folder)
{
    Openings run;
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", (folder + "/first.raw").c_str(), 1);
    run.threads_before = thread_count();
    PcDevice* pc = open_pc_device();
    play(pc, short_chime);
    run.threads_playing = thread_count();
    setenv("SDL_DISKAUDIOFILE", (folder + "/second.raw").c_str(), 1);
    pc->delay(pause_between_melodies_ms);
    play(pc, created_chime);
    run.released_after_first = wait_for_release(pc);
    run.threads_released = thread_count();
    setenv("SDL_DISKAUDIOFILE", (folder + "/third.raw").c_str(), 1);
    play(pc, low_click);
    run.released_after_third = wait_for_release(pc);
    pc->close();
    unsetenv("SDL_AUDIODRIVER");
    unsetenv("SDL_DISKAUDIOFILE");
    std::vector<std::int16_t> first = read_samples(folder + "/first.raw");
    std::vector<std::int16_t> third = read_samples(folder + "/third.raw");
    run.first = find_tone_segments(first.data(), first.size(), rate);
    run.third = find_tone_segments(third.data(), third.size(), rate);
    run.second_opened = std::filesystem::exists(folder + "/second.raw");
    return run;
}

std::vector<Step> joined(const std::vector<Step>& a, const std::vector<Step>& b)
{
    std::vector<Step> both = a;
    both.insert(both.end(), b.begin(), b.end());
    return both;
}

class SpeakerDevice : public InScratchFolder { };

TEST_F(SpeakerDevice, OpensForTheTonesAndClosesOnceSilent)
{
    const std::vector<Step> first_steps = joined(short_chime, created_chime);
    Openings run;
    for (int attempt = 0; attempt < 3; ++attempt) {
        std::filesystem::remove(folder + "/second.raw");
        run = play_three_melodies(folder);
        if (holds_every_step(run.first, first_steps) && holds_every_step(run.third, low_click))
            break;
    }
    EXPECT_GT(run.threads_playing, run.threads_before) << "an audio thread plays the tones";
    EXPECT_TRUE(run.released_after_first);
    EXPECT_TRUE(run.released_after_third);
    EXPECT_EQ(run.threads_released, run.threads_before) << "no thread is left once the device is given back";
    EXPECT_FALSE(run.second_opened) << "melodies close together share one opening";
    EXPECT_TRUE(holds_every_step(run.first, first_steps)) << describe_segments(run.first);
    EXPECT_TRUE(holds_every_step(run.third, low_click)) << describe_segments(run.third);
    // The pause between the first two melodies was played as silence.
    std::vector<ToneSegment> pauses;
    for (const ToneSegment& segment : run.first)
        if (segment.hertz == 0 && segment.start_ms > 0)
            pauses.push_back(segment);
    ASSERT_FALSE(pauses.empty()) << describe_segments(run.first);
    EXPECT_NEAR(pauses.front().duration_ms, pause_between_melodies_ms, milliseconds_tolerance)
        << describe_segments(run.first);
}

}  // namespace
