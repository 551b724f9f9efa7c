// Fuzz target: the text-line reader of the file layer on any bytes.
//
// Input: a flag byte, a padding byte, then the bytes of the file.
//   flag bit 0: there is no file at all;
//   flag bit 1: ask whether the file is at its end before every read (else
//               read exactly as many lines as there should be, then ask);
//   flag bit 2: put 3968 + padding bytes of short lines in front, so that the
//               file's own bytes meet the edge of the reader's 4096-byte blocks.
// Every line must come out as the reference model reads it, the reads must
// end (never more lines than bytes + 1), and past the end every read gives an
// empty line.
#include <cstdint>
#include <string>

#include "platform/dos_files/dos_files.h"
#include "tests/fuzz/fuzz_support.h"
#include "tests/fuzz/reference_text.h"

namespace {

constexpr char file_name[] = "LINES.TXT";
constexpr std::size_t padding_base = 4096 - 128;

std::string padding(std::size_t length)
{
    std::string lines;
    while (lines.size() < length)
        lines += "VYPLN " + std::to_string(lines.size()) + "\r\n";
    lines.resize(length);
    return lines;
}

// ---- Reading ------------------------------------------------------------------------

void read_while_not_at_end(TextFile& file, const std::vector<std::string>& expected, std::size_t byte_count)
{
    std::string line;
    std::size_t count = 0;
    while (!text_file_at_end(file)) {
        check(count <= byte_count, "the reader gives more lines than the file has bytes");
        check(read_file_line(file, line) == dos_ok, "a read of an existing file failed");
        check(line.size() <= reference_line_limit, "a line read is longer than 255 characters");
        check_equal(reference_line(expected, count), line, "a line read differs from the reference");
        ++count;
    }
    check(count == expected.size(), "the reader ended after another number of lines than the reference");
}

void read_counted_lines(TextFile& file, const std::vector<std::string>& expected)
{
    std::string line;
    for (const std::string& wanted : expected) {
        check(read_file_line(file, line) == dos_ok, "a read of an existing file failed");
        check_equal(wanted, line, "a line read differs from the reference");
    }
    check(text_file_at_end(file), "the file is not at its end after its last line");
}

void check_reads_past_end(TextFile& file, int expected_result)
{
    std::string line = "not read";
    for (int extra = 0; extra < 2; ++extra) {
        check(read_file_line(file, line) == expected_result, "a read past the end gave another result");
        check(line.empty(), "a read past the end gave a line that is not empty");
        check(text_file_at_end(file), "a read past the end left the file not at its end");
    }
}

}  // namespace

// ---- The target -------------------------------------------------------------------------

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    InputReader input(data, size);
    std::uint8_t flags = input.take_byte();
    std::uint8_t padding_length = input.take_byte();
    bool missing = (flags & 1) != 0;
    bool test_end_first = (flags & 2) != 0;
    std::string bytes(input.rest);
    if ((flags & 4) != 0)
        bytes = padding(padding_base + padding_length) + bytes;

    EmptyFolder folder;
    if (!missing)
        write_bytes(file_name, bytes);

    TextFile file;
    assign_text_file(file, file_name);
    int opened = open_text_file_for_reading(file);
    if (missing) {
        check(opened == dos_file_not_found, "opening a missing file did not give 2");
        check_reads_past_end(file, dos_file_not_found);
        check(close_text_file(file) == dos_file_not_found, "closing a file that failed to open forgot why");
        return 0;
    }
    check(opened == dos_ok, "opening an existing file for reading failed");
    std::vector<std::string> expected = reference_lines(bytes);
    if (test_end_first)
        read_while_not_at_end(file, expected, bytes.size());
    else
        read_counted_lines(file, expected);
    check_reads_past_end(file, dos_ok);
    check(close_text_file(file) == dos_ok, "closing a file read to its end failed");
    check(read_bytes(file_name) == bytes, "reading changed the file");
    return 0;
}
