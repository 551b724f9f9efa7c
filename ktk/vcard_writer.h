// A record as a vCard 4.0 (RFC 6350), UTF-8 with CR LF line ends, lines
// folded at 75 octets, commas, semicolons, backslashes and line feeds
// escaped. Empty fields give no property.
#pragma once

#include <array>
#include <string>

#include "book_files/field_table.h"

// Appends the vCard of a record whose fields are code page 852 texts.
void append_vcard(std::string& out, const std::array<std::string, field_count>& fields);

// Appends a content line, folded at 75 octets, and CR LF.
void append_vcard_line(std::string& out, const std::string& line);
