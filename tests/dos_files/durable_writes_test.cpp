// Written files reach the disk: the order of the calls that replace a file
// and a batch of files, a failed flush reported like a failed write, and a
// folder that takes no new file, where an existing file is rewritten in
// place.
#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <vector>

#include <sys/stat.h>

#include "platform/dos_files/dos_files.h"
#include "platform/dos_files/file_batches.h"
#include "platform/dos_files/file_system_calls.h"
#include "tests/support/case_name.h"
#include "tests/support/scratch_folder.h"

namespace {

// ---- Watching the calls ---------------------------------------------------------

std::vector<std::string> calls_made;
std::string failing_call;  // the call that fails with EIO; empty for none

std::string kind_of(int descriptor)
{
    struct stat status { };
    if (fstat(descriptor, &status) != 0)
        return "?";
    return S_ISDIR(status.st_mode) ? "folder" : "file";
}

bool fails(const std::string& call)
{
    calls_made.push_back(call);
    if (call != failing_call)
        return false;
    errno = EIO;
    return true;
}

ssize_t watched_write(int descriptor, const void* data, std::size_t size)
{
    return fails("write") ? -1 : system_file_calls().write(descriptor, data, size);
}

int watched_ftruncate(int descriptor, off_t length)
{
    return fails("truncate") ? -1 : system_file_calls().ftruncate(descriptor, length);
}

int watched_fsync(int descriptor)
{
    return fails("fsync " + kind_of(descriptor)) ? -1 : system_file_calls().fsync(descriptor);
}

int watched_close(int descriptor)
{
    std::string call = "close " + kind_of(descriptor);
    int result = system_file_calls().close(descriptor);
    return fails(call) ? -1 : result;
}

int watched_rename(int from_folder, const char* from, int to_folder, const char* to)
{
    return fails("rename") ? -1 : system_file_calls().renameat(from_folder, from, to_folder, to);
}

int watched_syncfs(int descriptor)
{
    return fails("syncfs") ? -1 : system_file_calls().syncfs(descriptor);
}

class DurableWrites : public InScratchFolder {
protected:
    void SetUp() override
    {
        InScratchFolder::SetUp();
        calls_made.clear();
        failing_call.clear();
        file_system_calls() = {watched_write, watched_ftruncate, watched_fsync,
                               watched_close, watched_rename,    watched_syncfs};
    }

    void TearDown() override
    {
        file_system_calls() = system_file_calls();
        chmod(folder.c_str(), 0755);
        InScratchFolder::TearDown();
    }

    // Writes "konfig.dtb" as the address book does; gives the first failure.
    static int save(const std::string& name, const std::string& line)
    {
        TextFile file;
        assign_text_file(file, name);
        int result = create_text_file(file);
        write_file_line(file, line);
        int closed = close_text_file(file);
        return result != dos_ok ? result : closed;
    }
};

// The calls in order, a run of writes of one buffer after another counted once.
std::vector<std::string> call_order()
{
    std::vector<std::string> order;
    for (const std::string& call : calls_made)
        if (order.empty() || order.back() != call)
            order.push_back(call);
    return order;
}

ino_t inode_of(const std::string& path)
{
    struct stat status { };
    stat(path.c_str(), &status);
    return status.st_ino;
}

// ---- Replacing a file -------------------------------------------------------------

TEST_F(DurableWrites, ReplacingWritesFlushesClosesRenamesThenFlushesTheFolder)
{
    write_bytes("konfig.dtb", "old\r\n");
    ASSERT_EQ(save("konfig.dtb", "new"), dos_ok);
    EXPECT_EQ(call_order(), (std::vector<std::string>{"write", "fsync file", "close file", "rename", "fsync folder",
                                                      "close folder"}));
    EXPECT_EQ(read_bytes("konfig.dtb"), "new\r\n");
}

// A flush, a close or a rename that fails counts as a failed write: the old
// file stays as it was, and nothing is left beside it.
TEST_F(DurableWrites, AFailedCallKeepsTheOldFileAndIsAWriteFault)
{
    for (const char* call : {"write", "fsync file", "close file", "rename"}) {
        SCOPED_TRACE(call);
        write_bytes("konfig.dtb", "old\r\n");
        calls_made.clear();
        failing_call = call;
        EXPECT_EQ(save("konfig.dtb", "new"), dos_disk_write_error);
        EXPECT_EQ(read_bytes("konfig.dtb"), "old\r\n");
        EXPECT_EQ(folder_entries("."), std::vector<std::string>{"konfig.dtb"});
    }
}

// ---- Replacing a batch of files ------------------------------------------------------

// Replaces a.vcf, adds b.vcf and removes c.vcf in one batch; the first failure.
int put_cards()
{
    FileBatch batch;
    open_file_batch(batch, FileFolder{});
    add_file_to_batch(batch, "a.vcf", "new a");
    add_file_to_batch(batch, "b.vcf", "new b");
    add_removal_to_batch(batch, "c.vcf");
    return put_batch_in_place(batch);
}

TEST_F(DurableWrites, ABatchIsWrittenWholeThenSyncedOnceRenamedAndTheFolderFlushedOnce)
{
    write_bytes("a.vcf", "old a");
    write_bytes("c.vcf", "old c");
    ASSERT_EQ(put_cards(), dos_ok);
    EXPECT_EQ(call_order(), (std::vector<std::string>{"write", "close file", "write", "close file", "syncfs", "rename",
                                                      "fsync folder", "close folder"}));
    EXPECT_EQ(read_bytes("a.vcf"), "new a");
    EXPECT_EQ(read_bytes("b.vcf"), "new b");
    EXPECT_EQ(folder_entries("."), (std::vector<std::string>{"a.vcf", "b.vcf"}));
}

// A write, a close or the sync that fails puts nothing in place; renames
// that fail leave the files as they were and remove nothing.
TEST_F(DurableWrites, AFailedCallOfABatchLeavesEveryFileAsItWas)
{
    for (const char* call : {"write", "close file", "syncfs", "rename"}) {
        SCOPED_TRACE(call);
        write_bytes("a.vcf", "old a");
        write_bytes("c.vcf", "old c");
        failing_call = call;
        EXPECT_EQ(put_cards(), dos_disk_write_error);
        EXPECT_EQ(read_bytes("a.vcf"), "old a");
        EXPECT_EQ(folder_entries("."), (std::vector<std::string>{"a.vcf", "c.vcf"}));
    }
}

// ---- A folder that takes no new file ------------------------------------------------

struct InPlaceCase {
    const char* name;
    std::string before;
    std::string line;
};

class RewritingInPlace : public DurableWrites, public ::testing::WithParamInterface<InPlaceCase> { };

TEST_P(RewritingInPlace, WritesCutsToTheNewLengthAndFlushes)
{
    write_bytes("konfig.dtb", GetParam().before);
    chmod("konfig.dtb", 0640);
    ino_t inode = inode_of("konfig.dtb");
    chmod(".", 0555);
    ASSERT_EQ(save("konfig.dtb", GetParam().line), dos_ok);
    EXPECT_EQ(read_bytes("konfig.dtb"), GetParam().line + "\r\n");
    EXPECT_EQ(inode_of("konfig.dtb"), inode);
    EXPECT_EQ(folder_entries("."), std::vector<std::string>{"konfig.dtb"});
    struct stat status { };
    stat("konfig.dtb", &status);
    EXPECT_EQ(status.st_mode & 07777, 0640u);
    EXPECT_EQ(call_order(), (std::vector<std::string>{"write", "truncate", "fsync file", "close file"}));
}

INSTANTIATE_TEST_SUITE_P(LockedFolder, RewritingInPlace,
                         ::testing::Values(InPlaceCase{"shorter", "ADRESY.ktk\r\nC:\\KART\r\n120\r\n", "A"},
                                           InPlaceCase{"longer", "A\r\n", std::string(5000, 'n')},
                                           InPlaceCase{"empty_before", "", "new"}),
                         CaseName());

TEST_F(DurableWrites, AFailedFlushInPlaceIsAWriteFault)
{
    for (const char* call : {"write", "truncate", "fsync file", "close file"}) {
        SCOPED_TRACE(call);
        chmod(".", 0755);
        write_bytes("konfig.dtb", "old\r\n");
        chmod(".", 0555);
        failing_call = call;
        EXPECT_EQ(save("konfig.dtb", "new"), dos_disk_write_error);
    }
}

// In a locked folder a new file, a read-only file and a directory stay refused.
TEST_F(DurableWrites, ALockedFolderStillRefusesWhatCannotBeWrittenInPlace)
{
    write_bytes("readonly.txt", "keep\r\n");
    chmod("readonly.txt", 0444);
    mkdir("folder", 0755);
    chmod(".", 0555);
    for (const char* name : {"new.txt", "readonly.txt", "folder"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(save(name, "x"), dos_access_denied);
    }
    EXPECT_EQ(read_bytes("readonly.txt"), "keep\r\n");
    EXPECT_EQ(folder_entries("."), (std::vector<std::string>{"folder", "readonly.txt"}));
}

}  // namespace
