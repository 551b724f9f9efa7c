// ---- Square wave for the speaker ----------------------------------------------
#include "platform/pc_sdl/square_wave.h"

#include <cmath>

namespace {

constexpr double timer_clock_hz = 1193182.0;

}  // namespace

double timer_frequency(unsigned hertz)
{
    if (hertz == 0)
        return 0;
    double divisor = std::floor(timer_clock_hz / hertz);
    if (divisor < 1)
        divisor = 1;
    return timer_clock_hz / divisor;
}

void fill_square_wave(SquareWave& wave, std::int16_t* samples, std::size_t count)
{
    if (wave.hertz <= 0 || wave.sample_rate <= 0) {
        for (std::size_t i = 0; i < count; ++i)
            samples[i] = 0;
        return;
    }
    double step = wave.hertz / wave.sample_rate;
    for (std::size_t i = 0; i < count; ++i) {
        samples[i] = wave.phase < 0.5 ? wave.amplitude : static_cast<std::int16_t>(-wave.amplitude);
        wave.phase += step;
        wave.phase -= std::floor(wave.phase);
    }
}
