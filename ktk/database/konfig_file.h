// "konfig.dtb" as start-up reads it: three lines, the counter in the third.
#pragma once

#include <cstdint>
#include <string>

#include "ktk/database/layer_files.h"

struct KonfigLines {
    LayerFile file;
    std::string database_name;
    std::string database_dir;
    std::string counter_text;
};

// Reads the file named on the command line; false after reporting.
bool read_konfig(const std::string& given, KonfigLines& konfig);

// True when the counter is `last_number` as start-up reads it.
bool konfig_counter_is(const KonfigLines& konfig, std::int16_t last_number);

// Writes it anew with `counter_text` as its third line (in place, flushed,
// where its folder takes no new file: it is three short lines); false after
// reporting.
bool write_konfig(const KonfigLines& konfig, const std::string& counter_text);

// Makes the counter of the konfig.dtb named on the command line
// `last_number` unless it is that already (`written` tells which). False
// after reporting.
bool keep_counter_in_step(const std::string& given, std::int16_t last_number, bool& written);
