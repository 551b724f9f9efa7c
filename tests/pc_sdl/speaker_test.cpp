// The real speaker under SDL's disk audio driver: what it plays is recorded
// in a file, and the tones are found again in the samples. The driver paces
// itself by sleeping and a busy machine wakes it and the test late, so
// neither keeps to the clock; each stretch of the recording is measured
// instead against the samples the audio thread filled while the speaker
// held that tone or that silence.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "platform/pc_sdl/sdl_speaker.h"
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

std::vector<ToneSegment> recorded_segments(const std::string& path)
{
    std::vector<std::int16_t> samples = read_samples(path);
    return find_tone_segments(samples.data(), samples.size(), rate);
}

// ---- Playing --------------------------------------------------------------------

// A change of the speaker: its new tone (0: silence) and where its sound
// stood just before it.
struct Change {
    unsigned hertz;
    std::uint64_t at_sample;
};

void pause_for(unsigned milliseconds)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

void change_tone(SdlSpeaker& speaker, unsigned hertz, std::vector<Change>& changes)
{
    changes.push_back({hertz, speaker.samples_filled.load()});
    sound_speaker(speaker, hertz);
}

// Plays the steps, then silence.
void play(SdlSpeaker& speaker, const std::vector<Step>& steps, std::vector<Change>& changes)
{
    for (const Step& step : steps) {
        change_tone(speaker, step.hertz, changes);
        pause_for(step.milliseconds);
    }
    change_tone(speaker, 0, changes);
}

// ---- Checking -------------------------------------------------------------------

// A stretch lasts the samples filled from its change to the next, give or
// take the buffer the audio thread was filling at a change (it keeps the
// tone before, about 12 ms) and half a period of a tone, where the
// recording shows the change.
constexpr double hertz_tolerance = 3.0;
constexpr double milliseconds_tolerance = 20.0;

double milliseconds_of(std::uint64_t samples)
{
    return 1000.0 * static_cast<double>(samples) / rate;
}

// The recording against the changes: the same stretches in order, each of
// its tone and as long as the speaker held it, with silence at the end.
// A silence at the start is the device's own, from before its first tone.
void expect_recording_of(const std::vector<ToneSegment>& recorded, const std::vector<Change>& changes)
{
    std::vector<ToneSegment> segments = recorded;
    if (!segments.empty() && segments.front().hertz == 0)
        segments.erase(segments.begin());
    std::string shown = describe_segments(recorded);
    ASSERT_FALSE(segments.empty()) << "nothing was played";
    EXPECT_EQ(segments.back().hertz, 0) << "the speaker ends silent\n" << shown;
    ASSERT_EQ(changes.back().hertz, 0u);
    // The last silence goes on until the device closes.
    segments.pop_back();
    ASSERT_EQ(segments.size(), changes.size() - 1) << shown;
    for (std::size_t i = 0; i < segments.size(); ++i) {
        if (changes[i].hertz == 0)
            EXPECT_EQ(segments[i].hertz, 0) << "stretch " << i << "\n" << shown;
        else
            EXPECT_NEAR(segments[i].hertz, changes[i].hertz, hertz_tolerance) << "stretch " << i << "\n" << shown;
        double held_ms = milliseconds_of(changes[i + 1].at_sample - changes[i].at_sample);
        EXPECT_NEAR(segments[i].duration_ms, held_ms, milliseconds_tolerance) << "stretch " << i << "\n" << shown;
    }
}

// ---- Melodies -------------------------------------------------------------------

class Speaker : public InScratchFolder, public ::testing::WithParamInterface<Melody> { };

TEST_P(Speaker, PlaysEachStepAtItsFrequencyForItsTime)
{
    std::string recording = folder + "/speaker.raw";
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", recording.c_str(), 1);
    SdlSpeaker speaker;
    std::vector<Change> changes;
    play(speaker, GetParam().steps, changes);
    pause_for(100);
    close_speaker(speaker);
    unsetenv("SDL_AUDIODRIVER");
    unsetenv("SDL_DISKAUDIOFILE");
    expect_recording_of(recorded_segments(recording), changes);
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

// Waits as a program waiting for a key does, until the speaker has given
// its device back; false if it keeps it past a few of its own deadlines.
bool wait_for_release(SdlSpeaker& speaker)
{
    constexpr int most_waits = 5;
    for (int wait = 0; wait < most_waits; ++wait) {
        int due_ms = settle_speaker(speaker);
        if (due_ms < 0)
            return true;
        pause_for(static_cast<unsigned>(due_ms));
    }
    return settle_speaker(speaker) < 0;
}

struct Openings {
    std::vector<ToneSegment> first, third;  // the recordings of the two openings
    std::vector<Change> first_changes, third_changes;
    bool second_opened = false;  // a recording where none should be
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
    SdlSpeaker speaker;
    play(speaker, short_chime, run.first_changes);
    run.threads_playing = thread_count();
    setenv("SDL_DISKAUDIOFILE", (folder + "/second.raw").c_str(), 1);
    pause_for(pause_between_melodies_ms);
    play(speaker, created_chime, run.first_changes);
    run.released_after_first = wait_for_release(speaker);
    run.threads_released = thread_count();
    setenv("SDL_DISKAUDIOFILE", (folder + "/third.raw").c_str(), 1);
    play(speaker, low_click, run.third_changes);
    run.released_after_third = wait_for_release(speaker);
    close_speaker(speaker);
    unsetenv("SDL_AUDIODRIVER");
    unsetenv("SDL_DISKAUDIOFILE");
    run.first = recorded_segments(folder + "/first.raw");
    run.third = recorded_segments(folder + "/third.raw");
    run.second_opened = std::filesystem::exists(folder + "/second.raw");
    return run;
}

class SpeakerDevice : public InScratchFolder { };

TEST_F(SpeakerDevice, OpensForTheTonesAndClosesOnceSilent)
{
    Openings run = play_three_melodies(folder);
    EXPECT_GT(run.threads_playing, run.threads_before) << "an audio thread plays the tones";
    EXPECT_TRUE(run.released_after_first);
    EXPECT_TRUE(run.released_after_third);
    EXPECT_EQ(run.threads_released, run.threads_before) << "no thread is left once the device is given back";
    EXPECT_FALSE(run.second_opened) << "melodies close together share one opening";
    // The first opening holds both melodies with the pause between them
    // played as silence; the third melody has an opening of its own.
    expect_recording_of(run.first, run.first_changes);
    expect_recording_of(run.third, run.third_changes);
}

}  // namespace
