// The PC speaker's sound as samples: a square wave of the frequency that the
// PC's timer makes of a requested one.
#pragma once

#include <cstddef>
#include <cstdint>

struct SquareWave {
    int sample_rate = 44100;
    std::int16_t amplitude = 4000;
    double hertz = 0;  // 0 for silence
    double phase = 0;  // position in the current period, 0 to 1
};

// The frequency the PC's timer gives for `hertz`: its 1193182 Hz clock
// divided by a whole number. 0 stays 0 (silence).
double timer_frequency(unsigned hertz);

// Fills `samples` with the wave: the first half of each period high, the
// second low, silence as 0. The phase carries on from call to call, also
// across a change of frequency, so the wave never jumps mid-period.
void fill_square_wave(SquareWave& wave, std::int16_t* samples, std::size_t count);
