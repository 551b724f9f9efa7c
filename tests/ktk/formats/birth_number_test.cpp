// Birth dates from Czech and Slovak birth numbers: only a valid number gives
// one, and its digits.
#include <gtest/gtest.h>

#include <string>
#include <tuple>

#include "ktk/formats/birth_number.h"

namespace {

struct BirthCase {
    const char* number;
    int year, month, day;  // 0 when the number is not valid
};

TEST(BirthNumber, DatesOfValidNumbersOnly)
{
    const BirthCase cases[] = {
        {"800101/0006", 1980, 1, 1},  // ten digits divisible by 11
        {"8001010006", 1980, 1, 1},    {" 800101/0006 ", 1980, 1, 1},
        {"800101/0007", 0, 0, 0},       // not divisible
        {"736028/0004", 1973, 10, 28},  // a woman: month + 50
        {"850101/0090", 1985, 1, 1},    // first nine digits leave 10: last digit 0
        {"042110/0009", 2004, 1, 10},   // month + 20, given since 2004
        {"047110/0003", 2004, 1, 10},   // a woman's, + 70
        {"032110/0010", 0, 0, 0},       // + 20 before 2004
        {"043210/0009", 2004, 12, 10},  // December + 20
        {"530101/123", 1953, 1, 1},     // nine digits before 1954
        {"540101/123", 0, 0, 0},        // and only then
        {"540101/0000", 1954, 1, 1},    // ten digits from 1954 on
        {"530101/0000", 2053, 1, 1},    // ten digits with 53: this century
        {"000229/0002", 2000, 2, 29},   // a leap year
        {"010229/0001", 0, 0, 0},       // not one
        {"000229/123", 0, 0, 0},        // nor 1900, a century
        {"801301/0005", 0, 0, 0},       // month 13
        {"80010/10006", 0, 0, 0},       // the slash out of place
        {"8001-010006", 0, 0, 0},      {"", 0, 0, 0},
        {"abcdefghij", 0, 0, 0},
    };
    for (const BirthCase& c : cases) {
        BirthDate date;
        bool valid = birth_date_from_number(c.number, date);
        EXPECT_EQ(valid, c.year != 0) << c.number;
        if (valid) {
            EXPECT_EQ((std::tuple{date.year, date.month, date.day}), (std::tuple{c.year, c.month, c.day})) << c.number;
        }
        // The digits of a valid number, as ktk merge compares numbers.
        std::string digits;
        for (const char* at = c.number; *at != '\0'; ++at)
            if (*at >= '0' && *at <= '9')
                digits.push_back(*at);
        EXPECT_EQ(birth_number_digits(c.number), valid ? digits : "") << c.number;
    }
}

}  // namespace
