// Folders of many small files (a vdir: one vCard per contact): making the
// folder, listing its files by their ending, with the stamps that tell
// whether a file changed since it was last seen, and removing one of them.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dos_files/dos_files.h"

// Makes the folder at the Linux path `path` and every missing folder above
// it, as mkdir -p does; one that exists already is fine. Gives 0, 3 when a
// folder above it is no folder, 5 when the path itself names something
// else, or the DOS code of the failure.
int make_folder(std::string_view path);

// The names of the plain files in `folder` that end in `ending`, in order.
// Gives 0, or the DOS code of a folder that cannot be read.
int list_folder_files(const FileFolder& folder, std::string_view ending, std::vector<std::string>& names);

// Removes the file `name` in `folder`. Gives 0, 2 when it is gone already, or
// the DOS code of the failure.
int remove_folder_file(const FileFolder& folder, std::string_view name);

// What changes when a file's bytes change or another file takes its name.
struct FileStamp {
    std::uint64_t size = 0;
    std::uint64_t inode = 0;
    std::int64_t modified = 0;  // nanoseconds since 1970
    std::int64_t changed = 0;   // of the entry (no program can set it back)
    // Both times lie before the moment the stamp was taken, by the clock that
    // file times come from: any later change of the file gives it later
    // times, so that the stamp tells the file apart from any later state of
    // it. A file changed in the same tick of that clock as it was stamped
    // might keep its times.
    bool settled = false;
};

// Whether two stamps hold the same size, inode and times.
bool same_stamp(const FileStamp& first, const FileStamp& second);

// Calls `take` with the name of every plain file of `folder`, in the order
// the folder holds them, reading a file's status only where the folder does
// not tell its kind. Gives 0, or the DOS code of a folder that cannot be read.
int for_each_folder_file(const FileFolder& folder, const std::function<void(std::string_view name)>& take);

// The stamp of the plain file `name` in `folder`. Gives 0, 2 when there is
// no such file, 5 for an entry that is no plain file, or the DOS code of the
// failure.
int stamp_folder_file(const FileFolder& folder, std::string_view name, FileStamp& stamp);

// Sleeps until the clock that file times come from has passed the moment
// of the call (a tick or so), so that files changed before the call are
// settled in stamps taken after.
void wait_for_file_clock();
