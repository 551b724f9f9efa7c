// Character sets other than code page 852, through the C library's iconv:
// the one of the user's locale, and any that a file names.
#pragma once

#include <string>
#include <string_view>

// The character set of the locale that the environment chooses (LC_ALL,
// LC_CTYPE, LANG), as the C library names it: "UTF-8", "ISO-8859-2", ...;
// "ANSI_X3.4-1968" in the plain C locale. Sets the program's locale to it.
std::string locale_charset();

// Converts `input` from the character set `from` to `to`. False when the C
// library knows either set not, or the input is not valid in `from`. A
// character that `to` lacks becomes "?" when `approximate` is set, and
// otherwise makes the conversion fail.
bool convert_charset(std::string_view input, const std::string& from, const std::string& to, bool approximate,
                     std::string& output);
