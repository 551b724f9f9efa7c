// Records as list and find print them: labels, values in UTF-8 and the
// wrapping to the terminal's width, written in place in room made for them.
#include <gtest/gtest.h>

#include <string>

#include "ktk/commands/record_blocks.h"
#include "tests/support/case_name.h"

namespace {

constexpr std::size_t label_width = 24;

// A line of the block: two blanks, the label padded to its width, the text.
std::string line(std::string label, const std::string& text)
{
    label.resize(label_width, ' ');
    return "  " + label + text + "\n";
}

std::string repeated(const std::string& text, int times)
{
    std::string all;
    for (int i = 0; i < times; ++i)
        all += text;
    return all;
}

// The block of a record whose first field is `first` and whose others are
// empty: the lines of the first field, then the empty fields at their colons.
std::string block_of(const std::string& heading, const std::string& first_lines)
{
    std::string block = heading + "\n" + first_lines;
    for (const char* label : {"  Priezvisko:", "  Ulica:", "  Mesto:", "  Stat:", "  Psc:", "  Telefon domov:",
                              "  Zamestnanie:", "  Telefon do zamestnania:", "  Rodne cislo:", "  Poznamky:"})
        block += std::string(label) + "\n";
    return block + "\n";
}

struct BlockCase {
    const char* name;
    std::string first_field;  // code page 852
    int columns;
    std::string expected_first_lines;
};

class RecordBlock : public ::testing::TestWithParam<BlockCase> { };

TEST_P(RecordBlock, PrintsTheFieldsUnderTheirLabelsWrappedToTheWidth)
{
    const BlockCase& c = GetParam();
    FramedRecord record;
    record.number_known = true;
    record.number = 7;
    record.fields[0] = c.first_field;
    std::string expected = block_of("Record 7", c.expected_first_lines);
    EXPECT_EQ(record_block(record, c.columns), expected);
    // Appended after what is there already, the same block.
    std::string out = "before\n";
    append_record_block(out, record, c.columns);
    EXPECT_EQ(out, "before\n" + expected);
}

const std::string digits = "0123456789";
const std::string four_words = digits + " " + digits + " " + digits + " " + digits;  // 43 characters

// 60 columns leave 33 for a value (one column is kept free, 26 go to the
// indent and the label); 30 columns leave the narrowest, 16.
INSTANTIATE_TEST_SUITE_P(
    Values, RecordBlock,
    ::testing::Values(
        BlockCase{"empty_value_ends_at_the_colon", "", 80, "  Meno:\n"},
        BlockCase{"accents_in_utf8", "J\xA0N KOV\xA0\x9F", 0, line("Meno: ", "J\xC3\xA1N KOV\xC3\xA1\xC4\x8D")},
        BlockCase{"no_wrapping_without_a_terminal", four_words + four_words, 0,
                  line("Meno: ", four_words + four_words)},
        BlockCase{"wraps_at_the_last_blank_that_fits", four_words, 60,
                  line("Meno: ", digits + " " + digits + " " + digits) + line("", digits)},
        BlockCase{"cuts_a_word_longer_than_the_width", std::string(40, 'x'), 60,
                  line("Meno: ", std::string(33, 'x')) + line("", std::string(7, 'x'))},
        // Control bytes show as the PC's pictures, three bytes each in UTF-8.
        BlockCase{"longest_value_of_pictures_on_the_narrowest_width", std::string(255, '\x01'), 30,
                  line("Meno: ", repeated("\xE2\x98\xBA", 16)) + repeated(line("", repeated("\xE2\x98\xBA", 16)), 14) +
                      line("", repeated("\xE2\x98\xBA", 15))}),
    CaseName());

TEST(RecordBlockHeading, UnknownNumberShowsAQuestionMark)
{
    FramedRecord record;
    EXPECT_EQ(record_block(record, 0).substr(0, 9), "Record ?\n");
}

}  // namespace
