// Reading vCards: versions 2.1, 3.0 and 4.0 as phones and mail programs write
// them. The whole grammar is in vcard_reader.cpp.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "ktk/formats/input_lines.h"

struct VcardProperty {
    std::string name;   // upper case, without its group
    std::string group;  // upper case ("ITEM1" of "item1.TEL"); empty without
    // Parameters with their names in upper case; a 2.1 parameter without a
    // name ("TEL;HOME:") is a TYPE.
    std::vector<std::pair<std::string, std::string>> parameters;
    std::string value;  // in UTF-8, quoted-printable decoded, still escaped
    std::uint64_t line = 0;
};

struct Vcard {
    std::string version;  // "2.1", "3.0" or "4.0"
    std::uint64_t begin_line = 0;
    std::uint64_t version_line = 0;  // 0 without a VERSION line
    std::uint64_t end_line = 0;
    std::vector<VcardProperty> properties;
};

struct VcardReader {
    InputLines input;
    std::string next;       // a line read ahead
    bool next_cut = false;  // it was longer than any line kept
    bool has_next = false;
    std::uint64_t next_from = 0;  // where it begins among the bytes read
    std::string error;            // why reading stopped, when it failed
    std::uint64_t error_line = 0;
    // Room for the lines being read, kept from one line to the next.
    std::string line;
    std::string more;
};

enum class VcardRead { card, end, failed };

// The next vCard of the file; `failed` with the reader's error set.
VcardRead read_vcard(VcardReader& reader, Vcard& card);

// True when the property has the TYPE (any case), in any of the forms
// "TYPE=home", "TYPE=home,voice", "TYPE=\"home,voice\"" or 2.1's bare "HOME".
bool has_type(const VcardProperty& property, const std::string& type);

// Whether the two are the same but for the case of ASCII letters (the names
// and parameters of a vCard are ASCII, whatever the locale).
bool same_ascii_letters(std::string_view one, std::string_view other);

// A quoted-printable value decoded ("=C3=A1" is the byte C3, then A1).
std::string quoted_printable_decoded(const std::string& value);

// A text value with its escapes taken out (\\, \n, \N, \, \; and \:).
std::string vcard_text(const std::string& value);

// A structured value (N, ADR) split at its unescaped semicolons, each
// component with its escapes taken out.
std::vector<std::string> vcard_components(const std::string& value);
