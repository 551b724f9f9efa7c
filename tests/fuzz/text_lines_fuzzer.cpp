// Fuzz target: the text-line reader of the file layer on any bytes.
//
// Input: a flag byte, a padding byte, then the bytes of the file.
//   flag bit 0: there is no file at all;
//   flag bit 1: read in place (read_next_line), asking whether the file is at
//               its end before every read (else read exactly as many lines
//               as there should be with read_file_line, then ask);
//   flag bit 2: put the reader's block size less 128, plus padding, bytes of
//               lines in front, so that the file's own bytes meet the edge
//               of the reader's blocks;
//   flag bit 3: find lines with read_until_line instead: a byte t comes
//               first, then below 128 the t bytes of the line looked for,
//               while from 128 on the line looked for is the (t - 128)th of
//               the file counted from its end (modulo the number of lines).
// Every line must come out as the reference model reads it, the reads must
// end (never more lines than bytes + 1), and past the end every read gives an
// empty line.
#include <cstdint>
#include <string>

#include "platform/dos_files/dos_files.h"
#include "platform/dos_files/dos_files_internal.h"
#include "tests/fuzz/fuzz_support.h"
#include "tests/fuzz/reference_text.h"

namespace {

constexpr char file_name[] = "LINES.TXT";
constexpr std::size_t padding_base = text_block_size - 128;
// The padding is mostly long lines (few to read), short ones only just
// before the file's own bytes, where the cut one runs on into them.
constexpr std::size_t short_padding = 512;

std::string padding(std::size_t length)
{
    std::string lines;
    while (lines.size() + short_padding < length)
        lines += "VYPLN " + std::string(1000, 'P') + "\r\n";
    while (lines.size() < length)
        lines += "VYPLN " + std::to_string(lines.size()) + "\r\n";
    lines.resize(length);
    return lines;
}

// ---- Reading ------------------------------------------------------------------------

// Lines read in place; each must stay as read through the end test after it.
void read_while_not_at_end(TextFile& file, const std::vector<std::string>& expected, std::size_t byte_count)
{
    std::size_t count = 0;
    std::string line;
    while (!text_file_at_end(file)) {
        if (count > 0)
            check_equal(line, last_line_read(file), "the end test changed the line read before it");
        check(count <= byte_count, "the reader gives more lines than the file has bytes");
        check(read_next_line(file) == dos_ok, "a read of an existing file failed");
        line = std::string(last_line_read(file));
        check(line.size() <= reference_line_limit, "a line read is longer than 255 characters");
        check_equal(reference_line(expected, count), line, "a line read differs from the reference");
        ++count;
    }
    check(count == expected.size(), "the reader ended after another number of lines than the reference");
}

// read_until_line again and again, against the reference lines read one at a
// time, until nothing more is found.
void find_lines(TextFile& file, const std::vector<std::string>& expected, std::string_view wanted)
{
    std::size_t next = 0;
    for (std::size_t call = 0; call <= expected.size() + 1; ++call) {
        bool was_at_end = next >= expected.size();
        check(text_file_at_end(file) == was_at_end, "the file's end differs from the reference before a find");
        std::string line;
        bool found = false;
        do {
            line = reference_line(expected, next++);
            found = line == wanted;
        } while (!found && next < expected.size());
        check(read_until_line(file, wanted) == found, "a find gave another answer than the reference");
        check_equal(line, last_line_read(file), "the line last read in a find differs from the reference");
        check(text_file_at_end(file) == (next >= expected.size()), "the file's end differs after a find");
        check_equal(line, last_line_read(file), "the end test changed the line found");
        if (!found || was_at_end)
            return;
    }
    check(false, "finds went on past the end of the file");
}

// Lines taken a block at a time, each call's lines checked before the next.
void read_by_blocks(TextFile& file, const std::vector<std::string>& expected, std::size_t byte_count)
{
    std::size_t count = 0;
    std::vector<std::string_view> lines;
    for (;;) {
        check(read_block_lines(file, lines) == dos_ok, "a block read of an existing file failed");
        if (lines.empty())
            break;
        for (std::string_view line : lines) {
            check(count <= byte_count, "the reader gives more lines than the file has bytes");
            check(line.size() <= reference_line_limit, "a line read is longer than 255 characters");
            check_equal(reference_line(expected, count), std::string(line), "a line read differs from the reference");
            ++count;
        }
        check_equal(std::string(lines.back()), last_line_read(file), "the line read is not a block's last line");
    }
    check(count == expected.size(), "the reader ended after another number of lines than the reference");
    check(text_file_at_end(file), "the file is not at its end after the block reads");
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
    bool find = (flags & 8) != 0;
    bool by_blocks = (flags & 16) != 0;
    std::uint8_t term_byte = find ? input.take_byte() : 0;
    std::string wanted(find && term_byte < 128 ? input.take(term_byte) : std::string_view{});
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
        if (find) {
            check(read_until_line(file, wanted) == wanted.empty(), "a find in a missing file found a line");
            check(last_line_read(file).empty(), "a find in a missing file gave a line");
        }
        check_reads_past_end(file, dos_file_not_found);
        check(close_text_file(file) == dos_file_not_found, "closing a file that failed to open forgot why");
        return 0;
    }
    check(opened == dos_ok, "opening an existing file for reading failed");
    std::vector<std::string> expected = reference_lines(bytes);
    if (find && term_byte >= 128 && !expected.empty())
        wanted = expected[expected.size() - 1 - (term_byte - 128u) % expected.size()];
    if (find)
        find_lines(file, expected, wanted);
    else if (by_blocks)
        read_by_blocks(file, expected, bytes.size());
    else if (test_end_first)
        read_while_not_at_end(file, expected, bytes.size());
    else
        read_counted_lines(file, expected);
    check_reads_past_end(file, dos_ok);
    check(close_text_file(file) == dos_ok, "closing a file read to its end failed");
    check(read_bytes(file_name) == bytes, "reading changed the file");
    return 0;
}
