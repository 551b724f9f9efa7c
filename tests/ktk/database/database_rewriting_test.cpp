// The whole-file rewrite that sync changes the database with: only a file
// framed as the address book writes it is taken, the bytes read are held to
// their fingerprint, and removed records renumber the rest while appended
// ones follow the last.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "ktk/database/database_rewriting.h"
#include "tests/support/scratch_folder.h"

namespace {

// A record of the first value given and ten empty ones.
std::string record_text(const std::string& first)
{
    std::string text = first + "\r\n";
    for (int field = 1; field < field_count; ++field)
        text += "\r\n";
    return text;
}

StoredRecord record_of(const std::string& first)
{
    StoredRecord record;
    record[0] = first;
    return record;
}

class DatabaseRewriting : public InScratchFolder { };

TEST_F(DatabaseRewriting, OnlyAFileFramedAsTheAddressBookWritesItIsRead)
{
    const std::string a = record_text("A");
    const struct {
        const char* what;
        std::string bytes;
        std::string why;  // the start of the reason, empty where it is read
    } cases[] = {
        {"framed", "--1\r\n" + a + "--2\r\n" + record_text("B") + "--3\r\n", ""},
        {"a line ended by a carriage return alone", "--1\r\n" + a.substr(0, a.size() - 1) + "--2\r\n",
         "line 12 ends with a carriage return alone"},
        {"a separator inside a short record", "--1\r\nA\r\n--2\r\n" + a + "--3\r\n",
         "line 3 is a separator inside a record of fewer than 11 lines"},
        {"the last record without its separator", "--1\r\n" + a, "its last record lacks its closing separator"},
        {"a Ctrl-Z", "--1\r\n" + a + "--2\r\n\x1a", "holds a Ctrl-Z"},
        {"a line feed alone", "--1\r\nA\nB\r\n" + a.substr(3) + "--2\r\n", "line 2 holds a line feed"},
    };
    for (const auto& c : cases) {
        write_bytes("A.ktk", c.bytes);
        DatabaseSnapshot snapshot;
        std::string why;
        EXPECT_EQ(read_database_snapshot("A.ktk", FileFolder{}, snapshot, why), c.why.empty()) << c.what;
        EXPECT_EQ(why.substr(0, c.why.size()), c.why) << c.what << ": " << why;
    }
}

// The records read are held to the bytes they came from: a change that only
// moves a byte from one field into the next is a change.
TEST_F(DatabaseRewriting, TheFileMustStillBeginWithTheRecordsRead)
{
    const std::string two = "--1\r\n" + record_text("AB") + "--2\r\n" + record_text("C") + "--3\r\n";
    write_bytes("A.ktk", two);
    DatabaseSnapshot snapshot;
    std::string why;
    ASSERT_TRUE(read_database_snapshot("A.ktk", FileFolder{}, snapshot, why)) << why;
    const struct {
        const char* what;
        std::string bytes;
        bool holds;
        std::uint64_t records;
    } cases[] = {
        {"as read", two, true, 2},
        {"a record appended since", two + record_text("D") + "--4\r\n", true, 3},
        {"a byte moved into the next field",
         "--1\r\nA\r\nB" + record_text("").substr(2) + "--2\r\n" + record_text("C") + "--3\r\n", false, 2},
    };
    for (const auto& c : cases) {
        write_bytes("A.ktk", c.bytes);
        std::uint64_t records = 0;
        EXPECT_EQ(database_begins_with("A.ktk", FileFolder{}, snapshot, records), c.holds) << c.what;
        EXPECT_EQ(records, c.records) << c.what;
    }
}

// A program that takes no lock may write the file over in place after it
// was read, even while the rewrite reads it again (the lock keeps only ours
// and kartoteka out): the rewrite takes it only while it still begins with
// the bytes read, and else changes nothing.
TEST_F(DatabaseRewriting, AFileWrittenOverInPlaceSinceItWasReadIsNotRewritten)
{
    const std::string three =
        "--1\r\n" + record_text("A") + "--2\r\n" + record_text("B") + "--3\r\n" + record_text("C") + "--4\r\n";
    const struct {
        const char* what;
        std::string now;      // the file when the rewrite reads it again
        std::string written;  // the file afterwards, empty where it stays as it is now
    } cases[] = {
        {"a record appended since", three + record_text("D") + "--5\r\n",
         "--1\r\n" + record_text("A") + "--2\r\n" + record_text("B") + "--3\r\n" + record_text("C2") + "--4\r\n" +
             record_text("D") + "--5\r\n"},
        {"a record before the changed one removed",
         "--1\r\n" + record_text("A") + "--2\r\n" + record_text("C") + "--3\r\n", ""},
        {"a value before it written over",
         "--1\r\n" + record_text("X") + "--2\r\n" + record_text("B") + "--3\r\n" + record_text("C") + "--4\r\n", ""},
        {"a record put in before it", "--1\r\n" + record_text("N") + "--2\r\n" + three.substr(5), ""},
    };
    for (const auto& c : cases) {
        write_bytes("A.ktk", three);
        DatabaseSnapshot snapshot;
        std::string why;
        ASSERT_TRUE(read_database_snapshot("A.ktk", FileFolder{}, snapshot, why)) << why;
        write_bytes("A.ktk", c.now);
        RecordChanges changes;
        changes.replaced[3] = record_of("C2");
        RewriteResult result;
        int code = rewrite_database("A.ktk", FileFolder{}, snapshot, changes, result);
        close_database_snapshot(snapshot);
        EXPECT_EQ(code == dos_ok, !c.written.empty()) << c.what;
        EXPECT_EQ(read_bytes("A.ktk"), c.written.empty() ? c.now : c.written) << c.what;
        for (const std::string& entry : {std::string("A.ktk.bak"), std::string("A.ktk.bak2")})
            if (entry_exists(entry))
                std::filesystem::remove(entry);
    }
}

// A snapshot holds each record's place, not its values: a record is read
// again from the file held open, in any order, however far from the last
// one read (the file is larger than the reader's block), and a file
// replaced meanwhile changes nothing read. A file written over in place
// (as no writer of ours does) is refused rather than read wrongly.
TEST_F(DatabaseRewriting, RecordsAreReadAgainFromTheFileAsItWasRead)
{
    constexpr std::size_t count = 4000;  // about 130 KiB: more than one block of the reader
    std::string bytes = "--1\r\n";
    for (std::size_t r = 0; r < count; ++r)
        bytes += record_text("R" + std::to_string(r)) + "--" + std::to_string(r + 2) + "\r\n";
    write_bytes("A.ktk", bytes);
    DatabaseSnapshot snapshot;
    std::string why;
    ASSERT_TRUE(read_database_snapshot("A.ktk", FileFolder{}, snapshot, why)) << why;
    ASSERT_EQ(snapshot_records(snapshot), count);
    write_bytes("B.ktk", "--1\r\n" + record_text("OTHER") + "--2\r\n");
    std::filesystem::rename("B.ktk", "A.ktk");  // replaced, as ktk's writers replace it
    const struct {
        const char* what;
        std::vector<std::size_t> order;
    } cases[] = {
        {"one after another", {0, 1, 2, 3}},
        {"backwards within a block", {3, 2, 1, 0}},
        {"from the first to the last and back", {0, count - 1, 1, count - 2, 0}},
        {"the same twice", {7, 7}},
    };
    for (const auto& c : cases)
        for (std::size_t r : c.order) {
            StoredRecord record;
            ASSERT_TRUE(snapshot_record(snapshot, r, record)) << c.what << ": record " << r;
            EXPECT_EQ(record, record_of("R" + std::to_string(r))) << c.what;
        }
    StoredRecord record;
    EXPECT_FALSE(snapshot_record(snapshot, count, record)) << "a place past the last record";
    close_database_snapshot(snapshot);

    write_bytes("A.ktk", bytes);
    ASSERT_TRUE(read_database_snapshot("A.ktk", FileFolder{}, snapshot, why)) << why;
    std::string changed = bytes;
    changed[changed.size() - 35] = 'X';  // the last record's first value, the file written over in place
    write_bytes("A.ktk", changed);
    EXPECT_TRUE(snapshot_record(snapshot, 0, record));
    EXPECT_FALSE(snapshot_record(snapshot, count - 1, record));
    close_database_snapshot(snapshot);
}

TEST_F(DatabaseRewriting, RemovedRecordsRenumberTheRestAndAppendedOnesFollow)
{
    // A first line the address book would not have written is numbered anew too.
    write_bytes("A.ktk",
                "--0\r\n" + record_text("A") + "--2\r\n" + record_text("B") + "--3\r\n" + record_text("C") + "--4\r\n");
    DatabaseSnapshot snapshot;
    std::string why;
    ASSERT_TRUE(read_database_snapshot("A.ktk", FileFolder{}, snapshot, why)) << why;
    RecordChanges changes;
    changes.removed.insert(2);
    changes.replaced[3] = record_of("C2");
    changes.appended = {record_of("D"), record_of("E")};
    RewriteResult result;
    ASSERT_EQ(rewrite_database("A.ktk", FileFolder{}, snapshot, changes, result), dos_ok);
    EXPECT_EQ(read_bytes("A.ktk"), "--1\r\n" + record_text("A") + "--2\r\n" + record_text("C2") + "--3\r\n" +
                                       record_text("D") + "--4\r\n" + record_text("E") + "--5\r\n");
    EXPECT_EQ(result.records, 4u);
    EXPECT_EQ(result.last_number, 5);
    EXPECT_EQ(result.new_place, (std::vector<std::uint64_t>{1, 0, 2}));
    EXPECT_TRUE(entry_exists(result.backup)) << result.backup;
}

}  // namespace
