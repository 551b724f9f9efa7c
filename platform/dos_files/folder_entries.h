// Folders of many small files (a vdir: one vCard per contact): making the
// folder, listing its files by their ending and removing one of them.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/dos_files/dos_files.h"

// Makes the folder at the Linux path `path`; one that exists already is
// fine. Gives 0, 3 when the folder it should be in is missing, or the DOS
// code of the failure.
int make_folder(std::string_view path);

// The names of the plain files in `folder` that end in `ending`, in order.
// Gives 0, or the DOS code of a folder that cannot be read.
int list_folder_files(const FileFolder& folder, std::string_view ending, std::vector<std::string>& names);

// Removes the file `name` in `folder`. Gives 0, 2 when it is gone already, or
// the DOS code of the failure.
int remove_folder_file(const FileFolder& folder, std::string_view name);
