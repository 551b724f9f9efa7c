// Many files of a folder replaced together: their permissions and the
// entries a batch refuses; a signal that ends the program while thousands
// of temporary files wait, also half-way through the renames; the names a
// killed batch leaves; the stamps that tell a file changed since it was
// last seen.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/dos_files/file_batches.h"
#include "platform/dos_files/file_copies.h"
#include "platform/dos_files/file_system_calls.h"
#include "platform/dos_files/folder_entries.h"
#include "platform/dos_files/temporary_copies.h"
#include "tests/support/scratch_folder.h"

namespace {

constexpr int many = 1500;  // more than two pages of notes hold

std::string card_name(int number)
{
    char name[48];
    std::snprintf(name, sizeof name, "%08d-0000-5000-8000-000000000000.vcf", number);
    return name;
}

// The names in the current folder that are temporary files of the layer.
std::vector<std::string> temporaries()
{
    std::vector<std::string> found;
    for (const std::string& entry : folder_entries(".")) {
        std::string stem;
        long process = 0;
        if (read_temporary_name(entry, stem, process))
            found.push_back(entry);
    }
    return found;
}

class FileBatches : public InScratchFolder {
protected:
    void TearDown() override
    {
        file_system_calls() = system_file_calls();
        chmod(folder.c_str(), 0755);
        InScratchFolder::TearDown();
    }

    // A batch that writes "new N" into the first `count` cards.
    void add_cards(FileBatch& batch, int count)
    {
        open_file_batch(batch, FileFolder{});
        for (int number = 0; number < count; ++number)
            ASSERT_EQ(add_file_to_batch(batch, card_name(number), "new " + std::to_string(number)), dos_ok);
    }
};

TEST_F(FileBatches, ANewFileGetsTheUsualPermissionsAReplacedOneItsOwn)
{
    write_bytes("old.vcf", "old");
    ASSERT_EQ(chmod("old.vcf", 0640), 0);
    mode_t mask = umask(022);
    FileBatch batch;
    open_file_batch(batch, FileFolder{});
    ASSERT_EQ(add_file_to_batch(batch, "old.vcf", "replaced"), dos_ok);
    ASSERT_EQ(add_file_to_batch(batch, "new.vcf", "made"), dos_ok);
    ASSERT_EQ(put_batch_in_place(batch), dos_ok);
    umask(mask);
    struct stat status { };
    ASSERT_EQ(stat("old.vcf", &status), 0);
    EXPECT_EQ(status.st_mode & 07777, 0640u);
    ASSERT_EQ(stat("new.vcf", &status), 0);
    EXPECT_EQ(status.st_mode & 07777, 0644u);
    EXPECT_EQ(read_bytes("old.vcf"), "replaced");
}

struct RefusalCase {
    const char* what;
    int result;
};

TEST_F(FileBatches, WhatCannotBeReplacedFailsTheBatchAndChangesNothing)
{
    const RefusalCase cases[] = {
        {"read-only", dos_access_denied}, {"folder", dos_access_denied}, {"locked folder", dos_cannot_make_entry}};
    for (const RefusalCase& c : cases) {
        SCOPED_TRACE(c.what);
        std::string what = c.what;
        ASSERT_EQ(mkdir(what.c_str(), 0755), 0);
        write_bytes(what + "/first.vcf", "first");
        FileFolder inside;
        ASSERT_EQ(open_file_folder(inside, what), dos_ok);
        std::string target = "card.vcf";
        if (what == "read-only") {
            write_bytes(what + "/" + target, "keep");
            ASSERT_EQ(chmod((what + "/" + target).c_str(), 0444), 0);
        } else if (what == "folder") {
            ASSERT_EQ(mkdir((what + "/" + target).c_str(), 0755), 0);
        } else {
            ASSERT_EQ(chmod(what.c_str(), 0555), 0);
            target = "first.vcf";
        }
        FileBatch batch;
        open_file_batch(batch, inside);
        if (what != "locked folder") {
            ASSERT_EQ(add_file_to_batch(batch, "first.vcf", "changed"), dos_ok);
        }
        EXPECT_EQ(add_file_to_batch(batch, target, "new"), c.result);
        EXPECT_EQ(put_batch_in_place(batch), c.result);
        EXPECT_EQ(read_bytes(what + "/first.vcf"), "first");
        chmod(what.c_str(), 0755);
        close_file_folder(inside);
        EXPECT_EQ(folder_entries(what).size(), what == "locked folder" ? 1u : 2u);
    }
}

TEST_F(FileBatches, ASignalRemovesEveryTemporaryFileOfABatchAndOthersStay)
{
    write_bytes(card_name(0), "old 0");
    FileBatch batch;
    add_cards(batch, many);
    EXPECT_EQ(temporaries().size(), static_cast<std::size_t>(many));
    remove_temporary_files();
    EXPECT_EQ(folder_entries("."), std::vector<std::string>{card_name(0)});
    EXPECT_EQ(read_bytes(card_name(0)), "old 0");
    abandon_file_batch(batch);
    EXPECT_EQ(folder_entries("."), std::vector<std::string>{card_name(0)});
}

// A signal half-way through the renames: the files renamed stay new, the
// others old, and no temporary file is left.
int renames_before_the_signal = 0;

int renaming_until_a_signal(int from_folder, const char* from, int to_folder, const char* to)
{
    if (--renames_before_the_signal == 0)
        remove_temporary_files();
    return system_file_calls().renameat(from_folder, from, to_folder, to);
}

TEST_F(FileBatches, ASignalDuringTheRenamesLeavesEachFileOldOrNew)
{
    for (int number = 0; number < many; ++number)
        write_bytes(card_name(number), "old " + std::to_string(number));
    FileBatch batch;
    add_cards(batch, many);
    renames_before_the_signal = many / 2 + 1;
    file_system_calls().renameat = renaming_until_a_signal;
    EXPECT_NE(put_batch_in_place(batch), dos_ok);
    file_system_calls() = system_file_calls();
    EXPECT_EQ(temporaries(), std::vector<std::string>{});
    for (int number = 0; number < many; ++number)
        EXPECT_EQ(read_bytes(card_name(number)), (number < many / 2 ? "new " : "old ") + std::to_string(number));
}

// The temporary names of a batch tell the file each was to become and the
// process that began it, for a later run to remove those a killed one left.
TEST_F(FileBatches, TemporaryNamesTellTheirFileAndProcess)
{
    FileBatch batch;
    open_file_batch(batch, FileFolder{});
    std::string long_name(150, 'x');
    long_name += ".vcf";
    ASSERT_EQ(add_file_to_batch(batch, "a.b.vcf", "1"), dos_ok);
    ASSERT_EQ(add_file_to_batch(batch, long_name, "2"), dos_ok);
    std::vector<std::string> stems;
    for (const std::string& entry : temporaries()) {
        std::string stem;
        long process = 0;
        ASSERT_TRUE(read_temporary_name(entry, stem, process));
        EXPECT_EQ(process, static_cast<long>(getpid()));
        EXPECT_FALSE(process_has_ended(process));
        stems.push_back(stem);
    }
    std::sort(stems.begin(), stems.end());
    EXPECT_EQ(stems, (std::vector<std::string>{"a.b.vcf", long_name.substr(0, temporary_stem_length)}));
    abandon_file_batch(batch);
    for (const char* other :
         {"a.vcf", ".a.vcf.tmp", ".a.vcf.x-1-2-0.tmp", ".a.vcf.12-1-2-0.bak", "..12-1.tmp", ".a.vcf.-1-2-0.tmp"}) {
        std::string stem;
        long process = 0;
        EXPECT_FALSE(read_temporary_name(other, stem, process)) << other;
    }
}

// ---- Stamps ----------------------------------------------------------------------------

FileStamp stamp_of(const std::string& name)
{
    FileStamp stamp;
    EXPECT_EQ(stamp_folder_file(FileFolder{}, name, stamp), dos_ok);
    return stamp;
}

TEST_F(FileBatches, AStampChangesWithTheFileWhateverItsTimesAreSetBackTo)
{
    write_bytes("a.vcf", "abc");
    wait_for_file_clock();
    FileStamp first = stamp_of("a.vcf");
    EXPECT_TRUE(first.settled);
    EXPECT_TRUE(same_stamp(first, stamp_of("a.vcf")));
    struct stat status { };
    ASSERT_EQ(stat("a.vcf", &status), 0);
    // The same number of bytes written in place, the times set back.
    write_bytes("a.vcf", "xyz");
    timespec times[2] = {status.st_atim, status.st_mtim};
    ASSERT_EQ(utimensat(AT_FDCWD, "a.vcf", times, 0), 0);
    EXPECT_FALSE(same_stamp(first, stamp_of("a.vcf")));
    // Another file of the same bytes put in its place.
    write_bytes("b.vcf", "abc");
    FileStamp second = stamp_of("a.vcf");
    ASSERT_EQ(rename("b.vcf", "a.vcf"), 0);
    EXPECT_FALSE(same_stamp(second, stamp_of("a.vcf")));
    EXPECT_EQ(stamp_folder_file(FileFolder{}, "none.vcf", second), dos_file_not_found);
    // Times in the future: not settled, whatever the clock does until then.
    timespec future[2] = {{status.st_atim.tv_sec + 3600, 0}, {status.st_mtim.tv_sec + 3600, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, "a.vcf", future, 0), 0);
    EXPECT_FALSE(stamp_of("a.vcf").settled);
}

}  // namespace
