// Failed file operations: their result codes, the failed state that stops a
// file, and a full disk.
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <string_view>

#include <sys/stat.h>
#include <unistd.h>

#include "platform/dos_files/dos_files.h"
#include "tests/support/case_name.h"
#include "tests/support/scratch_folder.h"

namespace {

class FileFailures : public InScratchFolder { };

// ---- Result codes ------------------------------------------------------------------

int open_for_reading(std::string_view name)
{
    TextFile file;
    assign_text_file(file, name);
    return open_text_file_for_reading(file);
}

int open_for_appending(std::string_view name)
{
    TextFile file;
    assign_text_file(file, name);
    return open_text_file_for_appending(file);
}

int create(std::string_view name)
{
    TextFile file;
    assign_text_file(file, name);
    // The caller gets the code of the create; the close puts the new file in its place, and after
    // a failed create it would only repeat the same code.
    int result = create_text_file(file);
    close_text_file(file);
    return result;
}

// The target is always taken, so "missing.txt" also shows that a missing source is reported as
// dos_file_not_found and not as dos_file_exists.
int rename_to_kept(std::string_view name)
{
    return rename_file_without_replacing(name, "kept.txt");
}

// The source always exists here, so a failure can only come from the target name.
int rename_file_to(std::string_view name)
{
    return rename_file_without_replacing("file.txt", name);
}

struct CodeCase {
    const char* name;
    // One path in and one code out, so that operations with different parameters fit the same
    // table through the small wrappers.
    int (*operation)(std::string_view);
    // For the renames this is the source in rename_to_kept and the target in rename_file_to.
    const char* path;
    int code;
};

class ResultCodes : public InScratchFolder, public ::testing::WithParamInterface<CodeCase> { };

// Set-up: a file "file.txt", a file "kept.txt" and a directory "dir".
TEST_P(ResultCodes, AreTheDosCodes)
{
    write_bytes("file.txt", "x\r\n");
    write_bytes("kept.txt", "k\r\n");
    mkdir("dir", 0755);
    EXPECT_EQ(GetParam().operation(GetParam().path), GetParam().code);
}

int change(std::string_view path)
{
    return change_directory(path);
}

int make(std::string_view path)
{
    return make_directory(path);
}

// For a file, a missing last part gives dos_file_not_found, and a missing or non-directory parent
// gives dos_path_not_found. Changing directory gives dos_path_not_found for a missing last part
// too. Making a directory over any existing entry is dos_access_denied; "c:" falls under this
// because it stands for ".", which exists. An empty path is accepted by the directory change,
// which stays put, but refused when making a directory.
INSTANTIATE_TEST_SUITE_P(
    Operations, ResultCodes,
    ::testing::Values(CodeCase{"read_missing_file", open_for_reading, "missing.txt", dos_file_not_found},
                      CodeCase{"read_in_missing_dir", open_for_reading, "nodir\\file.txt", dos_path_not_found},
                      CodeCase{"read_through_a_file", open_for_reading, "file.txt\\x", dos_path_not_found},
                      CodeCase{"read_other_drive", open_for_reading, "D:\\file.txt", dos_invalid_drive},
                      CodeCase{"read_drive_c_relative", open_for_reading, "c:file.txt", dos_ok},
                      CodeCase{"append_missing_file", open_for_appending, "missing.txt", dos_file_not_found},
                      CodeCase{"append_in_missing_dir", open_for_appending, "nodir/file.txt", dos_path_not_found},
                      CodeCase{"append_other_drive", open_for_appending, "a:file.txt", dos_invalid_drive},
                      CodeCase{"create_in_missing_dir", create, "nodir\\new.txt", dos_path_not_found},
                      CodeCase{"create_other_drive", create, "Z:new.txt", dos_invalid_drive},
                      CodeCase{"create_in_dir", create, "dir\\new.txt", dos_ok},
                      CodeCase{"chdir_missing", change, "nodir", dos_path_not_found},
                      CodeCase{"chdir_to_a_file", change, "file.txt", dos_path_not_found},
                      CodeCase{"chdir_other_drive", change, "D:", dos_invalid_drive},
                      CodeCase{"chdir_other_drive_path", change, "d:\\dir", dos_invalid_drive},
                      CodeCase{"chdir_empty", change, "", dos_ok}, CodeCase{"chdir_drive_alone", change, "C:", dos_ok},
                      CodeCase{"mkdir_existing_dir", make, "dir", dos_access_denied},
                      CodeCase{"mkdir_existing_file", make, "file.txt", dos_access_denied},
                      CodeCase{"mkdir_drive_alone", make, "c:", dos_access_denied},
                      CodeCase{"mkdir_empty", make, "", dos_path_not_found},
                      CodeCase{"mkdir_in_missing_dir", make, "nodir\\sub", dos_path_not_found},
                      CodeCase{"mkdir_other_drive", make, "Q:\\new", dos_invalid_drive},
                      CodeCase{"mkdir_new", make, "C:new", dos_ok},
                      CodeCase{"rename_missing", rename_to_kept, "missing.txt", dos_file_not_found},
                      CodeCase{"rename_over_existing", rename_file_to, "kept.txt", dos_file_exists},
                      CodeCase{"rename_over_directory", rename_file_to, "dir", dos_file_exists},
                      CodeCase{"rename_into_missing_dir", rename_file_to, "nodir\\new.txt", dos_path_not_found},
                      CodeCase{"rename_other_drive", rename_file_to, "B:new.txt", dos_invalid_drive}),
    CaseName());

TEST_F(FileFailures, RenameWithoutReplacingMovesOnlyToAFreeName)
{
    write_bytes("old.txt", "old\r\n");
    write_bytes("taken.txt", "taken\r\n");
    // A refused rename must leave both files untouched, so the contents are checked on each side
    // and not just the code.
    EXPECT_EQ(rename_file_without_replacing("old.txt", "taken.txt"), dos_file_exists);
    EXPECT_EQ(read_bytes("old.txt"), "old\r\n");
    EXPECT_EQ(read_bytes("taken.txt"), "taken\r\n");
    EXPECT_EQ(rename_file_without_replacing("old.txt", "new.txt"), dos_ok);
    EXPECT_FALSE(entry_exists("old.txt"));
    EXPECT_EQ(read_bytes("new.txt"), "old\r\n");
}

struct ErrnoCase {
    int error_number;
    int code;
};

TEST(ErrnoMapping, GivesTheNearestDosCode)
{
    // The codes are plain numbers, so the test pins the values themselves and not just the names.
    // Several errors fold into one code: a read-only file system and a missing permission both
    // give 5, and a full disk, an exceeded quota and a file grown too large all give 101.
    const ErrnoCase cases[] = {
        {ENOENT, 2},   {ENOTDIR, 3}, {EACCES, 5},   {EPERM, 5},  {EROFS, 5},  {EISDIR, 5},
        {ENOSPC, 101}, {EFBIG, 101}, {EDQUOT, 101}, {EMFILE, 4}, {ENFILE, 4},
    };
    for (const ErrnoCase& c : cases)
        EXPECT_EQ(dos_result_from_errno(c.error_number), c.code) << "errno " << c.error_number;
}

// ---- The failed state --------------------------------------------------------------

TEST_F(FileFailures, AFailedOpenForReadingReadsEmptyAndEndedAndKeepsItsCode)
{
    TextFile file;
    assign_text_file(file, "missing.txt");
    EXPECT_EQ(open_text_file_for_reading(file), dos_file_not_found);
    // Old text in the string shows that a failed read clears it, so a caller who ignores the code
    // does not process the previous line again.
    std::string line = "stale";
    EXPECT_EQ(read_file_line(file, line), dos_file_not_found);
    EXPECT_EQ(line, "");
    // A failed file has to count as ended, or a loop that reads until the end would never stop.
    EXPECT_TRUE(text_file_at_end(file));
    EXPECT_EQ(close_text_file(file), dos_file_not_found);

    // Opened anew once the file exists, it reads normally.
    write_bytes("missing.txt", "here\r\n");
    // The name is not assigned again: it survives the failed open and the close, and a successful
    // open clears the old code.
    ASSERT_EQ(open_text_file_for_reading(file), dos_ok);
    EXPECT_EQ(read_file_line(file, line), dos_ok);
    EXPECT_EQ(line, "here");
    close_text_file(file);
}

TEST_F(FileFailures, AFailedCreateLosesItsWritesAndDoesNotStopAnotherFile)
{
    // Both files are open at once to show that a failure is kept in its own TextFile and not in a
    // state shared by all files.
    TextFile broken;
    TextFile good;
    assign_text_file(broken, "nodir\\konfig.dtb");
    assign_text_file(good, "konfig.dtb");
    EXPECT_EQ(create_text_file(broken), dos_path_not_found);
    ASSERT_EQ(create_text_file(good), dos_ok);
    // The write repeats the code of the failed create and not a code of its own, so the first
    // cause is what the caller sees up to the close.
    EXPECT_EQ(write_file_line(broken, "lost"), dos_path_not_found);
    EXPECT_EQ(write_file_line(good, "kept"), dos_ok);
    EXPECT_EQ(close_text_file(broken), dos_path_not_found);
    EXPECT_EQ(close_text_file(good), dos_ok);
    EXPECT_EQ(read_bytes("konfig.dtb"), "kept\r\n");
    EXPECT_EQ(folder_entries("."), std::vector<std::string>{"konfig.dtb"});
}

TEST_F(FileFailures, AMisusedFileStopsAndAssigningClearsTheFailure)
{
    write_bytes("data.txt", "old\r\n");
    TextFile file;
    assign_text_file(file, "data.txt");
    ASSERT_EQ(create_text_file(file), dos_ok);
    std::string line;
    // Reading a file opened for writing is the misuse. Its exact code is left open; what counts is
    // that the later write and close repeat the same one.
    int code = read_file_line(file, line);
    EXPECT_NE(code, dos_ok);
    EXPECT_EQ(write_file_line(file, "lost"), code);
    EXPECT_EQ(close_text_file(file), code);
    // A created file replaces its target only at a successful close, so after the failure the old
    // contents are still there.
    EXPECT_EQ(read_bytes("data.txt"), "old\r\n");

    assign_text_file(file, "data.txt");
    EXPECT_EQ(file.failure, dos_ok);
    EXPECT_EQ(file.mode, TextFileMode::closed);
    ASSERT_EQ(open_text_file_for_reading(file), dos_ok);
    EXPECT_EQ(read_file_line(file, line), dos_ok);
    EXPECT_EQ(line, "old");
    close_text_file(file);
}

TEST_F(FileFailures, AnAppendedFileDeletedWhileOpenKeptNothingAndSaysSo)
{
    // The run without the deletion is the control: it shows that the close reports
    // dos_file_not_found because of the deletion and not in every case.
    for (bool deleted : {false, true}) {
        SCOPED_TRACE(deleted ? "deleted while open" : "left alone");
        write_bytes("data.ktk", "--1\r\n");
        TextFile file;
        assign_text_file(file, "data.ktk");
        ASSERT_EQ(open_text_file_for_appending(file), dos_ok);
        if (deleted)
            std::filesystem::remove("data.ktk");
        // Linux lets an open file be written after its name is gone, so the write reports success
        // and the loss shows only at the close.
        EXPECT_EQ(write_file_line(file, "NOVAK"), dos_ok);
        EXPECT_EQ(close_appended_file_whole(file), deleted ? dos_file_not_found : dos_ok);
        EXPECT_EQ(entry_exists("data.ktk"), !deleted);
        if (!deleted) {
            EXPECT_EQ(read_bytes("data.ktk"), "--1\r\nNOVAK\r\n");
        }
    }
}

// ---- Name lengths ------------------------------------------------------------------

TEST_F(FileFailures, FileNamesCountWith79CharactersAndDirectoriesWith127)
{
    std::string file_name = std::string(79, 'f');
    TextFile file;
    // The name is cut without an error: 79 characters and the 7 of "IGNORED" go in, and the first
    // 79 are kept and used on the disk.
    assign_text_file(file, file_name + "IGNORED");
    EXPECT_EQ(file.name, file_name);
    ASSERT_EQ(create_text_file(file), dos_ok);
    ASSERT_EQ(close_text_file(file), dos_ok);
    EXPECT_TRUE(entry_exists(file_name));

    std::string directory_name = std::string(127, 'd');
    ASSERT_EQ(make_directory(directory_name + "IGNORED"), dos_ok);
    EXPECT_TRUE(entry_exists(directory_name));
    // Cut to 127 characters this is the same name as the directory just made, hence the refusal; a
    // longer limit would have made a second directory.
    EXPECT_EQ(make_directory(directory_name + "OTHER"), dos_access_denied);
    // The change of directory cuts at the same length as the making, so a directory made from an
    // overlong name can be entered by it.
    ASSERT_EQ(change_directory(directory_name + "ANYTHING"), dos_ok);
    EXPECT_EQ(std::filesystem::current_path().string(), folder + "/" + directory_name);
}

}  // namespace
