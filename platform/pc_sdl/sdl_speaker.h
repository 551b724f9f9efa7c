// The PC speaker on an SDL audio device that is open only while the speaker
// is in use: opened when a tone starts, closed once the speaker has been
// silent for a second. A program left alone thus keeps neither a sound
// server nor an audio thread busy, and melodies close together share one
// opening.
#pragma once

#include <SDL.h>

#include <atomic>
#include <cstdint>

#include "platform/pc_sdl/square_wave.h"

struct SdlSpeaker {
    SDL_AudioDeviceID device = 0;
    std::atomic<unsigned> hertz{0};    // set by the program, read by the audio thread
    SquareWave wave;                   // owned by the audio thread while the device is open
    std::int64_t silent_since_ms = 0;  // when the speaker fell silent (monotonic)
    std::int64_t failed_at_ms = -1;    // when the device could not be opened last
    // Samples of sound the audio thread has filled, counted as each buffer
    // is full: how far the sound has got, whatever the clock says, so that
    // what was played while a tone was held can be told in samples.
    std::atomic<std::uint64_t> samples_filled{0};
};

// Sounds `hertz` (0: silence), opening the device first if it is closed.
// Without a device the speaker stays mute; it is tried again at most once a
// second.
void sound_speaker(SdlSpeaker& speaker, unsigned hertz);

// Closes the device once the speaker has been silent for a second. Gives
// the milliseconds until that is due, or -1 when no device is open.
int settle_speaker(SdlSpeaker& speaker);

// Silences the speaker and closes the device now; the next tone tries to
// open a device afresh.
void close_speaker(SdlSpeaker& speaker);
