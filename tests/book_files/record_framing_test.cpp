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

}  // namespace
