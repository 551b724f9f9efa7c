// The database read record by record: whether a record is framed in the
// reader's block or line by line, every record comes as the framing of the
// text-file reader's lines gives it, and with a probe no record that holds
// the probe's text, or that is framed otherwise than the address book writes
// records, is passed over.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ktk/database/database_reading.h"
#include "ktk/text/accent_folding.h"
#include "tests/support/scratch_folder.h"

namespace {

constexpr std::size_t block = 65536;  // the text-file reader's block

// The framing of the lines as the text-file reader gives them by the block.
std::vector<FramedRecord> framed_by_lines(const std::string& name)
{
    TextFile text;
    assign_text_file(text, name);
    EXPECT_EQ(open_text_file_for_reading(text), dos_ok);
    RecordFraming framing;
    framing.next_lines = [&](std::vector<std::string_view>& lines) {
        read_block_lines(text, lines);
        return !lines.empty();
    };
    std::vector<FramedRecord> records;
    FramedRecord record;
    while (read_record(framing, record))
        records.push_back(record);
    close_text_file(text);
    return records;
}

struct Read {
    FramedRecord record;
    std::uint64_t offset = 0;
};

std::vector<Read> read_by_reader(const std::string& name, const RecordProbe* probe)
{
    DatabaseReader reader;
    EXPECT_TRUE(open_database_for_reading(reader, name));
    if (probe != nullptr)
        probe_database_records(reader, *probe);
    std::vector<Read> records;
    Read read;
    testing::internal::CaptureStderr();  // the warnings of records framed otherwise
    while (next_database_record(reader, read.record)) {
        read.offset = database_record_offset(reader);
        records.push_back(read);
    }
    testing::internal::GetCapturedStderr();
    EXPECT_TRUE(close_database_reader(reader));
    return records;
}

bool same_record(const FramedRecord& a, const FramedRecord& b)
{
    return a.fields == b.fields && a.first_line == b.first_line && a.line_count == b.line_count &&
           a.closing_line == b.closing_line && a.closing_text == b.closing_text && a.number_known == b.number_known &&
           (!a.number_known || a.number == b.number);
}

// Whether a record must be given whatever the probe: one that is framed
// otherwise than the address book writes records.
bool framed_otherwise(const FramedRecord& record)
{
    if (record.line_count != field_count || record.closing_line == 0 || !record.number_known || record.first_line == 1)
        return true;
    for (const std::string& field : record.fields)
        if (!field.empty() && field[0] == '-')
            return true;
    return false;
}

// Whether the record holds the probe's text; a probe without places (find's
// for a word that no field can hold) finds nothing.
bool holds_text(const FramedRecord& record, const RecordProbe& probe)
{
    if (probe.places.first.empty())
        return false;
    for (const std::string& field : record.fields) {
        std::string folded;
        for (char c : field)
            folded.push_back(static_cast<char>(probe.fold[static_cast<unsigned char>(c)]));
        if (folded.find(probe.text) != std::string::npos)
            return true;
    }
    return false;
}

RecordProbe probe_of(const std::string& text, std::string first, std::size_t first_at)
{
    RecordProbe probe;
    probe.text = text;
    probe.fold = byte_fold_table();
    probe.places.first = std::move(first);
    probe.places.first_at = first_at;
    return probe;
}

// A record of 11 fields, the first one given, the others "F2" ... "F11".
std::string record_lines(const std::string& first, const std::string& end = "\r\n")
{
    std::string lines = first + end;
    for (int field = 2; field <= field_count; ++field)
        lines += "F" + std::to_string(field) + end;
    return lines;
}

std::string database_of(int records, std::size_t first_length)
{
    std::string bytes = "--1\r\n";
    for (int r = 1; r <= records; ++r)
        bytes += record_lines(std::string(first_length + r % 7, 'a')) + "--" + std::to_string(r + 1) + "\r\n";
    return bytes;
}

class DatabaseReading : public InScratchFolder { };

void expect_read_as_framed(const std::string& what, const std::string& bytes)
{
    write_bytes("A.ktk", bytes);
    std::vector<FramedRecord> expected = framed_by_lines("A.ktk");
    std::vector<Read> all = read_by_reader("A.ktk", nullptr);
    ASSERT_EQ(all.size(), expected.size()) << what;
    for (std::size_t r = 0; r < all.size(); ++r) {
        EXPECT_TRUE(same_record(all[r].record, expected[r])) << what << ": record " << r;
        // The offset is where the first field line begins.
        if (expected[r].line_count > 0) {
            std::string_view at = std::string_view(bytes).substr(all[r].offset);
            EXPECT_EQ(at.substr(0, expected[r].fields[0].size()), expected[r].fields[0]) << what << ": " << r;
        }
    }
    const RecordProbe probes[] = {probe_of("b", "bB", 0), probe_of("9x", "xX", 1), probe_of("ab", "aA", 0),
                                  probe_of("", "", 0)};
    for (const RecordProbe& probe : probes) {
        std::vector<Read> given = read_by_reader("A.ktk", &probe);
        std::size_t next = 0;
        for (const FramedRecord& record : expected) {
            bool found = next < given.size() && given[next].record.first_line == record.first_line;
            if (found)
                EXPECT_TRUE(same_record(given[next++].record, record)) << what << ": line " << record.first_line;
            else
                EXPECT_FALSE(framed_otherwise(record) || holds_text(record, probe))
                    << what << ": passed over the record at line " << record.first_line << ", probe " << probe.text;
        }
        EXPECT_EQ(next, given.size()) << what << ": records given out of order";
    }
}

TEST_F(DatabaseReading, EveryRecordComesAsTheFramingOfTheLinesGivesIt)
{
    const std::string a = record_lines("A");
    // The first record is always read line by line: each case's record
    // comes after one.
    const std::string before = "--1\r\n" + a + "--2\r\n";
    const struct {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"records as the address book writes them", before + record_lines("B") + "--3\r\n"},
        {"an empty file", ""},
        {"the first separator alone", "--1\r\n"},
        {"no first separator", a + "--2\r\n" + a + "--3\r\n"},
        {"line ends of CR alone", "--1\r" + record_lines("A", "\r") + "--2\r" + record_lines("B", "\r") + "--3\r"},
        {"a twelfth line with a dash second, after a CR alone",
         "--1\r" + record_lines("A", "\r") + "--2\r" + record_lines("B", "\r") + "X-y\r--3\r" + a + "--4\r"},
        {"a bare LF in a field, and a dash after one", before + record_lines("A\n-b") + "--3\r\n" + a + "--4\r\n"},
        {"a field that begins with a dash", before + record_lines("-b") + "--3\r\n" + a + "--4\r\n"},
        {"the probe's text right after a start that fails", before + record_lines("aab") + "--3\r\n" + a + "--4\r\n"},
        {"a separator among the fields", before + "A\r\n--3\r\n" + a + "--4\r\n" + a + "--5\r\n"},
        {"a record of twelve lines", before + a + "X\r\n--3\r\n" + a + "--4\r\n"},
        {"a record of ten lines", before + record_lines("A").substr(3) + "--3\r\n" + a + "--4\r\n"},
        {"a separator whose number is out of range", before + a + "--40000\r\n" + a + "--4\r\n"},
        {"separators of every length", before + a + "---32768\r\n" + a + "--032767\r\n" + a + "--$7FFF\r\n" + a +
                                           "-X\r\n" + a + "--99999\r\n" + a + "---32769\r\n" + a + "--0327670\r\n" + a +
                                           "--2\r\n"},
        {"a field longer than a line is read", before + record_lines(std::string(300, 'b')) + "--3\r\n"},
        {"a Ctrl-Z ends the text", before + a + "--3\r\n" + a + "\x1a--4\r\n" + a},
        {"the last record without its separator", before + a},
        {"the last separator without its line end", before + a + "--3"},
        {"the last separator with a CR alone", before + a + "--3\r"},
        {"records that cross the edge of the reader's block", database_of(600, 90)},
    };
    for (const auto& c : cases)
        expect_read_as_framed(c.what, c.bytes);
}

// Wherever the edge of the reader's block falls in a record: in a field, in
// its CR LF, right after a CR, in the separator.
TEST_F(DatabaseReading, RecordsComeWholeWhereverTheBlockEnds)
{
    std::string records = database_of(40, 30);
    std::size_t before_edge = 200;
    for (std::size_t shift = 0; shift < 40; ++shift) {
        std::string padding = "--1\r\n";
        while (padding.size() + shift + before_edge < block)
            padding += record_lines(std::string(50, 'p')) + "--2\r\n";
        std::string bytes = padding + std::string(shift, 'q') + records.substr(5);
        expect_read_as_framed("shifted by " + std::to_string(shift), bytes);
    }
}

}  // namespace
