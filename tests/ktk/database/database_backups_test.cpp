// The backups that rewrites keep: numbered names that only ours read as
// ours, the last three kept with the newest among them, repair's and the
// address book's backups never removed, and no backup left by a rewrite that
// did not go through.
#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <vector>

#include <sys/stat.h>

#include "ktk/database/database_backups.h"
#include "ktk/database/database_rewriting.h"
#include "platform/dos_files/file_system_calls.h"
#include "tests/support/scratch_folder.h"

namespace {

std::string database_of(const std::string& first)
{
    std::string text = "--1\r\n" + first + "\r\n";
    for (int field = 1; field < field_count; ++field)
        text += "\r\n";
    return text + "--2\r\n";
}

// Rewrites A.ktk with its one record's first value made `first`; the code.
int rewrite_to(const std::string& first, std::string& backup)
{
    DatabaseSnapshot snapshot;
    std::string why;
    EXPECT_TRUE(read_database_snapshot("A.ktk", FileFolder{}, snapshot, why)) << why;
    RecordChanges changes;
    changes.replaced[1][0] = first;
    RewriteResult result;
    int code = rewrite_database("A.ktk", FileFolder{}, snapshot, changes, result);
    close_database_snapshot(snapshot);
    backup = result.backup;
    return code;
}

struct NameCase {
    const char* entry;
    std::uint64_t number;  // 0: no numbered backup of A.ktk
};

TEST(NumberedBackupNames, OnlyTheNamesOfOurBackupsOfTheFileCount)
{
    const NameCase cases[] = {
        {"A.ktk.~1~", 1},
        {"A.ktk.~12~", 12},
        {"A.ktk.~0~", 0},
        {"A.ktk.~01~", 0},
        {"A.ktk.~~", 0},
        {"A.ktk.~1", 0},
        {"A.ktk.~1x~", 0},
        {"A.ktk.bak", 0},
        {"A.ktk.bak2", 0},
        {"B.ktk.~1~", 0},
        {"xA.ktk.~1~", 0},
        {"A.ktk.sync.~1~", 0},
        {"A.ktk~1~", 0},
        {"A.ktk.~-1~", 0},
        {"A.ktk.~1234567890123456789~", 0},  // more digits than any count of rewrites
    };
    for (const NameCase& c : cases)
        EXPECT_EQ(numbered_backup_number(c.entry, "A.ktk"), c.number) << c.entry;
    EXPECT_EQ(numbered_backup_name("A.ktk", 7), "A.ktk.~7~");
    // A name near the file layer's limit is cut to make room for the number,
    // and read back as the same file's.
    std::string longest(dos_name_length, 'L');
    for (std::uint64_t number : {1u, 10u, 12345u}) {
        std::string backup = numbered_backup_name(longest, number);
        EXPECT_EQ(backup.size(), dos_name_length) << backup;
        EXPECT_EQ(numbered_backup_number(backup, longest), number) << backup;
    }
}

class NumberedBackups : public InScratchFolder {
protected:
    void TearDown() override
    {
        file_system_calls() = system_file_calls();
        InScratchFolder::TearDown();
    }
};

TEST_F(NumberedBackups, TheLastThreeAreKeptTheNewestAmongThem)
{
    write_bytes("A.ktk", database_of("V0"));
    // Another program's backups and repair's are no numbered ones of ours.
    write_bytes("A.ktk.bak", "repair's");
    write_bytes("A.ktk.bak2", "the address book's");
    write_bytes("B.ktk.~1~", "another database's");
    std::string backup;
    for (int run = 1; run <= 5; ++run) {
        ASSERT_EQ(rewrite_to("V" + std::to_string(run), backup), dos_ok);
        EXPECT_EQ(backup, "A.ktk.~" + std::to_string(run) + "~");
        EXPECT_EQ(read_bytes(backup), database_of("V" + std::to_string(run - 1)));
    }
    EXPECT_EQ(folder_entries("."), (std::vector<std::string>{"A.ktk", "A.ktk.bak", "A.ktk.bak2", "A.ktk.~3~",
                                                             "A.ktk.~4~", "A.ktk.~5~", "B.ktk.~1~"}));
    EXPECT_EQ(read_bytes("A.ktk.bak"), "repair's");
    // A gap left by a removed backup: the next number is above the highest.
    ASSERT_EQ(std::remove("A.ktk.~4~"), 0);
    ASSERT_EQ(rewrite_to("V6", backup), dos_ok);
    EXPECT_EQ(backup, "A.ktk.~6~");
    EXPECT_EQ(folder_entries("."), (std::vector<std::string>{"A.ktk", "A.ktk.bak", "A.ktk.bak2", "A.ktk.~3~",
                                                             "A.ktk.~5~", "A.ktk.~6~", "B.ktk.~1~"}));
}

TEST_F(NumberedBackups, RepairsBackupsAreKeptForGood)
{
    // A separator out of sequence, renumbered by the first repair; every
    // repair keeps the old file.
    std::string damaged = database_of("X");
    write_bytes("A.ktk", damaged.replace(damaged.size() - 3, 1, "7"));
    std::string backup;
    for (int run = 1; run <= 4; ++run) {
        ASSERT_EQ(renumber_database("A.ktk", FileFolder{}, Renumbering{1}, backup), dos_ok);
        EXPECT_EQ(backup, run == 1 ? std::string("A.ktk.bak") : "A.ktk.bak" + std::to_string(run));
    }
    EXPECT_EQ(folder_entries("."),
              (std::vector<std::string>{"A.ktk", "A.ktk.bak", "A.ktk.bak2", "A.ktk.bak3", "A.ktk.bak4"}));
}

// Fails the flush of the second plain file flushed: the new database,
// after its backup has been written.
int plain_files_flushed = 0;

int failing_second_file_fsync(int descriptor)
{
    struct stat status { };
    if (fstat(descriptor, &status) == 0 && S_ISREG(status.st_mode) && ++plain_files_flushed == 2) {
        errno = EIO;
        return -1;
    }
    return system_file_calls().fsync(descriptor);
}

TEST_F(NumberedBackups, ARewriteThatFailsLeavesNoBackupAndRemovesNone)
{
    write_bytes("A.ktk", database_of("V0"));
    std::string backup;
    for (int run = 1; run <= 3; ++run)
        ASSERT_EQ(rewrite_to("V" + std::to_string(run), backup), dos_ok);
    std::vector<std::string> before = folder_entries(".");
    plain_files_flushed = 0;
    file_system_calls().fsync = failing_second_file_fsync;
    EXPECT_EQ(rewrite_to("V4", backup), dos_disk_write_error);
    file_system_calls() = system_file_calls();
    EXPECT_EQ(backup, "");
    EXPECT_EQ(read_bytes("A.ktk"), database_of("V3"));
    EXPECT_EQ(folder_entries("."), before);
}

}  // namespace
