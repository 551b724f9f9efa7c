// Values made storable by import --fit: transliterated, control characters
// dropped or made blanks, cut at a word's end, a leading "-" kept from
// being a separator.
#include <gtest/gtest.h>

#include <string>

#include "ktk/import/value_fitting.h"
#include "ktk/text/text_codes.h"

namespace {

TEST(FitValue, StorableAndUpperCased)
{
    struct FitCase {
        std::string before;
        std::string stored;  // UTF-8 of the stored code page 852
        bool changed;
    };
    const std::string word = "slovo ";
    std::string long_value;
    for (int i = 0; i < 30; ++i)
        long_value += word;
    const FitCase cases[] = {
        {"Novák", "NOVáK", false},
        {"Søren", "SOREN", true},
        {"\xe2\x80\x9eKr\xc3\xa1\xc4\xbe\xe2\x80\x9c", "\"KRáľ\"", true},
        {"a\tb", "A B", true},
        {"a\x01"
         "b\x7f",
         "AB", true},
        {"\xf0\x9f\x98\x80 Jan", "JAN", true},
        {" a ", " A ", false},
        {"smile \xf0\x9f\x98\x80", "SMILE", true},
        {"-x", " -X", true},
        {"5 \xe2\x82\xac", "5 EUR", true},
        {long_value,
         "SLOVO SLOVO SLOVO SLOVO SLOVO SLOVO SLOVO SLOVO SLOVO SLOVO SLOVO SLOVO SLOVO SLOVO SLOVO "
         "SLOVO SLOVO SLOVO SLOVO SLOVO SLOVO",
         true},
        {std::string(130, 'x'), std::string(126, 'X'), true},
        {"-" + std::string(130, 'y'), " -" + std::string(124, 'Y'), true},
        {"\xff", "", true},
    };
    for (const FitCase& fit : cases) {
        std::string stored;
        std::string fitted;
        EXPECT_EQ(fit_value(fit.before, 126, stored, fitted), fit.changed) << fit.before;
        EXPECT_EQ(utf8_from_cp852(stored), fit.stored) << fit.before;
        EXPECT_LE(stored.size(), 126u) << fit.before;
    }
}

}  // namespace
