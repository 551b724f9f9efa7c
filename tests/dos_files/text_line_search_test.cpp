// Finding a line: read_until_line against reading the same file line by
// line, on lines that do and do not start where a match appears to, on the
// edges of the reader's blocks, after a byte 26 and in a file that failed.
#include <gtest/gtest.h>

#include <string>

#include "platform/dos_files/dos_files.h"
#include "platform/dos_files/dos_files_internal.h"
#include "tests/support/case_name.h"
#include "tests/support/scratch_folder.h"

namespace {

struct FindCase {
    const char* name;
    std::string bytes;
    std::string wanted;
    int matches;  // how many times the line is found before the end

    friend void PrintTo(const FindCase& c, std::ostream* out) { *out << c.name; }
};

constexpr std::size_t block = text_block_size;

std::string repeat(char c, std::size_t count)
{
    return std::string(count, c);
}

// What read_until_line stands for: lines read one at a time, each copied
// out; the line read last is left in `line`.
bool find_line_by_line(TextFile& file, std::string_view wanted, std::string& line)
{
    bool found = false;
    do {
        read_file_line(file, line);
        found = line == wanted;
    } while (!found && !text_file_at_end(file));
    return found;
}

class FindingLines : public InScratchFolder, public ::testing::WithParamInterface<FindCase> { };

// Finds until nothing more matches; after each find both files go on with
// one plain read, so the position after a match is compared too.
TEST_P(FindingLines, FindsWhatReadingLineByLineFinds)
{
    const FindCase& c = GetParam();
    write_bytes("data.txt", c.bytes);
    TextFile scanned, plain;
    for (TextFile* file : {&scanned, &plain}) {
        assign_text_file(*file, "data.txt");
        ASSERT_EQ(open_text_file_for_reading(*file), dos_ok);
    }
    int matches = 0;
    for (int call = 0; call < 10; ++call) {
        bool was_at_end = text_file_at_end(scanned);
        ASSERT_EQ(was_at_end, text_file_at_end(plain)) << "call " << call;
        bool found = read_until_line(scanned, c.wanted);
        std::string plain_line;
        ASSERT_EQ(found, find_line_by_line(plain, c.wanted, plain_line)) << "call " << call;
        ASSERT_EQ(last_line_read(scanned), plain_line) << "call " << call;
        ASSERT_EQ(text_file_at_end(scanned), text_file_at_end(plain)) << "call " << call;
        ASSERT_EQ(last_line_read(scanned), plain_line) << "call " << call << ", after the end test";
        if (!found || was_at_end)  // past the end, only an empty term finds the empty read
            break;
        ++matches;
        std::string after_scanned, after_plain;
        EXPECT_EQ(read_file_line(scanned, after_scanned), read_file_line(plain, after_plain));
        ASSERT_EQ(after_scanned, after_plain) << "the line after match " << matches;
    }
    EXPECT_EQ(matches, c.matches);
    EXPECT_EQ(close_text_file(scanned), close_text_file(plain));
}

INSTANTIATE_TEST_SUITE_P(
    ByteFixtures, FindingLines,
    ::testing::Values(
        FindCase{"first_line", "NOVAK\r\nJAN\r\n", "NOVAK", 1},
        FindCase{"last_line_without_end", "JAN\r\nNOVAK", "NOVAK", 1},
        FindCase{"two_matches_then_the_end", "NOVAK\r\nJAN\r\nNOVAK\r\nEVA\r\n", "NOVAK", 2},
        FindCase{"only_whole_lines", "NOVAKOVA\r\nXNOVAK\r\n NOVAK\r\nNOVAK \r\nNOVA\r\n", "NOVAK", 0},
        FindCase{"after_a_bare_lf_no_line_starts", "JAN\nNOVAK\r\n", "NOVAK", 0},
        FindCase{"line_with_a_bare_lf", "JAN\nNOVAK\r\n", "JAN\nNOVAK", 1},
        FindCase{"after_cr_alone", "JAN\rNOVAK\rEVA", "NOVAK", 1},
        FindCase{"after_cr_cr_lf", "JAN\r\r\nNOVAK\r\n", "NOVAK", 1},
        FindCase{"lf_after_cr_belongs_to_the_line_end", "JAN\r\nNOVAK\r\n", "\nNOVAK", 0},
        FindCase{"lf_after_a_line_end_is_a_character", "JAN\r\n\nNOVAK\r\n", "\nNOVAK", 1},
        FindCase{"line_of_one_lf_after_a_line_end", "JAN\r\n\n\r\nEVA\r\n\n", "\n", 2},
        FindCase{"term_of_255_matches_a_longer_line", "A\r\n" + repeat('N', 300) + "\r\nB\r\n", repeat('N', 255), 1},
        FindCase{"shorter_term_does_not", "A\r\n" + repeat('N', 300) + "\r\nB\r\n", repeat('N', 254), 0},
        FindCase{"longer_than_a_line_can_be", repeat('N', 300) + "\r\n", repeat('N', 256), 0},
        FindCase{"behind_a_byte_26", "JAN\r\n\x1aNOVAK\r\n", "NOVAK", 0},
        FindCase{"cut_by_a_byte_26",
                 "JAN\r\nNOVAK\x1a"
                 "OVA\r\n",
                 "NOVAK", 1},
        FindCase{"term_with_a_cr", "NOVAK\r\nJAN\r\n", "NOVAK\rJAN", 0},
        FindCase{"empty_term_finds_empty_lines", "JAN\r\n\r\nEVA\r\n\r\n", "", 2},
        FindCase{"empty_file", "", "NOVAK", 0},
        FindCase{"ends_at_the_edge", repeat('a', block - 8) + "\r\nNOVAK\r\nEVA\r\n", "NOVAK", 1},
        FindCase{"across_the_edge", repeat('a', block - 5) + "\r\nNOVAK\r\nEVA\r\n", "NOVAK", 1},
        FindCase{"after_a_crlf_split_by_the_edge", repeat('a', block - 1) + "\r\nNOVAK\r\n", "NOVAK", 1},
        FindCase{"not_found_last_line_at_the_edge", "JAN\r\n" + repeat('a', block - 7) + "\r\n", "NOVAK", 0},
        FindCase{"long_line_across_the_edge", "JAN\r\n" + repeat('N', block) + "\r\nNOVAK", repeat('N', 255), 1},
        FindCase{"near_misses_across_blocks",
                 [] {
                     std::string bytes;
                     while (bytes.size() < 3 * block)
                         bytes += "XNOVAK\r\nNOVAKX\r\n";
                     return bytes + "NOVAK\r\n";
                 }(),
                 "NOVAK", 1}),
    CaseName());

// A file that failed to open reads one empty line, then is at its end.
TEST_F(InScratchFolder, AFileThatFailedFindsOnlyTheEmptyLine)
{
    TextFile file;
    assign_text_file(file, "missing.txt");
    EXPECT_EQ(open_text_file_for_reading(file), dos_file_not_found);
    EXPECT_FALSE(read_until_line(file, "NOVAK"));
    EXPECT_EQ(last_line_read(file), "");
    EXPECT_TRUE(read_until_line(file, ""));
    EXPECT_EQ(file.failure, dos_file_not_found);
}

}  // namespace
