// What the PC reports about itself, read from Linux.
#pragma once

#include <cstdint>

#include "platform/console_interfaces/pc_device.h"

// The major and minor number of a kernel release: "6.1.0-18-amd64" gives
// 6.1, "6.18.44-x" gives 6.18; missing numbers count as 0.
DosVersion version_from_kernel_release(const char* release);

// The running kernel's version.
DosVersion running_kernel_version();

// Bytes of the file system that holds the current directory: all of them,
// or those free for the user; -1 when they cannot be read.
std::int64_t current_disk_size();
std::int64_t current_disk_free();

// Local time of day with hundredths.
TimeOfDay local_time_of_day();

// Milliseconds until the local time of day reaches its next second (1-1000).
int milliseconds_to_next_local_second();
