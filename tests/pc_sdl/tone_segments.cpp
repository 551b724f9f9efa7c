// ---- Tone segments of a recorded square wave ------------------------------------
#include "tests/pc_sdl/tone_segments.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace {

// Samples this close to 0 count as silence.
constexpr int silence_level = 64;
// A stretch with fewer half-periods than this is the passage from one tone to
// the next, not a tone of its own.
constexpr std::size_t shortest_tone_half_periods = 4;

bool is_silent(std::int16_t sample)
{
    return std::abs(static_cast<int>(sample)) < silence_level;
}

double milliseconds(std::size_t samples, int sample_rate)
{
    return 1000.0 * static_cast<double>(samples) / sample_rate;
}

void add_segment(std::vector<ToneSegment>& segments, double hertz, std::size_t start, std::size_t end, int sample_rate)
{
    segments.push_back({hertz, milliseconds(start, sample_rate), milliseconds(end - start, sample_rate)});
}

// Frequency from the crossings that bound whole half-periods.
double frequency_between(std::size_t first_crossing, std::size_t last_crossing, std::size_t half_periods,
                         int sample_rate)
{
    if (half_periods == 0 || last_crossing <= first_crossing)
        return 0;
    return sample_rate * static_cast<double>(half_periods) /
           (2.0 * static_cast<double>(last_crossing - first_crossing));
}

// Splits one stretch without silence wherever the half-period changes.
void split_sound(const std::int16_t* samples, std::size_t start, std::size_t end, int sample_rate,
                 std::vector<ToneSegment>& segments)
{
    std::size_t segment_start = start;
    std::size_t first_crossing = 0, last_crossing = 0, half_periods = 0;
    bool have_crossing = false;
    for (std::size_t i = start + 1; i < end; ++i) {
        if ((samples[i] > 0) == (samples[i - 1] > 0))
            continue;
        if (!have_crossing) {
            first_crossing = last_crossing = i;
            have_crossing = true;
            continue;
        }
        double half = static_cast<double>(i - last_crossing);
        if (half_periods >= 2) {
            double mean = static_cast<double>(last_crossing - first_crossing) / static_cast<double>(half_periods);
            // Tones a tenth apart (1800 and 2000 Hz) must come apart, while the
            // half-periods of one tone jitter by under a sample.
            double tolerance = std::fmax(1.1, 0.06 * mean);
            if (std::fabs(half - mean) > tolerance && half_periods < shortest_tone_half_periods) {
                // The half-period that straddled a change of tone: measure
                // the new tone from here on, within the same segment.
                first_crossing = last_crossing;
                half_periods = 0;
            } else if (std::fabs(half - mean) > tolerance) {
                add_segment(segments, frequency_between(first_crossing, last_crossing, half_periods, sample_rate),
                            segment_start, last_crossing, sample_rate);
                segment_start = first_crossing = last_crossing;
                half_periods = 0;
            }
        }
        last_crossing = i;
        ++half_periods;
    }
    add_segment(segments, frequency_between(first_crossing, last_crossing, half_periods, sample_rate), segment_start,
                end, sample_rate);
}

}  // namespace

// ---- Segments ----------------------------------------------------------------------

std::vector<ToneSegment> find_tone_segments(const std::int16_t* samples, std::size_t count, int sample_rate)
{
    std::vector<ToneSegment> segments;
    std::size_t i = 0;
    while (i < count) {
        std::size_t start = i;
        bool silent = is_silent(samples[i]);
        while (i < count && is_silent(samples[i]) == silent)
            ++i;
        if (silent)
            add_segment(segments, 0, start, i, sample_rate);
        else
            split_sound(samples, start, i, sample_rate, segments);
    }
    return segments;
}

std::vector<ToneSegment> tones_only(const std::vector<ToneSegment>& segments)
{
    std::vector<ToneSegment> tones;
    for (const ToneSegment& segment : segments) {
        if (segment.hertz > 0)
            tones.push_back(segment);
    }
    return tones;
}

std::string describe_segments(const std::vector<ToneSegment>& segments)
{
    std::string text;
    for (const ToneSegment& segment : segments) {
        char line[64];
        std::snprintf(line, sizeof line, "%.1f %.1f\n", segment.hertz, segment.duration_ms);
        text += line;
    }
    return text;
}
