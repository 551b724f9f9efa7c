// The temporary files that the file layer writes beside a file before they
// take its place (".NAME.PID-....tmp"): removed at once when a signal ends
// the program, and found or removed later when a program stopped harder
// (killed, or the machine switched off) left them behind.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dos_files/dos_files.h"

// Removes every temporary file that this process is writing at this moment.
// Async-signal-safe: it is meant for a handler of a signal that ends the
// program.
void remove_temporary_files();

// How much of the name of the file it is to become a temporary name
// repeats, so that it stays within the file system's limit.
inline constexpr std::size_t temporary_stem_length = 100;

// What the entry `entry` tells when it is a temporary name of the file layer:
// the name of the file it was to become (cut to temporary_stem_length
// characters) and the process that began it. False for any other name.
bool read_temporary_name(std::string_view entry, std::string& stem, long& process);

// Whether the process `process` runs no more, so that a temporary file it
// began is abandoned (one of another user that the kernel will not signal
// still runs).
bool process_has_ended(long process);

struct TemporaryCopy {
    std::string name;  // its name in the folder
    long process = 0;  // the process that began it
    bool process_running = false;
    std::uint64_t size = 0;
};

// The temporary files beside the file `name` in `folder`, in the order of
// their names. Gives 0, or the DOS code of a folder that cannot be read.
int find_temporary_copies(const FileFolder& folder, std::string_view name, std::vector<TemporaryCopy>& copies);

// Removes the temporary files beside `name` whose process runs no more. For
// a program that holds the file's lock, so that no other program of its kind
// is writing one. Gives 0 with their number in `removed`, or the DOS code of
// the first that could not be removed.
int remove_abandoned_copies(const FileFolder& folder, std::string_view name, int& removed);
