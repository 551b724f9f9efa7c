// "konfig.dtb": three lines naming the database, its directory and the
// counter text, each followed by CR LF.
#pragma once

#include <string_view>

#include "platform/dos_files/dos_files.h"

inline constexpr std::string_view config_file_name = "konfig.dtb";

// Replaces the configuration file `file_name` (normally "konfig.dtb") in
// `folder` (the current directory when none is given) with the three lines,
// through `file`. Returns 0, or the code of the first operation that failed.
int write_configuration_file(TextFile& file, std::string_view file_name, std::string_view database_name,
                             std::string_view database_dir, std::string_view counter_text,
                             const FileFolder& folder = {});
