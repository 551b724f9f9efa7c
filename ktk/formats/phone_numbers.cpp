// ---- Mobile numbers ------------------------------------------------------------------
#include "ktk/formats/phone_numbers.h"

#include <string>

bool is_mobile_number(std::string_view number)
{
    std::string digits;
    for (char c : number) {
        if (c >= '0' && c <= '9')
            digits.push_back(c);
        else if (c == '+' && digits.empty())
            digits = "00";  // "+" dials as the international prefix
        else if (c != ' ' && c != '/' && c != '-' && c != '.' && c != '(' && c != ')')
            return false;
    }
    auto has = [&](std::string_view prefix, std::size_t length) {
        return digits.size() == length && digits.compare(0, prefix.size(), prefix) == 0;
    };
    return has("09", 10) || has("004219", 14) || has("004206", 14) || has("004207", 14);
}
