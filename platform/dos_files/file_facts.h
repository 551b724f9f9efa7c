// What a name in a folder stands for, as the kernel sees it (links
// followed): for programs that must refuse what is no plain file, or tell
// whether two names are one file.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/dos_files/dos_files.h"

enum class FileKind { regular, folder, other };  // other: a device, a pipe, a socket

struct FileFacts {
    FileKind kind = FileKind::other;
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
};

// The facts of the file `name` (a DOS name) in `folder`. Gives 0, 2 when
// there is no such file, 3 when its folder is missing, or the DOS code of
// another failure.
int read_file_facts(std::string_view name, FileFacts& facts, const FileFolder& folder = {});

// True when the two are the same file: the same device and inode, whatever
// names led to them.
bool same_file(const FileFacts& first, const FileFacts& second);
