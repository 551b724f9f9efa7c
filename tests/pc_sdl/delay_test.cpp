// The delay: it lasts its full time, sleeps instead of spinning, and works
// the same without an audio device; opening the device prints nothing.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include "platform/pc_sdl/pc_sdl.h"
#include "tests/support/case_name.h"
#include "tests/support/scratch_folder.h"

namespace {

double monotonic_ms()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return now.tv_sec * 1000.0 + now.tv_nsec / 1e6;
}

double cpu_ms()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1000.0 +
           (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1000.0;
}

struct DriverCase {
    const char* name;
    const char* driver;  // SDL_AUDIODRIVER
};

// ---- Delay -------------------------------------------------------------------------

class Delay : public ::testing::TestWithParam<DriverCase> { };

// The audio thread plays meanwhile: the whole process is measured.
TEST_P(Delay, LastsItsTimeAndLeavesTheProcessorIdle)
{
    setenv("SDL_AUDIODRIVER", GetParam().driver, 1);
    PcDevice* pc = open_pc_device();
    pc->sound(1000);
    double wall_start = monotonic_ms();
    double cpu_start = cpu_ms();
    pc->delay(300);
    double cpu_used = cpu_ms() - cpu_start;
    double wall_used = monotonic_ms() - wall_start;
    pc->close();
    unsetenv("SDL_AUDIODRIVER");
    EXPECT_GE(wall_used, 300.0);
    EXPECT_LT(cpu_used, 20.0);
}

TEST_P(Delay, OfZeroReturnsAndShortOnesAddUp)
{
    setenv("SDL_AUDIODRIVER", GetParam().driver, 1);
    PcDevice* pc = open_pc_device();
    double start = monotonic_ms();
    pc->delay(0);
    for (int i = 0; i < 10; ++i)
        pc->delay(7);
    double used = monotonic_ms() - start;
    pc->close();
    unsetenv("SDL_AUDIODRIVER");
    EXPECT_GE(used, 70.0);
}

INSTANTIATE_TEST_SUITE_P(Drivers, Delay,
                         ::testing::Values(DriverCase{"playing_into_nothing", "dummy"},
                                           DriverCase{"no_audio_device", "no_such_driver"}),
                         CaseName());

// ---- Quiet start -------------------------------------------------------------------

class QuietStart : public InScratchFolder, public ::testing::WithParamInterface<DriverCase> { };

// ALSA without a sound card complains on stderr: none of that may reach the
// terminal, while stderr itself works again once audio has started, stopped
// and started again.
TEST_P(QuietStart, PrintsNothingAndGivesStderrBack)
{
    int saved = dup(STDERR_FILENO);
    int capture = open("stderr.txt", O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(capture, 0);
    dup2(capture, STDERR_FILENO);
    close(capture);

    setenv("SDL_AUDIODRIVER", GetParam().driver, 1);
    PcDevice* pc = open_pc_device();
    write(STDERR_FILENO, "after\n", 6);
    pc->sound(1000);
    double start = monotonic_ms();
    pc->delay(50);
    double used = monotonic_ms() - start;
    pc->no_sound();
    // The device is given back once the speaker is silent, and opened (or
    // tried) again for the next tone, a second after the last try.
    for (int wait = 0; wait < 5 && pc->settle() >= 0; ++wait)
        pc->delay(static_cast<unsigned>(pc->settle() + 1));
    pc->delay(1000);
    pc->sound(1000);
    pc->delay(50);
    pc->no_sound();
    pc->close();
    unsetenv("SDL_AUDIODRIVER");

    dup2(saved, STDERR_FILENO);
    close(saved);
    EXPECT_EQ(read_bytes("stderr.txt"), "after\n");
    EXPECT_GE(used, 50.0);
}

INSTANTIATE_TEST_SUITE_P(Drivers, QuietStart,
                         ::testing::Values(DriverCase{"alsa_without_a_card", "alsa"},
                                           DriverCase{"unknown_driver", "no_such_driver"},
                                           DriverCase{"dummy", "dummy"}),
                         CaseName());

}  // namespace
