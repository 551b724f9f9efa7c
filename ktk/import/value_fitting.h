// Values made storable instead of refused (import --fit): what code page 852
// lacks transliterated or dropped, a TAB made a blank and other control
// characters dropped, a value cut to 126 characters at a word's end, and a
// blank put before a leading "-" (which search takes for a separator).
#pragma once

#include <string>

// The stored form of a UTF-8 value (code page 852, a to z upper-cased) in
// `stored`, and in `fitted` the value as it was kept, in UTF-8, for telling
// what changed. True when something had to change.
bool fit_value(const std::string& utf8, std::size_t room, std::string& stored, std::string& fitted);

// The code page 852 form of one character that it lacks, or empty when
// nothing fits: typographic quotes become plain ones, and the C library's
// transliteration gives the rest (Ø gives O, € gives EUR).
std::string nearest_in_cp852(char32_t character);
