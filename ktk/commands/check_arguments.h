// What ktk check and repair start from, and how they print what they find.
#pragma once

#include <cstdint>
#include <string>

#include "ktk/database/konfig_file.h"
#include "ktk/database/layer_files.h"

// "konfig.dtb" read when one is given, and the database found to be a plain
// file. False after reporting.
bool take_check_arguments(const std::string& database, const std::string& konfig_given, LayerFile& file,
                          KonfigLines& konfig);

// "FILE:LINE: TEXT" on standard output, without LINE when it is 0.
void print_finding(const std::string& shown, std::uint64_t line, const std::string& text);
