// Records as CSV (RFC 4180): UTF-8, CR LF, a header row of the 11 field
// names, a field quoted when it holds a comma, a quote or a line end.
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "book_files/field_table.h"

// Appends one row of UTF-8 values.
void append_csv_row(std::string& out, const std::vector<std::string>& values);

void append_csv_header(std::string& out);

// Appends the row of a record whose fields are code page 852 texts.
void append_csv_record(std::string& out, const std::array<std::string, field_count>& fields);
