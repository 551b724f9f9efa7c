// ---- The real PC: SDL2 audio speaker, Linux clock and system facts -------------
#include "platform/linux_pc/linux_pc.h"

#include <SDL.h>

#include <atomic>
#include <cerrno>
#include <ctime>

#include "platform/linux_pc/square_wave.h"
#include "platform/linux_pc/system_facts.h"
#include "platform/quiet_stderr/quiet_stderr.h"

namespace {

constexpr int sample_rate = 44100;
// Small enough for a new tone to be heard within about 12 ms.
constexpr Uint16 samples_per_buffer = 512;
// Quiet, but clearly audible.
constexpr std::int16_t speaker_amplitude = 4000;

// ---- Speaker ------------------------------------------------------------------------

struct Speaker {
    SDL_AudioDeviceID device = 0;
    std::atomic<unsigned> hertz{0};  // set by the program, read by the audio thread
    SquareWave wave;                 // owned by the audio thread while the device is open
};

void fill_audio(void* user_data, Uint8* stream, int length)
{
    Speaker& speaker = *static_cast<Speaker*>(user_data);
    speaker.wave.hertz = timer_frequency(speaker.hertz.load(std::memory_order_relaxed));
    fill_square_wave(speaker.wave, reinterpret_cast<std::int16_t*>(stream),
                     static_cast<std::size_t>(length) / sizeof(std::int16_t));
}

// Opens the audio device and starts it playing (silence until a tone is
// asked for). Without a device the speaker stays mute.
void open_speaker(Speaker& speaker)
{
    QuietStderr quiet = silence_stderr();
    // Ctrl-C and the like belong to the console, not to SDL.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) == 0) {
        speaker.wave = SquareWave{sample_rate, speaker_amplitude, 0, 0};
        SDL_AudioSpec wanted {};
        wanted.freq = sample_rate;
        wanted.format = AUDIO_S16SYS;
        wanted.channels = 1;
        wanted.samples = samples_per_buffer;
        wanted.callback = fill_audio;
        wanted.userdata = &speaker;
        SDL_AudioSpec obtained {};
        speaker.device = SDL_OpenAudioDevice(nullptr, 0, &wanted, &obtained, 0);
        if (speaker.device != 0)
            SDL_PauseAudioDevice(speaker.device, 0);
        else
            SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }
    restore_stderr(quiet);
}

void close_speaker(Speaker& speaker)
{
    speaker.hertz = 0;
    if (speaker.device == 0)
        return;
    QuietStderr quiet = silence_stderr();
    SDL_CloseAudioDevice(speaker.device);
    speaker.device = 0;
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    restore_stderr(quiet);
}

// ---- Clock --------------------------------------------------------------------------

void sleep_until(const timespec& deadline)
{
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &deadline, nullptr) == EINTR) {
    }
}

timespec monotonic_after(unsigned milliseconds)
{
    timespec deadline {};
    clock_gettime(CLOCK_MONOTONIC, &deadline);
    deadline.tv_sec += milliseconds / 1000;
    deadline.tv_nsec += static_cast<long>(milliseconds % 1000) * 1000000L;
    if (deadline.tv_nsec >= 1000000000L) {
        deadline.tv_sec += 1;
        deadline.tv_nsec -= 1000000000L;
    }
    return deadline;
}

// ---- The device ---------------------------------------------------------------------

class LinuxPc final : public PcDevice {
public:
    void open() { open_speaker(speaker); }

    void sound(unsigned hertz) override { speaker.hertz = hertz; }
    void no_sound() override { speaker.hertz = 0; }
    void delay(unsigned milliseconds) override { sleep_until(monotonic_after(milliseconds)); }
    std::int64_t monotonic_us() override;

    TimeOfDay time_of_day() override { return local_time_of_day(); }
    int milliseconds_to_next_second() override { return milliseconds_to_next_local_second(); }
    DosVersion dos_version() override { return running_kernel_version(); }
    std::int64_t disk_size() override { return current_disk_size(); }
    std::int64_t disk_free() override { return current_disk_free(); }
    int processor_class() override { return 2; }
    int coprocessor_class() override { return 0; }  // built into every processor that runs this

    void close() override { close_speaker(speaker); }

private:
    Speaker speaker;
};

std::int64_t LinuxPc::monotonic_us()
{
    timespec now {};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<std::int64_t>(now.tv_sec) * 1000000 + now.tv_nsec / 1000;
}

LinuxPc the_pc;

}  // namespace

PcDevice* open_pc_device()
{
    // Opening again starts the audio afresh (with the environment as it is now).
    the_pc.close();
    the_pc.open();
    return &the_pc;
}
