// Code page 852 texts of the database to and from UTF-8, and UTF-8 itself.
#pragma once

#include <string>
#include <string_view>

// Appends the UTF-8 form of one character.
void append_utf8(std::string& out, char32_t character);

// Appends the UTF-8 form of a code page 852 text, byte for character.
void append_utf8_from_cp852(std::string& out, std::string_view cp852);
std::string utf8_from_cp852(std::string_view cp852);

// As append_utf8_from_cp852, but the control bytes 0-31 and 127 become the
// pictures that the PC's text screen shows for them, so that nothing in a
// field can steer a terminal.
void append_display_from_cp852(std::string& out, std::string_view cp852);

// The same written at `out`, which has room for `longest_display_form`
// bytes for each byte of `cp852` (a form is at most 3 bytes, and is written
// four at a time); gives the end of what it wrote.
constexpr std::size_t longest_display_form = 4;
char* write_display_from_cp852(char* out, std::string_view cp852);

// The UTF-8 form of a code page 852 text written at `out`, with the same
// room as write_display_from_cp852; gives the end of what it wrote.
char* write_utf8_from_cp852(char* out, std::string_view cp852);

// Takes the next character of a UTF-8 text at `position`; false for a byte
// sequence that is no UTF-8 (overlong, a surrogate, beyond U+10FFFF, cut).
bool next_utf8(std::string_view text, std::size_t& position, char32_t& character);

// The UTF-8 text in code page 852. False, with the character it lacks in
// `missing` (or U+FFFD for a text that is no UTF-8), when it cannot be.
bool cp852_from_utf8(std::string_view utf8, std::string& cp852, char32_t& missing);

// True for a control character: C0 (U+0000 to U+001F), DEL and C1 (U+0080 to
// U+009F), which steer a terminal instead of showing on it.
bool is_control_character(char32_t character);

// Appends a text of the input (UTF-8, or bytes that are none) so that
// nothing in it can steer a terminal: C0 controls and DEL become the pictures
// that the PC's text screen shows for them, C1 controls and bytes that are
// no UTF-8 become U+FFFD.
void append_visible_text(std::string& out, std::string_view text);

// How a character is named in a message: the character itself and U+XXXX,
// or U+XXXX alone for a control character.
std::string describe_character(char32_t character);
