// The character set of the user's locale, in which ktk prints and reads its
// arguments: UTF-8, or the one the locale names (ISO-8859-2, ...).
#pragma once

#include <string>
#include <string_view>

// Chooses the character set from the locale; called once at the start.
void choose_locale_charset();

// True when the locale's character set is UTF-8 (or the plain C locale's).
bool locale_is_utf8();

// A UTF-8 text in the locale's character set; a character the set lacks
// becomes "?".
std::string in_locale_charset(std::string_view utf8);

// A text in the locale's character set in UTF-8 (as it is where it is none).
std::string utf8_from_locale(std::string_view text);
