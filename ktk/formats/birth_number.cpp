// ---- Birth dates from birth numbers ------------------------------------------------------
#include "ktk/formats/birth_number.h"

#include <string>

namespace {

// Derives a birth date from a birth number and refuses a number whose parts do not agree. Blanks
// and slash go first, then the length and the year digits settle the century, a ten-digit number
// has its last digit checked, and the month loses its additions before the day is held against the
// calendar. birth_number_digits runs the same checks and gives the digits only when they pass.
constexpr int first_year_of_ten_digits = 1954;
constexpr int first_year_of_extra_months = 2004;

bool is_leap(int year)
{
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

int days_in(int month, int year)
{
    static constexpr int days[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && is_leap(year) ? 29 : days[month - 1];
}

std::string_view trimmed(std::string_view text)
{
    while (!text.empty() && text.front() == ' ')
        text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ')
        text.remove_suffix(1);
    return text;
}

// The digits of the number, the slash taken out; empty when it has another form.
std::string digits_of(std::string_view number)
{
    std::string digits;
    // A slash counts only at index 6 of the trimmed text; anywhere else it gives an empty string,
    // which the length check in birth_date_from_number then refuses.
    for (std::size_t i = 0; i < number.size(); ++i) {
        char c = number[i];
        if (c == '/' && i == 6)
            continue;
        if (c < '0' || c > '9')
            return {};
        digits.push_back(c);
    }
    return digits;
}

int two_digits(const std::string& digits, std::size_t at)
{
    return (digits[at] - '0') * 10 + (digits[at + 1] - '0');
}

bool check_digit_holds(const std::string& digits)
{
    // The remainder is carried from digit to digit: for 8001010006 the first nine leave 6, which
    // equals the last digit.
    int remainder = 0;
    for (std::size_t i = 0; i < 9; ++i)
        remainder = (remainder * 10 + (digits[i] - '0')) % 11;
    if (remainder == 10)
        remainder = 0;
    return remainder == digits[9] - '0';
}

}  // namespace

bool birth_date_from_number(std::string_view number, BirthDate& date)
{
    std::string digits = digits_of(trimmed(number));
    if (digits.size() != 9 && digits.size() != 10)
        return false;
    int year_in_century = two_digits(digits, 0);
    int month = two_digits(digits, 2);
    int day = two_digits(digits, 4);
    int year = 0;
    if (digits.size() == 9) {
        year = 1900 + year_in_century;
        if (year >= first_year_of_ten_digits)
            return false;
    } else {
        // 54 to 99 fall in 1954 to 1999, 00 to 53 in 2000 to 2053.
        year = year_in_century >= first_year_of_ten_digits % 100 ? 1900 + year_in_century : 2000 + year_in_century;
        if (!check_digit_holds(digits))
            return false;
    }
    // The 20 has to come off before the 50: month 75 becomes 55 here and 5 below. Months 33 to 50
    // match neither step and fail the range check.
    if (month > 70 || (month > 20 && month <= 32)) {
        if (year < first_year_of_extra_months)
            return false;
        month -= 20;
    }
    if (month > 50)
        month -= 50;
    // The month is tested before days_in, which uses it as an array index.
    if (month < 1 || month > 12 || day < 1 || day > days_in(month, year))
        return false;
    date = {year, month, day};
    return true;
}

std::string birth_number_digits(std::string_view number)
{
    BirthDate date;
    return birth_date_from_number(number, date) ? digits_of(trimmed(number)) : std::string();
}
