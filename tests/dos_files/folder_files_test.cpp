// Files named in a folder held open, while the current directory is another:
// every operation finds the folder's file; files written only beside their
// target; the temporary files a signal removes and the ones a killed program
// leaves; what a name stands for.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "book_files/database_format.h"
#include "platform/dos_files/dos_files.h"
#include "platform/dos_files/file_copies.h"
#include "platform/dos_files/file_facts.h"
#include "platform/dos_files/file_lock.h"
#include "platform/dos_files/line_survey.h"
#include "platform/dos_files/temporary_copies.h"
#include "tests/support/scratch_folder.h"

namespace {

// The database lies in "db"; the current directory holds a decoy of the
// same name, which no operation may touch.
class FolderFiles : public InScratchFolder {
protected:
    void SetUp() override
    {
        InScratchFolder::SetUp();
        ASSERT_EQ(mkdir("db", 0755), 0);
        write_bytes("db/A.ktk", "--1\r\nX\r\n--2\r\n");
        write_bytes("A.ktk", "decoy");
        ASSERT_EQ(open_file_folder(db, "db"), dos_ok);
    }

    void TearDown() override
    {
        close_file_folder(db);
        chmod("db", 0755);
        InScratchFolder::TearDown();
    }

    FileFolder db;
};

// A process that has ended, whose number no running process has.
long ended_process()
{
    pid_t child = fork();
    if (child == 0)
        _exit(0);
    waitpid(child, nullptr, 0);
    return child;
}

TEST_F(FolderFiles, EveryOperationTakesTheNameInTheFolder)
{
    TextFile file;
    assign_text_file(file, "A.ktk", db);
    ASSERT_EQ(open_text_file_for_reading(file), dos_ok);
    std::string line;
    read_file_line(file, line);
    EXPECT_EQ(line, "--1");
    close_text_file(file);

    LineSurvey survey;
    ASSERT_EQ(open_line_survey(survey, "A.ktk", db), dos_ok);
    EXPECT_EQ(survey_file_size(survey), 13u);
    close_line_survey(survey);

    FileLock lock;
    EXPECT_EQ(lock_file(lock, "A.ktk", 0, db), dos_ok);
    unlock_file(lock);
    EXPECT_EQ(read_database_ending("A.ktk", db).last_number, 2);

    assign_text_file(file, "A.ktk", db);
    ASSERT_EQ(open_text_file_for_appending_to_copy(file), dos_ok);
    write_file_line(file, "Y");
    ASSERT_EQ(close_text_file(file), dos_ok);
    EXPECT_EQ(copy_file_without_replacing("A.ktk", "A.ktk.bak", db), dos_ok);

    EXPECT_EQ(read_bytes("db/A.ktk"), "--1\r\nX\r\n--2\r\nY\r\n");
    EXPECT_EQ(read_bytes("db/A.ktk.bak"), "--1\r\nX\r\n--2\r\nY\r\n");
    EXPECT_EQ(folder_entries("db"), (std::vector<std::string>{"A.ktk", "A.ktk.bak"}));
    EXPECT_EQ(read_bytes("A.ktk"), "decoy");
    EXPECT_EQ(open_file_folder(db, "none"), dos_path_not_found);
}

TEST_F(FolderFiles, AFolderThatTakesNoNewFileGets82AndKeepsItsFile)
{
    ASSERT_EQ(chmod("db", 0555), 0);
    TextFile file;
    assign_text_file(file, "A.ktk", db);
    EXPECT_EQ(create_text_file_beside(file), dos_cannot_make_entry);
    write_file_line(file, "NEW");
    close_text_file(file);
    assign_text_file(file, "A.ktk", db);
    EXPECT_EQ(open_text_file_for_appending_to_copy(file), dos_cannot_make_entry);
    close_text_file(file);
    EXPECT_EQ(copy_file_without_replacing("A.ktk", "A.ktk.bak", db), dos_cannot_make_entry);
    EXPECT_EQ(read_bytes("db/A.ktk"), "--1\r\nX\r\n--2\r\n");
    EXPECT_EQ(folder_entries("db"), std::vector<std::string>{"A.ktk"});
    // Only "konfig.dtb"-like files may still be written over in place.
    assign_text_file(file, "A.ktk", db);
    ASSERT_EQ(create_text_file(file), dos_ok);
    write_file_line(file, "IN PLACE");
    ASSERT_EQ(close_text_file(file), dos_ok);
    EXPECT_EQ(read_bytes("db/A.ktk"), "IN PLACE\r\n");
}

TEST_F(FolderFiles, ALinkedTargetIsReplacedWhereItLiesAndTheLinkStays)
{
    ASSERT_EQ(mkdir("db/real", 0755), 0);
    write_bytes("db/real/B.ktk", "old");
    ASSERT_EQ(symlink("real/B.ktk", "db/B.ktk"), 0);
    TextFile file;
    assign_text_file(file, "B.ktk", db);
    ASSERT_EQ(create_text_file_beside(file), dos_ok);
    write_file_text(file, "new");
    ASSERT_EQ(close_text_file(file), dos_ok);
    EXPECT_EQ(read_bytes("db/real/B.ktk"), "new");
    struct stat status { };
    ASSERT_EQ(lstat("db/B.ktk", &status), 0);
    EXPECT_TRUE(S_ISLNK(status.st_mode));
    EXPECT_EQ(folder_entries("db/real"), std::vector<std::string>{"B.ktk"});
}

TEST_F(FolderFiles, FactsTellTheKindAndTheSameFileByAnyName)
{
    ASSERT_EQ(link("db/A.ktk", "db/second.ktk"), 0);
    FileFacts one;
    FileFacts two;
    FileFacts decoy;
    ASSERT_EQ(read_file_facts("A.ktk", one, db), dos_ok);
    ASSERT_EQ(read_file_facts("db/second.ktk", two), dos_ok);
    ASSERT_EQ(read_file_facts("A.ktk", decoy), dos_ok);
    EXPECT_TRUE(same_file(one, two));
    EXPECT_FALSE(same_file(one, decoy));
    EXPECT_EQ(one.kind, FileKind::regular);
    FileFacts device;
    ASSERT_EQ(read_file_facts("/dev/zero", device), dos_ok);
    EXPECT_EQ(device.kind, FileKind::other);
    EXPECT_EQ(read_file_facts("none", device, db), dos_file_not_found);
}

TEST_F(FolderFiles, ASignalHandlerRemovesTheCopyBeingWritten)
{
    TextFile file;
    assign_text_file(file, "A.ktk", db);
    ASSERT_EQ(open_text_file_for_appending_to_copy(file), dos_ok);
    ASSERT_EQ(folder_entries("db").size(), 2u);
    remove_temporary_files();
    EXPECT_EQ(folder_entries("db"), std::vector<std::string>{"A.ktk"});
    abandon_text_file(file);
    // Once the copy has taken the file's place, nothing is left to remove.
    assign_text_file(file, "A.ktk", db);
    ASSERT_EQ(open_text_file_for_appending_to_copy(file), dos_ok);
    write_file_line(file, "Y");
    ASSERT_EQ(close_text_file(file), dos_ok);
    remove_temporary_files();
    EXPECT_EQ(read_bytes("db/A.ktk"), "--1\r\nX\r\n--2\r\nY\r\n");
}

TEST_F(FolderFiles, CopiesOfAnEndedProcessAreRemovedThoseOfARunningOneKept)
{
    std::string ended = ".A.ktk." + std::to_string(ended_process()) + "-1-ab-0.tmp";
    std::string running = ".A.ktk." + std::to_string(getpid()) + "-1-cd-0.tmp";
    // Names that only look like a copy of an ended process: no dash after
    // the number, another ending, a folder.
    std::string no_dash = ".A.ktk." + std::to_string(ended_process()) + ".tmp";
    std::string not_tmp = ".A.ktk." + std::to_string(ended_process()) + "-1-ab-0.bak";
    for (const std::string& name :
         {ended, running, std::string(".A.ktk.x-1.tmp"), std::string(".B.ktk.1-1.tmp"), no_dash, not_tmp})
        write_bytes("db/" + name, "copy");
    std::string folder_named_so = ".A.ktk." + std::to_string(ended_process()) + "-1-ef-0.tmp";
    ASSERT_EQ(mkdir(("db/" + folder_named_so).c_str(), 0755), 0);
    std::vector<TemporaryCopy> copies;
    ASSERT_EQ(find_temporary_copies(db, "A.ktk", copies), dos_ok);
    ASSERT_EQ(copies.size(), 2u);
    for (const TemporaryCopy& copy : copies) {
        EXPECT_EQ(copy.process_running, copy.name == running) << copy.name;
        EXPECT_EQ(copy.size, 4u);
    }
    int removed = 0;
    ASSERT_EQ(remove_abandoned_copies(db, "A.ktk", removed), dos_ok);
    EXPECT_EQ(removed, 1);
    std::vector<std::string> kept = {running, ".A.ktk.x-1.tmp", ".B.ktk.1-1.tmp", "A.ktk",
                                     no_dash, not_tmp,          folder_named_so};
    std::sort(kept.begin(), kept.end());
    EXPECT_EQ(folder_entries("db"), kept);
}

// A process of another user that the kernel will not signal still runs:
// its copy stays. Run as root, the check is made by a child that is
// nobody; the folder lets it remove what it wrongly would.
TEST_F(FolderFiles, ACopyOfAnotherUsersRunningProcessIsKept)
{
    const std::string others = ".A.ktk.1-1-ab-0.tmp";  // process 1 runs, and belongs to root
    write_bytes("db/" + others, "copy");
    ASSERT_EQ(chmod("db", 0777), 0);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        if (getuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0))
            _exit(3);
        int removed = -1;
        int result = remove_abandoned_copies(db, "A.ktk", removed);
        _exit(result == dos_ok && removed == 0 ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_TRUE(entry_exists("db/" + others));
}

}  // namespace
