// ---- The speaker on an SDL audio device, open only while it is in use ---------------
#include "platform/pc_sdl/sdl_speaker.h"

#include <ctime>

#include "platform/quiet_stderr/quiet_stderr.h"

namespace {

constexpr int sample_rate = 44100;
// Small enough for a new tone to be heard within about 12 ms.
constexpr Uint16 samples_per_buffer = 512;
// Quiet, but clearly audible.
constexpr std::int16_t speaker_amplitude = 4000;
// How long the speaker stays silent before the device is closed, and how
// long a device that could not be opened is left alone.
constexpr std::int64_t settle_ms = 1000;

std::int64_t monotonic_ms()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<std::int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

void fill_audio(void* user_data, Uint8* stream, int length)
{
    SdlSpeaker& speaker = *static_cast<SdlSpeaker*>(user_data);
    std::size_t count = static_cast<std::size_t>(length) / sizeof(std::int16_t);
    speaker.wave.hertz = timer_frequency(speaker.hertz.load(std::memory_order_relaxed));
    fill_square_wave(speaker.wave, reinterpret_cast<std::int16_t*>(stream), count);
    speaker.samples_filled.fetch_add(count, std::memory_order_relaxed);
}

// Opens the audio device and starts it playing the tone already set. The
// sound libraries report a missing sound card on stderr, which is the
// terminal: it goes to /dev/null meanwhile.
bool open_device(SdlSpeaker& speaker)
{
    QuietStderr quiet = silence_stderr();
    // Ctrl-C and the like belong to the console, not to SDL.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) == 0) {
        speaker.wave = SquareWave{sample_rate, speaker_amplitude, 0, 0};
        SDL_AudioSpec wanted{};
        wanted.freq = sample_rate;
        wanted.format = AUDIO_S16SYS;
        wanted.channels = 1;
        wanted.samples = samples_per_buffer;
        wanted.callback = fill_audio;
        wanted.userdata = &speaker;
        SDL_AudioSpec obtained{};
        speaker.device = SDL_OpenAudioDevice(nullptr, 0, &wanted, &obtained, 0);
        if (speaker.device != 0)
            SDL_PauseAudioDevice(speaker.device, 0);
        else
            SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }
    restore_stderr(quiet);
    return speaker.device != 0;
}

void close_device(SdlSpeaker& speaker)
{
    if (speaker.device == 0)
        return;
    QuietStderr quiet = silence_stderr();
    SDL_CloseAudioDevice(speaker.device);
    speaker.device = 0;
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    restore_stderr(quiet);
}

}  // namespace

void sound_speaker(SdlSpeaker& speaker, unsigned hertz)
{
    speaker.hertz = hertz;
    std::int64_t now = monotonic_ms();
    if (hertz == 0) {
        speaker.silent_since_ms = now;
        return;
    }
    bool may_try = speaker.failed_at_ms < 0 || now - speaker.failed_at_ms >= settle_ms;
    if (speaker.device == 0 && may_try)
        speaker.failed_at_ms = open_device(speaker) ? -1 : now;
}

int settle_speaker(SdlSpeaker& speaker)
{
    if (speaker.device == 0)
        return -1;
    if (speaker.hertz != 0)
        return static_cast<int>(settle_ms);
    std::int64_t silent_for = monotonic_ms() - speaker.silent_since_ms;
    if (silent_for < settle_ms)
        return static_cast<int>(settle_ms - silent_for);
    close_device(speaker);
    return -1;
}

void close_speaker(SdlSpeaker& speaker)
{
    speaker.hertz = 0;
    speaker.failed_at_ms = -1;
    close_device(speaker);
}
