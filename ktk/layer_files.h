// Files that ktk hands to the DOS file layer (the database, "konfig.dtb",
// an export): the folder they lie in and their name there, so that a file
// in a folder of any depth is opened by a name the address book could use.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

struct LayerFile {
    std::string shown;              // as given on the command line, for messages
    std::filesystem::path folder;   // absolute
    std::string name;               // the name in that folder
};

// Splits a path given on the command line. False, after reporting why, for a
// name that the file layer cannot take as it is (longer than 79 characters,
// with "\" or a drive letter in it).
bool layer_file_from_argument(std::string_view given, LayerFile& file);

// Makes the file's folder the current directory; false after reporting.
bool enter_folder_of(const LayerFile& file);

// Notes the directory that ktk was started in, against which every relative
// path on the command line is taken (ktk moves into the folders of the files
// it opens). Called once, first.
void remember_start_directory();

// The absolute form of a path given on the command line.
std::filesystem::path absolute_from_argument(std::string_view given);
