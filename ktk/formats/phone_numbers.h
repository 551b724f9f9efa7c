// Telephone numbers as the address book holds them: free text.
#pragma once

#include <string>
#include <string_view>

// True for a Slovak or Czech mobile number, written in any of the usual
// ways ("0905 123 456", "+421 905/123456", "00420 603 123 456"): once blanks,
// "/", "-", "." and brackets are left out, "09" and 8 digits, "+421 9" or
// "00421 9" and 8 digits, or "+420" or "00420" with 6 or 7 and 8 digits.
bool is_mobile_number(std::string_view number);

// The number as it is dialled from abroad, so that one number written in
// different ways gives one form: its digits, with blanks, "/", "-", "." and
// brackets left out, a leading "+" as "00", and a Slovak number written
// with its national 0 ("0905 123 456", "02/1234 5678") given the country's
// 00421 ("00421905123456"). Empty for a text that is no telephone number
// (a letter, a "+" inside, no digit at all).
std::string dialled_number(std::string_view number);
