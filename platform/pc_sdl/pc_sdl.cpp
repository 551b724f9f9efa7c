// ---- The real PC: SDL2 audio speaker, Linux clock and system facts -------------
#include "platform/pc_sdl/pc_sdl.h"

#include <cerrno>
#include <ctime>

#include "platform/pc_sdl/sdl_speaker.h"
#include "platform/pc_sdl/system_facts.h"

namespace {

// ---- Clock --------------------------------------------------------------------------

void sleep_until(const timespec& deadline)
{
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &deadline, nullptr) == EINTR) { }
}

timespec monotonic_after(unsigned milliseconds)
{
    timespec deadline{};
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
    void sound(unsigned hertz) override { sound_speaker(speaker, hertz); }
    void no_sound() override { sound_speaker(speaker, 0); }
    int settle() override { return settle_speaker(speaker); }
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
    SdlSpeaker speaker;
};

std::int64_t LinuxPc::monotonic_us()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<std::int64_t>(now.tv_sec) * 1000000 + now.tv_nsec / 1000;
}

LinuxPc the_pc;

}  // namespace

PcDevice* open_pc_device()
{
    // The audio device opens with the first tone, with the environment as it
    // is then.
    the_pc.close();
    return &the_pc;
}
