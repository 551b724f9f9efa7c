// Code page 852, the PC's Central European character set, and Unicode.
#pragma once

#include <cstdint>

// True when the C library can convert code page 852 (the tables are built on
// the first call of any function here).
bool cp852_available();

// The Unicode character a code page 852 byte stands for in text; bytes 0-31
// and 127 are the control characters themselves.
wchar_t unicode_from_cp852(std::uint8_t byte);

// The character the PC's text screen shows for a byte: as in text, except that
// 0 is a blank and 1-31 and 127 are the PC's pictures (smileys, card suits,
// arrows, the house).
wchar_t glyph_from_cp852(std::uint8_t byte);

// The code page 852 byte of a Unicode character, or -1 when it has none.
int cp852_from_unicode(wchar_t character);
