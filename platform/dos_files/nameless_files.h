// Files without a name, for a program's bulk while it runs: made in a
// folder, private to their owner, and gone with their last descriptor
// however the program ends (a kill too), since no name ever points at them
// (O_TMPFILE) or the name is removed the moment it is made (where the file
// system has no such files).
#pragma once

#include <cstdio>
#include <string>

#include "platform/dos_files/dos_files.h"

// A nameless file open for reading and writing in the folder at the Linux
// path `folder_path`, or (with an empty path) in `folder`. Gives 0 with
// `file` set, or the DOS code of the failure.
int open_nameless_file(const std::string& folder_path, const FileFolder& folder, std::FILE*& file);
