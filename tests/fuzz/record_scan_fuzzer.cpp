// Fuzz target: ktk's database reader on any bytes, against the framing of
// the text-file reader's lines, which it frames in the reader's block instead
// wherever records are framed as the address book writes them.
//
// Input: a flag byte, a padding byte, the length of find's words, the words
// (code page 852, blank-separated), then the bytes of the database.
//   flag bit 0: put the reader's block size less 256, plus padding, bytes of
//               records in front, so that the database's own bytes meet the
//               edge of the reader's blocks;
//   flag bit 1: find with the probe that finds nothing (a word no field can
//               hold) instead of the words'.
// Read without a probe, every record must come as the line framing gives it,
// with the offset of its first field line. With the probe of the words (as
// ktk find makes it), every record given must be the line framing's, in
// order, and none may be passed over that holds the probe's text or that is
// framed otherwise than the address book writes records.
#include <cstdint>
#include <string>
#include <vector>

#include "ktk/commands/find_probe.h"
#include "ktk/database/database_reading.h"
#include "ktk/text/accent_folding.h"
#include "platform/dos_files/dos_files_internal.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

constexpr char file_name[] = "A.KTK";

std::string padding(std::size_t length)
{
    std::string bytes = "--1\r\n";
    int number = 2;
    while (bytes.size() + 200 < length) {
        bytes += "PADDING " + std::string(60, 'P') + "\r\n";
        for (int field = 2; field <= field_count; ++field)
            bytes += "F\r\n";
        bytes += "--" + std::to_string(number++) + "\r\n";
    }
    while (bytes.size() < length)
        bytes += "Q";
    bytes += "\r\n";
    return bytes;
}

std::vector<FramedRecord> framed_by_lines()
{
    TextFile text;
    assign_text_file(text, file_name);
    check(open_text_file_for_reading(text) == dos_ok, "the database cannot be opened");
    RecordFraming framing;
    framing.next_lines = [&](std::vector<std::string_view>& lines) {
        read_block_lines(text, lines);
        return !lines.empty();
    };
    std::vector<FramedRecord> records;
    FramedRecord record;
    while (read_record(framing, record)) {
        check(records.size() <= 1'000'000, "the line framing does not end");
        records.push_back(record);
    }
    close_text_file(text);
    return records;
}

bool same_record(const FramedRecord& a, const FramedRecord& b)
{
    return a.fields == b.fields && a.first_line == b.first_line && a.line_count == b.line_count &&
           a.closing_line == b.closing_line && a.closing_text == b.closing_text && a.number_known == b.number_known &&
           (!a.number_known || a.number == b.number);
}

bool framed_otherwise(const FramedRecord& record)
{
    if (record.line_count != field_count || record.closing_line == 0 || !record.number_known || record.first_line == 1)
        return true;
    for (const std::string& field : record.fields)
        if (!field.empty() && field[0] == '-')
            return true;
    return false;
}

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

void check_read_whole(const std::vector<FramedRecord>& expected, const std::string& bytes)
{
    DatabaseReader reader;
    check(open_database_for_reading(reader, file_name), "the reader cannot open the database");
    FramedRecord record;
    std::size_t count = 0;
    while (next_database_record(reader, record)) {
        check(count < expected.size(), "the reader gives more records than the line framing");
        check(same_record(record, expected[count]), "a record differs from the line framing's");
        if (record.line_count > 0) {
            std::uint64_t offset = database_record_offset(reader);
            check(offset <= bytes.size(), "a record's offset lies past the file");
            check_equal(record.fields[0], std::string_view(bytes).substr(offset, record.fields[0].size()),
                        "a record's offset is not where its first field line begins");
        }
        ++count;
    }
    check(count == expected.size(), "the reader gives fewer records than the line framing");
    check(close_database_reader(reader), "the reader failed");
    close_file_folder(reader.file.folder);  // held open for a command's whole run
}

void check_probed(const std::vector<FramedRecord>& expected, const RecordProbe& probe)
{
    DatabaseReader reader;
    check(open_database_for_reading(reader, file_name), "the reader cannot open the database");
    probe_database_records(reader, probe);
    FramedRecord record;
    std::size_t next = 0;
    while (next_database_record(reader, record)) {
        while (next < expected.size() && expected[next].first_line != record.first_line) {
            check(!framed_otherwise(expected[next]), "a record framed otherwise was passed over");
            check(!holds_text(expected[next], probe), "a record that holds the probe's text was passed over");
            ++next;
        }
        check(next < expected.size(), "a record given is none of the line framing's, or out of order");
        check(same_record(record, expected[next]), "a record given differs from the line framing's");
        ++next;
    }
    for (; next < expected.size(); ++next) {
        check(!framed_otherwise(expected[next]), "a record framed otherwise was passed over at the end");
        check(!holds_text(expected[next], probe), "a record that holds the probe's text was passed over at the end");
    }
    check(close_database_reader(reader), "the reader failed");
    close_file_folder(reader.file.folder);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    InputReader input(data, size);
    std::uint8_t flags = input.take_byte();
    std::uint8_t padding_length = input.take_byte();
    std::string words_text(input.take(input.take_byte()));
    std::string bytes = (flags & 1) != 0 ? padding(text_block_size - 256 + padding_length) : std::string();
    bytes += input.rest;
    EmptyFolder folder;
    write_bytes(file_name, bytes);
    std::vector<FramedRecord> expected = framed_by_lines();
    check_read_whole(expected, bytes);
    std::vector<std::string> words;
    for (std::size_t start = 0; start <= words_text.size();) {
        std::size_t blank = words_text.find(' ', start);
        std::string word = words_text.substr(start, blank == std::string::npos ? std::string::npos : blank - start);
        if (!word.empty())
            words.push_back(folded_from_cp852(word));
        start = blank == std::string::npos ? words_text.size() + 1 : blank + 1;
    }
    RecordProbe probe;
    if ((flags & 2) != 0)
        check_probed(expected, probe_finding_nothing());
    else if (probe_for_words(words, probe))
        check_probed(expected, probe);
    return 0;
}
