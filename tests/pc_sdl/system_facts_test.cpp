// What the PC reports: version, disk space of the current directory, time.
#include <gtest/gtest.h>

#include <ctime>
#include <filesystem>

#include "platform/pc_sdl/pc_sdl.h"
#include "platform/pc_sdl/system_facts.h"
#include "tests/support/scratch_folder.h"

namespace {

// ---- Version ----------------------------------------------------------------------

TEST(KernelVersion, IsTheReleaseMajorAndMinor)
{
    struct Case {
        const char* release;
        int major;
        int minor;
    };
    // Parsing stops at the first character that is not part of the two numbers: a third number, a
    // suffix or a letter straight after the minor is ignored. A missing number counts as 0, so
    // "4-custom" is 4.0 and an empty release is 0.0.
    const Case cases[] = {
        {"6.1.0-18-amd64", 6, 1}, {"6.18.44-x", 6, 18}, {"5.10", 5, 10}, {"4-custom", 4, 0}, {"3.2a", 3, 2}, {"", 0, 0},
    };
    for (const Case& c : cases) {
        DosVersion version = version_from_kernel_release(c.release);
        EXPECT_EQ(version.major, c.major) << c.release;
        EXPECT_EQ(version.minor, c.minor) << c.release;
    }
}

// ---- Disk -------------------------------------------------------------------------

class DiskSpace : public InScratchFolder { };

// /proc holds no blocks: the figures follow the current directory.
TEST_F(DiskSpace, IsThatOfTheCurrentDirectory)
{
    PcDevice* pc = open_pc_device();
    std::int64_t size = pc->disk_size();
    std::int64_t free = pc->disk_free();
    EXPECT_GT(size, 0);
    // A full disk is allowed to report 0 free, while its size must be above 0.
    EXPECT_GE(free, 0);
    EXPECT_LE(free, size);
    // The device stays open while the directory changes, so a size remembered from the first call
    // would fail the next check.
    std::filesystem::current_path("/proc");
    EXPECT_EQ(pc->disk_size(), 0);
    pc->close();
}

// ---- Clock ------------------------------------------------------------------------

TEST(TimeOfDay, IsTheLocalTime)
{
    // The same clock as the one read: time() follows a coarser clock that can
    // still show the last second when the fine one has turned over.
    timespec fine_before{}, fine_after{};
    // The two readings enclose the call under test, so its time must lie between them, both ends
    // included.
    clock_gettime(CLOCK_REALTIME, &fine_before);
    TimeOfDay now = local_time_of_day();
    clock_gettime(CLOCK_REALTIME, &fine_after);
    time_t before = fine_before.tv_sec;
    time_t after = fine_after.tv_sec;
    tm local_before{}, local_after{};
    localtime_r(&before, &local_before);
    localtime_r(&after, &local_after);
    auto seconds_of = [](int h, int m, int s) { return h * 3600 + m * 60 + s; };
    int got = seconds_of(now.hour, now.minute, now.second);
    int low = seconds_of(local_before.tm_hour, local_before.tm_min, local_before.tm_sec);
    int high = seconds_of(local_after.tm_hour, local_after.tm_min, local_after.tm_sec);
    // Seconds since midnight fall back to 0 at the turn of the day: with 86399 before and 0 after,
    // no value could lie between them. When the later reading is the smaller one, the range check
    // is therefore dropped.
    EXPECT_TRUE((got >= low && got <= high) || high < low) << got;
    EXPECT_LT(now.hundredths, 100);
}

TEST(TimeOfDay, HundredthsMoveOn)
{
    TimeOfDay first = local_time_of_day();
    timespec pause{0, 30 * 1000 * 1000};
    nanosleep(&pause, nullptr);
    TimeOfDay second = local_time_of_day();
    // Both times become hundredths of a second since midnight, so they can be subtracted across a
    // change of second, minute or hour.
    int first_total = ((first.hour * 60 + first.minute) * 60 + first.second) * 100 + first.hundredths;
    int second_total = ((second.hour * 60 + second.minute) * 60 + second.second) * 100 + second.hundredths;
    // A day has 8640000 hundredths. Adding it before the remainder keeps the result right across
    // midnight: from 8639999 to 2 gives 3, not a negative number.
    int elapsed = (second_total - first_total + 8640000) % 8640000;
    // The pause of 30 ms is 3 hundredths, and the lower bound leaves one to spare. The upper bound
    // of a full second allows for a busy machine waking the test late.
    EXPECT_GE(elapsed, 2);
    EXPECT_LE(elapsed, 100);
}

}  // namespace
