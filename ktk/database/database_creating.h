// New databases and the "konfig.dtb" that points kartoteka at a database,
// written as the address book's creation writes them.
#pragma once

#include <cstdint>
#include <string>

#include "ktk/database/layer_files.h"

// Makes the new, empty database `file`: the one line "--1" with its CR LF,
// as creation writes it. Its name must end in ".ktk", as every database that
// creation makes does. An existing file of that name is never replaced.
// False after reporting why not.
bool create_empty_database(const LayerFile& file);

// True when the name ends in ".ktk"; false after reporting.
bool is_database_name(const LayerFile& file);

// True when nothing of that name is in the folder (so that import --create
// makes it).
bool is_missing(const LayerFile& file);

// "konfig.dtb" in `folder` (a Linux path; "." is the current directory),
// named as the commands show it. False after reporting a folder that cannot
// be opened.
bool konfig_in_folder(const std::string& folder, LayerFile& konfig);

// The folder part of a path given on the command line ("." for none).
std::string folder_of_argument(const std::string& given);

// Writes `konfig` anew (atomically; in place only where its folder takes no
// new file) so that kartoteka started in its folder opens `database`, with
// the counter text `counter`: the database's name, an empty folder line when
// the database lies in the konfig's own folder, else its folder's absolute
// path. `named_before` gets the database that a konfig.dtb replaced named,
// when it was another, so that it can be found again. False after reporting
// why not (a folder path longer than the 127 characters kartoteka takes
// among them).
bool write_konfig_naming(const LayerFile& konfig, const LayerFile& database, const std::string& counter,
                         std::string& named_before);
