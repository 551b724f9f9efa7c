// Telephone numbers as the address book holds them: free text.
#pragma once

#include <string_view>

// True for a Slovak or Czech mobile number, written in any of the usual
// ways ("0905 123 456", "+421 905/123456", "00420 603 123 456"): once blanks,
// "/", "-", "." and brackets are left out, "09" and 8 digits, "+421 9" or
// "00421 9" and 8 digits, or "+420" or "00420" with 6 or 7 and 8 digits.
bool is_mobile_number(std::string_view number);
