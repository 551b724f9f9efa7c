// Reading text files: line ends, byte 26, long lines, the end of the file.
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include "platform/dos_files/dos_files.h"
#include "platform/dos_files/dos_files_internal.h"
#include "tests/support/case_name.h"
#include "tests/support/scratch_folder.h"

namespace {

// ---- Lines ------------------------------------------------------------------------

struct ReadCase {
    const char* name;
    // A std::string, so that a fixture can hold NUL bytes; such a literal needs its length given.
    // Text after \x1a starts a new literal where its first letter is a hexadecimal digit, since
    // "b" or "c" would otherwise join the escape.
    std::string bytes;
    std::vector<std::string> lines;  // every line read before the end shows
};

std::string repeat(char c, std::size_t count)
{
    return std::string(count, c);
}

// Reads lines until the file says it has ended.
std::vector<std::string> read_all_lines(TextFile& file)
{
    std::vector<std::string> lines;
    std::string line;
    // The limit of 100 rounds turns an end that never shows into a failed comparison instead of a
    // hanging test; no fixture comes near that many lines.
    for (int guard = 0; guard < 100 && !text_file_at_end(file); ++guard) {
        EXPECT_EQ(read_file_line(file, line), dos_ok);
        lines.push_back(line);
    }
    return lines;
}

// Every fixture runs through all three ways of reading, line by line, in place and by the block,
// so a new row checks that they agree.
class ReadingLines : public InScratchFolder, public ::testing::WithParamInterface<ReadCase> { };

// A CR ends a line and takes an LF directly after it along; an LF elsewhere is an ordinary
// character. So "a\r\r\nb" gives "a", "" and "b", while "a\n\rb" gives "a\n" and "b". A last line
// without an end still counts, but a CR at the very end starts no further empty line.
TEST_P(ReadingLines, GivesTheLinesThenEmptyLinesAtTheEnd)
{
    write_bytes("data.txt", GetParam().bytes);
    TextFile file;
    assign_text_file(file, "data.txt");
    ASSERT_EQ(open_text_file_for_reading(file), dos_ok);
    EXPECT_EQ(read_all_lines(file), GetParam().lines);
    std::string line = "left over";
    // Reading past the end is no failure: it gives dos_ok and an empty line however often it is
    // repeated, and the old text in the string must go.
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(read_file_line(file, line), dos_ok);
        EXPECT_EQ(line, "");
        EXPECT_TRUE(text_file_at_end(file));
    }
    EXPECT_EQ(close_text_file(file), dos_ok);
}

// The same lines read in place: each stays as it was read through the end
// test that follows it, even when that test takes the next block.
TEST_P(ReadingLines, InPlaceGivesTheSameLinesThroughTheEndTest)
{
    write_bytes("data.txt", GetParam().bytes);
    TextFile file;
    assign_text_file(file, "data.txt");
    ASSERT_EQ(open_text_file_for_reading(file), dos_ok);
    std::vector<std::string> lines;
    for (int guard = 0; guard < 100 && !text_file_at_end(file); ++guard) {
        EXPECT_EQ(read_next_line(file), dos_ok);
        // Copied before the end test, so that the comparison after it is against the bytes as
        // first read and not against the same memory twice.
        std::string read(last_line_read(file));
        bool ended = text_file_at_end(file);
        EXPECT_EQ(last_line_read(file), read) << "after line " << lines.size() << ", the end test changed it";
        lines.push_back(read);
        if (ended)
            break;
    }
    EXPECT_EQ(lines, GetParam().lines);
    // One read past the end has to replace the last line with an empty one, or a caller would take
    // that line twice.
    EXPECT_EQ(read_next_line(file), dos_ok);
    EXPECT_EQ(last_line_read(file), "");
    EXPECT_EQ(close_text_file(file), dos_ok);
    EXPECT_EQ(last_line_read(file), "") << "a closed file keeps no line";
}

// The same lines taken a block at a time: each call gives the next lines in
// order, the last of them as the line read, and nothing once the file ends.
TEST_P(ReadingLines, ByTheBlockGivesTheSameLines)
{
    write_bytes("data.txt", GetParam().bytes);
    TextFile file;
    assign_text_file(file, "data.txt");
    ASSERT_EQ(open_text_file_for_reading(file), dos_ok);
    std::vector<std::string> lines;
    std::vector<std::string_view> taken;
    for (int guard = 0; guard < 100; ++guard) {
        EXPECT_EQ(read_block_lines(file, taken), dos_ok);
        // An empty list is the only sign of the end in this loop; the check after it confirms that
        // text_file_at_end agrees.
        if (taken.empty())
            break;
        EXPECT_EQ(last_line_read(file), taken.back()) << "after line " << lines.size() + taken.size();
        // The views are copied into strings before the next call fills the list again, so the
        // collected lines do not depend on how long the views last.
        lines.insert(lines.end(), taken.begin(), taken.end());
    }
    EXPECT_EQ(lines, GetParam().lines);
    EXPECT_TRUE(text_file_at_end(file));
    EXPECT_EQ(read_block_lines(file, taken), dos_ok);
    EXPECT_TRUE(taken.empty()) << "lines after the end";
    EXPECT_EQ(read_next_line(file), dos_ok);
    EXPECT_EQ(last_line_read(file), "");
    EXPECT_EQ(close_text_file(file), dos_ok);
}

// The reader takes the file in blocks of text_block_size bytes: the last
// cases put line ends, long lines and a byte 26 across the edge of a block.
constexpr std::size_t block = text_block_size;

// In "crlf_split_by_the_buffer" block - 1 letters and the CR fill the first block; the LF opening
// the next must be dropped, or the second line would be "\nb". In "cr_ends_the_buffer_without_lf"
// 9 + 1 + (block - 11) + 1 bytes fill it too, but the next byte is "c" and must be kept.
// "long_line_across_the_edge" leaves 98 letters before the edge, so the cut at 255 takes 157 more
// from the next block. A bare LF counts towards the 255: 100 + 1 + 154.
INSTANTIATE_TEST_SUITE_P(
    ByteFixtures, ReadingLines,
    ::testing::Values(
        ReadCase{"empty", "", {}}, ReadCase{"one_line_crlf", "abc\r\n", {"abc"}},
        ReadCase{"last_line_without_end", "abc\r\nde", {"abc", "de"}}, ReadCase{"empty_line", "\r\n", {""}},
        ReadCase{"empty_lines_between", "a\r\n\r\n\r\nb\r\n", {"a", "", "", "b"}},
        ReadCase{"cr_alone_ends_a_line", "a\rb\r", {"a", "b"}}, ReadCase{"cr_cr_lf", "a\r\r\nb", {"a", "", "b"}},
        ReadCase{"lf_cr_is_char_then_end", "a\n\rb", {"a\n", "b"}},
        ReadCase{"bare_lf_is_a_character", "a\nb\nc\r\n", {"a\nb\nc"}},
        ReadCase{"ctrl_z_ends_the_file",
                 "a\r\n\x1a"
                 "b\r\n",
                 {"a"}},
        ReadCase{"ctrl_z_inside_a_line",
                 "ab\x1a"
                 "cd\r\n",
                 {"ab"}},
        ReadCase{"ctrl_z_first",
                 "\x1a"
                 "abc\r\n",
                 {}},
        ReadCase{"high_bytes_kept", "\xa0\xfd\xc4\r\n", {"\xa0\xfd\xc4"}},
        ReadCase{"nul_bytes_kept", std::string("a\0b\r\n", 5), {std::string("a\0b", 3)}},
        ReadCase{"long_line_cut_at_255", repeat('x', 300) + "\r\nnext\r\n", {repeat('x', 255), "next"}},
        ReadCase{"line_of_255_kept_whole", repeat('y', 255) + "\r\n", {repeat('y', 255)}},
        ReadCase{"bare_lf_file_is_one_line",
                 repeat('z', 100) + "\n" + repeat('w', 5000) + "\n",
                 {repeat('z', 100) + "\n" + repeat('w', 154)}},
        ReadCase{"crlf_ends_the_buffer", "x\r\n" + repeat('a', block - 5) + "\r\nb", {"x", repeat('a', 255), "b"}},
        ReadCase{"crlf_split_by_the_buffer", repeat('a', block - 1) + "\r\nb", {repeat('a', 255), "b"}},
        ReadCase{"cr_ends_the_buffer_without_lf",
                 repeat('a', 9) + "\r" + repeat('b', block - 11) + "\rc\r\n",
                 {repeat('a', 9), repeat('b', 255), "c"}},
        ReadCase{"short_line_across_the_edge", repeat('a', block - 7) + "\r\nabcdef\r\n", {repeat('a', 255), "abcdef"}},
        ReadCase{"long_line_across_the_edge",
                 "x\r\n" + repeat('a', block - 103) + "\r\n" + repeat('b', 300) + "\r\n",
                 {"x", repeat('a', 255), repeat('b', 255)}},
        ReadCase{"ctrl_z_opens_the_next_block",
                 "a\r\n" + repeat('b', block - 4) +
                     "\r\x1a"
                     "c\r\n",
                 {"a", repeat('b', 255)}},
        ReadCase{"ctrl_z_after_the_buffer",
                 repeat('a', 10) + "\r\n" + repeat('b', block - 6) +
                     "\r\n\x1a"
                     "c",
                 {repeat('a', 10), repeat('b', 255)}},
        ReadCase{"ctrl_z_before_blocks_of_text", "a\r\n\x1a" + repeat('b', block) + "\r\nc\r\n", {"a"}}),
    CaseName());

// ---- End of the file ---------------------------------------------------------------

class EndOfFile : public InScratchFolder { };

TEST_F(EndOfFile, ShowsBeforeAByte26AndAfterTheLastLine)
{
    // The byte 26 stands directly after the last line end, so the end must show as soon as "two"
    // is read, without a third, empty line.
    write_bytes("data.txt", "one\r\ntwo\r\n\x1a");
    TextFile file;
    assign_text_file(file, "data.txt");
    ASSERT_EQ(open_text_file_for_reading(file), dos_ok);
    std::string line;
    EXPECT_FALSE(text_file_at_end(file));
    read_file_line(file, line);
    EXPECT_FALSE(text_file_at_end(file));
    read_file_line(file, line);
    EXPECT_EQ(line, "two");
    EXPECT_TRUE(text_file_at_end(file));
    close_text_file(file);
}

TEST_F(EndOfFile, HoldsForAFileThatIsNotOpenForReading)
{
    TextFile never_opened;
    // A file that was never assigned a name also counts as ended, so a reading loop over it stops
    // before its first read.
    EXPECT_TRUE(text_file_at_end(never_opened));
    TextFile written;
    assign_text_file(written, "out.txt");
    ASSERT_EQ(create_text_file(written), dos_ok);
    EXPECT_TRUE(text_file_at_end(written));
    close_text_file(written);
}

// ---- Memory ------------------------------------------------------------------------

// A large file is read through a small buffer: reading one of 256 MB (sparse,
// so it costs no disk) must not make the process grow by anything like it.
TEST_F(EndOfFile, ReadsALargeFileWithoutHoldingIt)
{
    constexpr off_t size = 256L * 1024 * 1024;
    int descriptor = open("big.txt", O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(descriptor, 0);
    // Growing the file this way leaves a hole that reads as zero bytes. The 7 bytes written next
    // start one byte before this end and finish exactly at the full size.
    ASSERT_EQ(ftruncate(descriptor, size - 6), 0);
    ASSERT_EQ(pwrite(descriptor, "\r\nend\r\n", 7, size - 7), 7);
    close(descriptor);

    // On Linux ru_maxrss is the peak of the process so far, in kilobytes, so the difference shows
    // how far reading pushed that peak up.
    rusage before{};
    getrusage(RUSAGE_SELF, &before);
    TextFile file;
    assign_text_file(file, "big.txt");
    ASSERT_EQ(open_text_file_for_reading(file), dos_ok);
    std::vector<std::string> lines = read_all_lines(file);
    close_text_file(file);
    rusage after{};
    getrusage(RUSAGE_SELF, &after);

    ASSERT_EQ(lines.size(), 2u);
    // The whole hole is one line of NUL bytes, cut to 255; the rest has to be skipped across many
    // blocks before "end" is found.
    EXPECT_EQ(lines[0], std::string(255, '\0'));
    EXPECT_EQ(lines[1], "end");
    long grown_kilobytes = after.ru_maxrss - before.ru_maxrss;
    // 16 MB is a sixteenth of the file: room for ordinary growth, but far too little for a reader
    // that holds the file or its long line.
    EXPECT_LT(grown_kilobytes, 16 * 1024);
}

}  // namespace
