// "konfig.dtb": read once at start in the start directory; written whole in
// the directory that is current at that moment.
#pragma once

#include <string_view>

#include "book_files/config_format.h"

// Replaces "konfig.dtb" in the current directory with the database name, the
// database directory and `counter_text`, through the one file handle.
// Returns 0, or the code of the first operation that failed.
int save_configuration(std::string_view counter_text);
