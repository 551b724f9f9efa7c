// ---- Telephone numbers -------------------------------------------------------------------
#include "ktk/formats/phone_numbers.h"

namespace {

// The digits of the number with a leading "+" as "00"; false for any
// character but digits and those that only lay a number out.
bool digits_of(std::string_view number, std::string& digits)
{
    digits.clear();
    for (char c : number) {
        if (c >= '0' && c <= '9')
            digits.push_back(c);
        else if (c == '+' && digits.empty())
            digits = "00";  // "+" dials as the international prefix
        else if (c != ' ' && c != '/' && c != '-' && c != '.' && c != '(' && c != ')')
            return false;
    }
    return true;
}

}  // namespace

bool is_mobile_number(std::string_view number)
{
    std::string digits;
    if (!digits_of(number, digits))
        return false;
    auto has = [&](std::string_view prefix, std::size_t length) {
        return digits.size() == length && digits.compare(0, prefix.size(), prefix) == 0;
    };
    return has("09", 10) || has("004219", 14) || has("004206", 14) || has("004207", 14);
}

std::string dialled_number(std::string_view number)
{
    std::string digits;
    if (!digits_of(number, digits) || digits.empty() || digits == "00")
        return {};
    if (digits.size() > 1 && digits[0] == '0' && digits[1] != '0')
        return "00421" + digits.substr(1);
    return digits;
}
