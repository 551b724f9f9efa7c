// Slovak and Czech mobile numbers, which a vCard marks TYPE=cell as well.
#include <gtest/gtest.h>

#include "ktk/formats/phone_numbers.h"

namespace {

// Holds tables of numbers as people write them against two functions: one tells whether a number
// is a mobile, the other brings it to the digits dialled, or to an empty string where it cannot.
TEST(MobileNumber, SlovakAndCzechMobilesOnly)
{
    const std::pair<const char*, bool> cases[] = {
        {"0905 123 456", true},
        {"0905/123456", true},
        {"+421 905 123 456", true},
        {"00421-905-123-456", true},
        {"+420 603 123 456", true},
        {"+420 777 123 456", true},
        {"(0905) 123.456", true},
        {"02 1234 5678", false},
        {"041/5551234", false},
        {"+421 2 1234 5678", false},
        {"+420 222 123 456", false},
        {"0905 123 45", false},
        {"0905 123 4567", false},
        {"+421 905 123 456 kl. 2", false},
        {"", false},
        {"09+05 123 456", false},
    };
    for (const auto& [number, mobile] : cases)
        EXPECT_EQ(is_mobile_number(number), mobile) << number;
}

TEST(DialledNumber, OneFormForEachWayOfWritingANumber)
{
    // A single leading 0 gives way to 00421, so (02) 1234.5678 becomes 00421 and 212345678, and a
    // leading + becomes 00. A lone 0 stays. Text such as "kl. 2", a + inside the number or the
    // lack of any digit gives an empty string.
    const std::pair<const char*, const char*> cases[] = {
        {"0905 123 456", "00421905123456"},
        {"+421 905/123456", "00421905123456"},
        {"00421-905-123-456", "00421905123456"},
        {"(02) 1234.5678", "00421212345678"},
        {"+420 603 123 456", "00420603123456"},
        {"603 123 456", "603123456"},  // a Czech number without its country stays as it is
        {"52 123", "52123"},
        {"0", "0"},
        {"+421 905 123 456 kl. 2", ""},
        {"09+05 123 456", ""},
        {"+", ""},
        {" / ", ""},
        {"", ""},
    };
    for (const auto& [number, dialled] : cases)
        EXPECT_EQ(dialled_number(number), dialled) << number;
}

}  // namespace
