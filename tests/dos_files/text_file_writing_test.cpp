// Writing text files: line ends, creating, appending, atomic replacement,
// read-only targets and the permissions of new files.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include <sys/stat.h>

#include "platform/dos_files/dos_files.h"
#include "tests/support/case_name.h"
#include "tests/support/scratch_folder.h"

namespace {

// ---- Creating ---------------------------------------------------------------------

class WritingFiles : public InScratchFolder { };

mode_t permissions_of(const std::string& path)
{
    struct stat status { };
    stat(path.c_str(), &status);
    return status.st_mode & 07777;
}

TEST_F(WritingFiles, WritesTextAndLinesWithCrLfAndNothingAtClose)
{
    TextFile file;
    assign_text_file(file, "out.txt");
    ASSERT_EQ(create_text_file(file), dos_ok);
    EXPECT_EQ(write_file_text(file, "ab"), dos_ok);
    EXPECT_EQ(write_file_line(file, "cd"), dos_ok);
    EXPECT_EQ(write_file_line(file, ""), dos_ok);
    EXPECT_EQ(write_file_line(file, std::string(5000, 'e')), dos_ok);
    EXPECT_EQ(close_text_file(file), dos_ok);
    EXPECT_EQ(read_bytes("out.txt"), "abcd\r\n\r\n" + std::string(5000, 'e') + "\r\n");
}

TEST_F(WritingFiles, CreateEmptiesAnExistingFile)
{
    write_bytes("out.txt", "a much longer old content\r\n");
    TextFile file;
    assign_text_file(file, "out.txt");
    ASSERT_EQ(create_text_file(file), dos_ok);
    ASSERT_EQ(close_text_file(file), dos_ok);
    EXPECT_EQ(read_bytes("out.txt"), "");
    ASSERT_EQ(create_text_file(file), dos_ok);
    write_file_line(file, "x");
    ASSERT_EQ(close_text_file(file), dos_ok);
    EXPECT_EQ(read_bytes("out.txt"), "x\r\n");
}

TEST_F(WritingFiles, ReplacesTheTargetOnlyAtCloseAndLeavesNoTemporaryFile)
{
    write_bytes("konfig.dtb", "old\r\n");
    TextFile file;
    assign_text_file(file, "konfig.dtb");
    ASSERT_EQ(create_text_file(file), dos_ok);
    write_file_line(file, std::string(10000, 'n'));
    EXPECT_EQ(read_bytes("konfig.dtb"), "old\r\n");
    ASSERT_EQ(close_text_file(file), dos_ok);
    EXPECT_EQ(read_bytes("konfig.dtb"), std::string(10000, 'n') + "\r\n");
    EXPECT_EQ(folder_entries("."), std::vector<std::string>{"konfig.dtb"});
}

TEST_F(WritingFiles, ANewFileAppearsOnlyAtClose)
{
    TextFile file;
    assign_text_file(file, "new.txt");
    ASSERT_EQ(create_text_file(file), dos_ok);
    write_file_line(file, "x");
    EXPECT_FALSE(entry_exists("new.txt"));
    ASSERT_EQ(close_text_file(file), dos_ok);
    EXPECT_EQ(read_bytes("new.txt"), "x\r\n");
}

TEST_F(WritingFiles, WritesThroughASymbolicLink)
{
    write_bytes("real.txt", "old\r\n");
    ASSERT_EQ(symlink("real.txt", "link.txt"), 0);
    TextFile file;
    assign_text_file(file, "link.txt");
    ASSERT_EQ(create_text_file(file), dos_ok);
    write_file_line(file, "new");
    ASSERT_EQ(close_text_file(file), dos_ok);
    EXPECT_EQ(read_bytes("real.txt"), "new\r\n");
    struct stat status { };
    ASSERT_EQ(lstat("link.txt", &status), 0);
    EXPECT_TRUE(S_ISLNK(status.st_mode));
}

// ---- Permissions -------------------------------------------------------------------

TEST_F(WritingFiles, ANewFileGetsTheUsualPermissionsAndAReplacedOneKeepsItsOwn)
{
    mode_t previous = umask(022);
    write_bytes("private.txt", "old\r\n");
    chmod("private.txt", 0640);
    TextFile file;
    assign_text_file(file, "fresh.txt");
    ASSERT_EQ(create_text_file(file), dos_ok);
    close_text_file(file);
    assign_text_file(file, "private.txt");
    ASSERT_EQ(create_text_file(file), dos_ok);
    close_text_file(file);
    umask(previous);
    EXPECT_EQ(permissions_of("fresh.txt"), 0644u);
    EXPECT_EQ(permissions_of("private.txt"), 0640u);
}

struct DeniedCase {
    const char* name;
    const char* path;
    int (*open)(TextFile&);
};

class DeniedTargets : public InScratchFolder, public ::testing::WithParamInterface<DeniedCase> { };

// Set-up: a read-only file, a directory, and a directory nobody may write.
TEST_P(DeniedTargets, GiveAccessDeniedAndStayUntouched)
{
    write_bytes("readonly.txt", "keep\r\n");
    chmod("readonly.txt", 0444);
    mkdir("folder", 0755);
    mkdir("locked", 0755);
    write_bytes("locked/inside.txt", "keep\r\n");
    chmod("locked", 0555);

    TextFile file;
    assign_text_file(file, GetParam().path);
    EXPECT_EQ(GetParam().open(file), dos_access_denied);
    EXPECT_EQ(file.mode, TextFileMode::closed);
    EXPECT_EQ(close_text_file(file), dos_access_denied);
    EXPECT_EQ(read_bytes("readonly.txt"), "keep\r\n");
    EXPECT_EQ(folder_entries("locked"), std::vector<std::string>{"inside.txt"});
    EXPECT_EQ(folder_entries("."), (std::vector<std::string>{"folder", "locked", "readonly.txt"}));
}

INSTANTIATE_TEST_SUITE_P(
    CreateAndAppend, DeniedTargets,
    ::testing::Values(DeniedCase{"create_read_only_file", "readonly.txt", create_text_file},
                      DeniedCase{"append_read_only_file", "readonly.txt", open_text_file_for_appending},
                      DeniedCase{"create_over_directory", "folder", create_text_file},
                      DeniedCase{"append_to_directory", "folder", open_text_file_for_appending},
                      DeniedCase{"read_directory", "folder", open_text_file_for_reading},
                      DeniedCase{"create_in_locked_directory", "locked\\new.txt", create_text_file}),
    CaseName());

// ---- Appending ---------------------------------------------------------------------

struct AppendCase {
    const char* name;
    std::string before;
    std::optional<std::string> line;  // none: opened and closed only
    std::string after;
};

class Appending : public InScratchFolder, public ::testing::WithParamInterface<AppendCase> { };

TEST_P(Appending, CutsBeforeAByte26NearTheEndThenAppends)
{
    write_bytes("data.ktk", GetParam().before);
    TextFile file;
    assign_text_file(file, "data.ktk");
    ASSERT_EQ(open_text_file_for_appending(file), dos_ok);
    if (GetParam().line) {
        EXPECT_EQ(write_file_line(file, *GetParam().line), dos_ok);
    }
    EXPECT_EQ(close_text_file(file), dos_ok);
    EXPECT_EQ(read_bytes("data.ktk"), GetParam().after);
}

const std::string a10(10, 'a');
const std::string a9(9, 'a');
const std::string b127(127, 'b');
const std::string b128(128, 'b');

INSTANTIATE_TEST_SUITE_P(
    ByteFixtures, Appending,
    ::testing::Values(AppendCase{"plain", "--1\r\n", "X", "--1\r\nX\r\n"}, AppendCase{"empty_file", "", "X", "X\r\n"},
                      AppendCase{"trailing_ctrl_z", "--1\r\n\x1a", "X", "--1\r\nX\r\n"},
                      AppendCase{"ctrl_z_then_rubbish", "--1\r\n\x1a junk \x1a\r\n", "X", "--1\r\nX\r\n"},
                      AppendCase{"only_a_ctrl_z", "\x1a", "X", "X\r\n"},
                      AppendCase{"ctrl_z_first_of_last_128", a10 + "\x1a" + b127, "X", a10 + "X\r\n"},
                      AppendCase{"ctrl_z_just_before_last_128", a9 + "\x1a" + b128, "X", a9 + "\x1a" + b128 + "X\r\n"},
                      AppendCase{"open_and_close_still_cuts", "--1\r\n\x1a", std::nullopt, "--1\r\n"},
                      AppendCase{"open_and_close_changes_nothing_else", "--1\r\n", std::nullopt, "--1\r\n"}),
    CaseName());

}  // namespace
