// A record as a vCard 4.0 (RFC 6350) or 3.0 (RFC 2426), UTF-8 with CR LF
// line ends, lines folded at 75 octets, commas, semicolons, backslashes and
// line feeds escaped, every letter in capitals (the address book stores a
// to z upper-cased and the accented letters as typed: "JáN" is written
// "JÁN"). Empty fields give no property; FN is never empty.
#pragma once

#include <array>
#include <string>

#include "book_files/field_table.h"

struct VcardForm {
    std::string version = "4.0";  // "4.0" or "3.0"
    std::string uid;              // empty: no UID line
    // FN for a record without name and employment ("Zaznam 5").
    std::string fallback_name = "Zaznam";
};

// Appends the vCard of a record whose fields are code page 852 texts.
void append_vcard(std::string& out, const std::array<std::string, field_count>& fields, const VcardForm& form);

// The same as a vCard 4.0 without UID.
void append_vcard(std::string& out, const std::array<std::string, field_count>& fields);

// What every vCard that ktk writes names as the program that made it.
inline constexpr char vcard_product[] = "-//Kartoteka//ktk//SK";

// Appends a content line, folded at 75 octets, and CR LF.
void append_vcard_line(std::string& out, const std::string& line);
