// The vCard writer's lines: folded at 75 octets, never inside a character.
#include <gtest/gtest.h>

#include <string>

#include "ktk/formats/vcard_writer.h"
#include "ktk/text/text_codes.h"

namespace {

TEST(VcardWriter, FoldsAt75OctetsWithoutSplittingACharacter)
{
    std::array<std::string, field_count> record;
    std::string cp;
    char32_t missing = 0;
    ASSERT_TRUE(cp852_from_utf8(std::string(30, 'a') + "ččččččččččččččččččččččččččččččččččč;,\\", cp, missing));
    record[field_notes] = cp;
    record[field_street] = std::string(126, 's');  // an address line folded twice, all ASCII
    record[field_town] = std::string(126, 't');
    std::string out;
    append_vcard(out, record);
    std::size_t start = 0;
    std::string unfolded;
    while (start < out.size()) {
        std::size_t end = out.find("\r\n", start);
        ASSERT_NE(end, std::string::npos);
        EXPECT_LE(end - start, 75u);
        std::string line = out.substr(start, end - start);
        std::size_t at = 0;
        char32_t character = 0;
        while (at < line.size())
            ASSERT_TRUE(next_utf8(line, at, character)) << "a character split at a fold";
        unfolded += line[0] == ' ' ? line.substr(1) : "\n" + line;
        start = end + 2;
    }
    EXPECT_NE(unfolded.find("\nNOTE:" + std::string(30, 'A') + "ČČČČČČČČČČČČČČČČČČČČČČČČČČČČČČČČČČČ\\;\\,\\\\\n"),
              std::string::npos)
        << unfolded;
}

// A content line of exactly 75 octets stays whole; one of 76 is folded
// once, its last octet on a line of its own after the blank.
struct LineLength {
    const char* name;
    std::size_t field;
    std::size_t before_value;  // the octets of the line before its value
    std::size_t length;        // of the whole line
};

class VcardLineLength : public testing::TestWithParam<LineLength> { };

TEST_P(VcardLineLength, FoldsOnlyPast75Octets)
{
    const LineLength& line = GetParam();
    std::array<std::string, field_count> record;
    record[field_first_name] = "A";
    record[line.field] = std::string(line.length - line.before_value, 'x');
    std::string out;
    append_vcard(out, record);
    std::size_t at = out.find(std::string("\r\n") + line.name);
    ASSERT_NE(at, std::string::npos) << out;
    std::string rest = out.substr(at + 2);
    std::string first = rest.substr(0, rest.find("\r\n"));
    std::string after = rest.substr(first.size() + 2);
    EXPECT_EQ(first.size(), 75u) << out;
    if (line.length <= 75)
        EXPECT_NE(after[0], ' ') << out;
    else
        EXPECT_EQ(after.find("\r\n"), 2u) << out;  // a blank and the last octet
}

INSTANTIATE_TEST_SUITE_P(
    Lines, VcardLineLength,
    testing::Values(LineLength{"NOTE:", field_notes, 5, 75}, LineLength{"NOTE:", field_notes, 5, 76},
                    LineLength{"TITLE:", field_employment, 6, 75}, LineLength{"TITLE:", field_employment, 6, 76},
                    LineLength{"TEL;TYPE=home:", field_home_telephone, 14, 75},
                    LineLength{"TEL;TYPE=home:", field_home_telephone, 14, 76},
                    LineLength{"N:", field_surname, 2 + 5, 75}, LineLength{"N:", field_surname, 2 + 5, 76}),
    [](const testing::TestParamInfo<LineLength>& test) {
        std::string name;
        for (const char* c = test.param.name; *c != ':' && *c != ';'; ++c)
            name += *c;
        return name + "_" + std::to_string(test.param.length);
    });

TEST(VcardWriter, WritesEveryLetterInCapitals)
{
    // The address book upper-cases a to z alone: "Ján Kováč" is stored
    // "JáN KOVáč", and goes to a phone as "JÁN KOVÁČ"; ß has no capital.
    std::array<std::string, field_count> record;
    char32_t missing = 0;
    ASSERT_TRUE(cp852_from_utf8("JáN", record[field_first_name], missing));
    ASSERT_TRUE(cp852_from_utf8("KOVáč", record[field_surname], missing));
    ASSERT_TRUE(cp852_from_utf8("äôľŕěůőűçşţłńśźżđă ÁÉ ß 1-2", record[field_notes], missing));
    std::string out;
    append_vcard(out, record);
    EXPECT_NE(out.find("\r\nFN:JÁN KOVÁČ\r\nN:KOVÁČ;JÁN;;;\r\n"), std::string::npos) << out;
    EXPECT_NE(out.find("\r\nNOTE:ÄÔĽŔĚŮŐŰÇŞŢŁŃŚŹŻĐĂ ÁÉ ß 1-2\r\n"), std::string::npos) << out;
}

}  // namespace
