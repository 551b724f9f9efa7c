// Recovers the tones of a recorded square wave: where the wave keeps one
// frequency, how high it is and how long it lasts. Used by the speaker tests
// and, through the tone_segments tool, by the tests of whole programs.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct ToneSegment {
    double hertz = 0;  // 0 for silence
    double start_ms = 0;
    double duration_ms = 0;
};

// Splits signed 16-bit mono samples into silences (samples near 0) and
// stretches of one frequency, measured from the zero crossings.
std::vector<ToneSegment> find_tone_segments(const std::int16_t* samples, std::size_t count, int sample_rate);

// Only the stretches of sound, in order.
std::vector<ToneSegment> tones_only(const std::vector<ToneSegment>& segments);

// One "frequency_hz duration_ms" line per segment, for messages.
std::string describe_segments(const std::vector<ToneSegment>& segments);
