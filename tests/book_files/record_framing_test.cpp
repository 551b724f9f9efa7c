// The framing of records as search frames them: each record ends at the
// line after its 11 fields, a short or unclosed one is taken as it stands,
// and its number is its closing separator's less one.
#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

#include "book_files/record_framing.h"

namespace {

std::vector<FramedRecord> frame(std::deque<std::string> lines)
{
    RecordFraming framing;
    framing.next_line = [&lines](std::string& line) {
        if (lines.empty())
            return false;
        line = lines.front();
        lines.pop_front();
        return true;
    };
    std::vector<FramedRecord> records;
    FramedRecord record;
    while (read_record(framing, record))
        records.push_back(record);
    return records;
}

std::deque<std::string> fields(std::string first, std::string last = "")
{
    return {first, "", "", "", "", "", "", "", "", "", last};
}

TEST(RecordFraming, NumbersAreTheClosingSeparatorsLessOne)
{
    std::deque<std::string> lines = {"--1"};
    for (auto& l : fields("A", "-x12"))  // a value that begins with "-" stays a field
        lines.push_back(l);
    lines.push_back("--9");
    for (auto& l : fields("B"))
        lines.push_back(l);
    lines.push_back("--3");
    std::vector<FramedRecord> records = frame(lines);
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].fields[0], "A");
    EXPECT_EQ(records[0].fields[10], "-x12");
    EXPECT_EQ(records[0].number, 8);
    EXPECT_EQ(records[0].first_line, 2u);
    EXPECT_EQ(records[0].closing_line, 13u);
    EXPECT_EQ(records[1].number, 2);
    EXPECT_EQ(records[1].line_count, 11u);
}

TEST(RecordFraming, ShortAndUnclosedRecordsAreTakenAsTheyStand)
{
    std::vector<FramedRecord> records = frame({"--1", "A", "B", "--2", "C"});
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].line_count, 2u);
    EXPECT_EQ(records[0].number, 1);
    EXPECT_EQ(records[1].closing_line, 0u);
    EXPECT_EQ(records[1].number, 2);  // the record its opening separator opens
    EXPECT_TRUE(frame({"--1"}).empty());
    EXPECT_TRUE(frame({}).empty());
}

// Search takes any line that begins with "-" for a separator, but only right
// after 11 fields does such a line close the record: before them it is a
// value, and a record already too long goes on to a line in separator form.
TEST(RecordFraming, ALineBeginningWithAMinusClosesOnlyAfterElevenFields)
{
    const struct {
        const char* what;
        std::size_t lines_before;  // field lines before the line "-X"
        std::uint64_t line_count;  // of the one record framed
        const char* closing;
    } cases[] = {
        {"after 11 fields", 11, 11, "-X"},
        {"after 10, it is the 11th field", 10, 11, "--2"},
        {"after 12, a record too long goes on", 12, 13, "--2"},
    };
    for (const auto& c : cases) {
        std::deque<std::string> lines = {"--1"};
        for (std::size_t i = 0; i < c.lines_before; ++i)
            lines.push_back("V" + std::to_string(i));
        lines.push_back("-X");
        if (std::string(c.closing) != "-X")
            lines.push_back(c.closing);
        std::vector<FramedRecord> records = frame(lines);
        ASSERT_EQ(records.size(), 1u) << c.what;
        EXPECT_EQ(records[0].line_count, c.line_count) << c.what;
        EXPECT_EQ(records[0].closing_text, c.closing) << c.what;
    }
}

}  // namespace
