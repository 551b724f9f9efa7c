// Files that ktk hands to the DOS file layer (the database, "konfig.dtb",
// an export): the folder they lie in, held open, and their name there. The
// kernel resolves the folder's path as it does for every other program
// (symbolic links before ".."), and ktk never changes its current directory.
#pragma once

#include <string>
#include <string_view>

#include "platform/dos_files/dos_files.h"

struct LayerFile {
    std::string shown;  // as given on the command line, for messages
    FileFolder folder;  // its folder
    std::string name;   // the name in that folder
};

// Splits a path given on the command line and opens its folder, which stays
// open while the command runs. False, after reporting why, for a folder that
// cannot be opened or a name that the file layer cannot take as it is
// (longer than dos_name_length characters, with "\" or a drive letter in it).
bool layer_file_from_argument(std::string_view given, LayerFile& file);

// True when the file is a plain file; false after reporting "cannot be read"
// and why (no such file, a folder, a device or a pipe): ktk reads databases
// to their end, which a device such as /dev/zero has not.
bool is_plain_file(const LayerFile& file);

// True when the two name the same file (links followed), whatever their names.
bool are_the_same_file(const LayerFile& first, const LayerFile& second);
