// ---- Kernel version, disk space and local time --------------------------------
#include "platform/pc_sdl/system_facts.h"

#include <cstdio>
#include <ctime>

#include <sys/statvfs.h>
#include <sys/utsname.h>

namespace {

std::int64_t current_file_system_bytes(bool free_only)
{
    struct statvfs facts { };
    if (statvfs(".", &facts) != 0)
        return -1;
    auto blocks = static_cast<std::int64_t>(free_only ? facts.f_bavail : facts.f_blocks);
    return blocks * static_cast<std::int64_t>(facts.f_frsize);
}

}  // namespace

// ---- Version -----------------------------------------------------------------------

DosVersion version_from_kernel_release(const char* release)
{
    DosVersion version;
    if (std::sscanf(release, "%d.%d", &version.major, &version.minor) < 2)
        version.minor = 0;
    return version;
}

DosVersion running_kernel_version()
{
    utsname names{};
    if (uname(&names) != 0)
        return DosVersion{};
    return version_from_kernel_release(names.release);
}

// ---- Disk --------------------------------------------------------------------------

std::int64_t current_disk_size()
{
    return current_file_system_bytes(false);
}

std::int64_t current_disk_free()
{
    return current_file_system_bytes(true);
}

// ---- Clock -------------------------------------------------------------------------

int milliseconds_to_next_local_second()
{
    constexpr long ns_per_ms = 1000000L;
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    return static_cast<int>(1000 - now.tv_nsec / ns_per_ms);
}

TimeOfDay local_time_of_day()
{
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    tm local{};
    localtime_r(&now.tv_sec, &local);
    TimeOfDay time;
    time.hour = static_cast<std::uint16_t>(local.tm_hour);
    time.minute = static_cast<std::uint16_t>(local.tm_min);
    time.second = static_cast<std::uint16_t>(local.tm_sec);
    time.hundredths = static_cast<std::uint16_t>(now.tv_nsec / 10000000L);
    return time;
}
