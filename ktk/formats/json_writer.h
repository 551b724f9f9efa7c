// Records as JSON: an array of objects, each keyed by the 11 field names and
// "Cislo zaznamu", the record's number (null when its separator gives none).
#pragma once

#include <string>

#include "book_files/record_framing.h"

inline constexpr char json_number_key[] = "Cislo zaznamu";

void append_json_start(std::string& out);
// Appends a record; `first` for the first in the array.
void append_json_record(std::string& out, const FramedRecord& record, bool first);
void append_json_end(std::string& out, bool empty);
