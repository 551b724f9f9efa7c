// The counter's text form, both ways, and the separator lines built on it.
#include <gtest/gtest.h>

#include "book_files/counter_text.h"
#include "book_files/database_format.h"

namespace {

// Checks the conversion between 16-bit counts and text in both directions, then the separator
// lines, which are two dashes followed by a count. Reading is lenient about form: malformed text
// gives 0, and so does a number that does not fit, but only the latter is reported as out of
// range. Separator lines are strict and accept only what separator_line itself would write.
struct TextCase {
    const char* text;
    int value;
    bool out_of_range;
};

void PrintTo(const TextCase& c, std::ostream* out)
{
    *out << '"' << c.text << '"';
}

class CountFromText : public ::testing::TestWithParam<TextCase> { };

TEST_P(CountFromText, GivesTheValueOrZero)
{
    const TextCase& c = GetParam();
    EXPECT_EQ(count_from_text(c.text), c.value) << '"' << c.text << '"';
    EXPECT_EQ(count_text_out_of_range(c.text), c.out_of_range) << '"' << c.text << '"';
    // 99 marks a count that was not written. Out-of-range text must leave it alone, whereas
    // malformed text counts as a success and stores 0.
    std::int16_t count = 99;
    EXPECT_EQ(count_unless_out_of_range(c.text, count), !c.out_of_range) << '"' << c.text << '"';
    EXPECT_EQ(count, c.out_of_range ? 99 : c.value) << '"' << c.text << '"';
}

// A dollar sign starts a hexadecimal number, so "$1a" is 16 + 10 = 26. The sign is applied before
// the range check: "$8000" is 32768 and too large, but "-$8000" just fits. Leading spaces are
// skipped, while a trailing space or a leading tab makes the text malformed.
INSTANTIATE_TEST_SUITE_P(Texts, CountFromText,
                         ::testing::Values(TextCase{"7", 7, false}, TextCase{" 7", 7, false},
                                           TextCase{"   -12", -12, false}, TextCase{"+7", 7, false},
                                           TextCase{"007", 7, false}, TextCase{"-0", 0, false},
                                           TextCase{"32767", 32767, false}, TextCase{"-32768", -32768, false},
                                           TextCase{"$7FFF", 32767, false}, TextCase{"$7fff", 32767, false},
                                           TextCase{"-$8000", -32768, false}, TextCase{"$1a", 26, false},
                                           TextCase{"32768", 0, true}, TextCase{"-32769", 0, true},
                                           TextCase{"$8000", 0, true}, TextCase{"99999999999999999999", 0, true},
                                           TextCase{"7 ", 0, false}, TextCase{"", 0, false}, TextCase{"   ", 0, false},
                                           TextCase{"+", 0, false}, TextCase{"-", 0, false}, TextCase{"$", 0, false},
                                           TextCase{"$G", 0, false}, TextCase{"1x", 0, false}, TextCase{"x1", 0, false},
                                           TextCase{"1 2", 0, false}, TextCase{"+-1", 0, false},
                                           TextCase{"12a", 0, false}, TextCase{"\t7", 0, false}));

TEST(TextFromCount, WritesPlainDecimal)
{
    const std::pair<int, const char*> cases[] = {{0, "0"},         {1, "1"},           {-1, "-1"},  {2, "2"},
                                                 {32767, "32767"}, {-32768, "-32768"}, {100, "100"}};
    for (auto [value, text] : cases)
        EXPECT_EQ(text_from_count(static_cast<std::int16_t>(value)), text);
}

TEST(TextFromCount, RoundTripsEveryValue)
{
    // The loop variable is an int because a 16-bit one could never exceed 32767, and the loop
    // would not end.
    for (int value = -32768; value <= 32767; ++value)
        ASSERT_EQ(count_from_text(text_from_count(static_cast<std::int16_t>(value))), value);
}

TEST(SeparatorLine, IsRecognisedOnlyInTheFormItIsWritten)
{
    const std::pair<const char*, int> separators[] = {
        {"--1", 1}, {"--0", 0}, {"---5", -5}, {"--32767", 32767}, {"---32768", -32768}};
    for (auto [line, number] : separators) {
        std::int16_t parsed = 99;
        EXPECT_TRUE(parse_separator_line(line, parsed)) << line;
        EXPECT_EQ(parsed, number) << line;
        EXPECT_EQ(separator_line(static_cast<std::int16_t>(number)), line);
    }
    // Several of these hold a number that count_from_text would take, such as "01", "+1" and "$1",
    // but separator_line never writes them that way. On refusal the output keeps its old value.
    for (const char* line : {"--", "-1", "--01", "-- 1", "--1 ", "--+1", "--$1", "--x", "--32768", "", "1"}) {
        std::int16_t parsed = 99;
        EXPECT_FALSE(parse_separator_line(line, parsed)) << line;
        EXPECT_EQ(parsed, 99) << line;
    }
}

}  // namespace
