// The record counter and its decimal text.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// Text to signed 16-bit value: leading blanks skipped, one optional sign, then
// decimal digits or "$" and hexadecimal digits running to the end of the text.
// Anything else, and a number outside -32768..32767, gives 0.
std::int16_t count_from_text(std::string_view text);

// True when `text` is a well-formed number in that syntax whose value lies
// outside -32768..32767 (count_from_text gives 0 for it, as for any text that
// is no number).
bool count_text_out_of_range(std::string_view text);

// count_from_text and count_text_out_of_range in one pass, for readers that
// meet the text once a record: false for a number outside -32768..32767,
// with `count` left as it was; else true, with count_from_text's value.
bool count_unless_out_of_range(std::string_view text, std::int16_t& count);

// True when `text` is a number in that syntax, whether or not it lies in
// -32768..32767.
bool is_count_text(std::string_view text);

// Optional "-", then decimal digits without leading zeros: 1 to 6 characters.
std::string text_from_count(std::int16_t count);
