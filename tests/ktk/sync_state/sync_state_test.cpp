// The state file of ktk sync: written private to its owner and read back
// the same, a missing one an empty state, the packed values, and a damaged
// file refused with the number of its line.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <string>
#include <vector>

#include "ktk/sync_state/sync_state.h"
#include "ktk/text/text_codes.h"
#include "platform/dos_files/line_survey.h"
#include "tests/ktk/stored_records.h"
#include "tests/support/scratch_folder.h"

namespace {

class SyncStateFile : public InScratchFolder { };

SyncState sample_state()
{
    SyncState state;
    state.url = "https://dav.example/";
    state.book = "https://dav.example/anna/kontakty/";
    state.user = "anna";
    state.token = "http://radicale.org/ns/sync/1\tx";
    SyncEntry entry;
    entry.state = EntryState::deleted_there;
    entry.position = 12;
    entry.uid = "urn:uuid:5d1b";
    entry.href = "/anna/kontakty/a b.vcf";
    entry.etag = "\"ab\\c\"";
    StoredRecord base = stored({{field_first_name, "JáN"}, {field_notes, "A\tB\\C"}, {field_street, "ŽILINSKá 5"}});
    base[field_employment] = std::string("X\nY\x01Z\x7F", 7);  // bytes a record line may hold
    entry.base = packed_values(base);
    entry.record_hash = hash_of_values(base);
    entry.card_hash = 0xFEDCBA9876543210ull;
    state.entries.push_back(entry);
    entry.state = EntryState::uploading;
    entry.etag.clear();
    entry.position = 0;
    state.entries.push_back(entry);
    entry.state = EntryState::deleted_here;
    entry.etag = "\"e\"";
    state.entries.push_back(entry);
    entry.state = EntryState::card_only;
    state.entries.push_back(entry);
    return state;
}

TEST_F(SyncStateFile, WrittenPrivateAndReadBackTheSame)
{
    SyncState state = sample_state();
    ASSERT_EQ(write_sync_state("A.ktk.sync", FileFolder{}, state), 0);
    struct stat status { };
    ASSERT_EQ(stat("A.ktk.sync", &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0600u);
    SyncState back;
    bool exists = false;
    ASSERT_TRUE(read_sync_state("A.ktk.sync", FileFolder{}, "A.ktk.sync", back, exists));
    EXPECT_TRUE(exists);
    EXPECT_EQ(sync_state_text(back), sync_state_text(state));
    ASSERT_EQ(back.entries.size(), 4u);
    EXPECT_EQ(unpacked_values(back.entries[0].base), unpacked_values(state.entries[0].base));
    EXPECT_EQ(unpacked_values(back.entries[0].base)[field_employment], std::string("X\nY\x01Z\x7F", 7));
    EXPECT_EQ(back.entries[0].state, EntryState::deleted_there);
    EXPECT_EQ(back.entries[1].state, EntryState::uploading);
    EXPECT_EQ(back.entries[2].state, EntryState::deleted_here);
    EXPECT_EQ(back.entries[3].state, EntryState::card_only);
    EXPECT_EQ(back.token, state.token);
    // Every entry is one line, whatever its values hold.
    std::string text = read_bytes("A.ktk.sync");
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 9);

    // An existing file replaced keeps being private, also one made readable before.
    chmod("A.ktk.sync", 0644);
    ASSERT_EQ(write_sync_state("A.ktk.sync", FileFolder{}, state), 0);
    ASSERT_EQ(stat("A.ktk.sync", &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0600u);
    EXPECT_EQ(folder_entries("."), std::vector<std::string>{"A.ktk.sync"});
}

TEST_F(SyncStateFile, AMissingFileIsAnEmptyState)
{
    SyncState state;
    bool exists = true;
    EXPECT_TRUE(read_sync_state("A.ktk.sync", FileFolder{}, "A.ktk.sync", state, exists));
    EXPECT_FALSE(exists);
    EXPECT_TRUE(state.entries.empty());
}

// A line longer than the file layer reads whole is refused, not taken cut
// short: a value cut at its end would still make a card line of all its
// fields.
TEST_F(SyncStateFile, ALineLongerThanIsReadWholeIsRefused)
{
    SyncState state = sample_state();
    StoredRecord base = unpacked_values(state.entries[0].base);
    base[field_notes] = std::string(survey_line_limit + 10, 'A');
    state.entries[0].base = packed_values(base);
    ASSERT_EQ(write_sync_state("A.ktk.sync", FileFolder{}, state), 0);
    SyncState back;
    bool exists = false;
    EXPECT_FALSE(read_sync_state("A.ktk.sync", FileFolder{}, "A.ktk.sync", back, exists));
}

TEST(SyncStateValues, PackedValuesComeBackAsTheyWere)
{
    // Empty values beside full ones, bytes of every kind, and lengths that
    // need both bytes of the length.
    StoredRecord values{};
    values[field_first_name] = std::string("A\0B", 3);
    values[field_street] = std::string(300, 'x');
    values[field_notes] = std::string(256, '\xFF');
    values[field_employment] = std::string(1, '\x01');
    const StoredRecord cases[] = {StoredRecord{}, values, stored({{field_surname, "NOVáK"}})};
    for (const StoredRecord& record : cases) {
        std::string packed = packed_values(record);
        EXPECT_EQ(unpacked_values(packed), record);
        std::size_t at = 0;
        for (int field = 0; field < field_count; ++field)
            EXPECT_EQ(next_packed_value(packed, at), record[field]) << field;
        EXPECT_EQ(at, packed.size());
    }
}

TEST(SyncStateText, DamagedLinesAreRefusedWithTheirNumber)
{
    std::string good = sync_state_text(sample_state());
    std::vector<std::string> lines;
    for (std::size_t start = 0; start < good.size();) {
        std::size_t end = good.find("\r\n", start);
        lines.push_back(good.substr(start, end - start));
        start = end + 2;
    }
    struct Damage {
        const char* what;
        std::size_t line;  // the line changed, from 0
        std::string text;
    };
    std::string card = lines[5];
    const Damage damages[] = {
        {"another first line", 0, "ktk-sync 2"},
        {"an unknown setting", 1, "server\tx"},
        {"a card cut short", 5, card.substr(0, card.rfind('\t'))},
        {"an unknown state", 5, "card\tlost" + card.substr(card.find('\t', 5))},
        {"a broken escape", 5, card + "\\q"},
        {"a hash too short", 5, "card\tagreed\t1\tu\th\te\t12\t" + card.substr(card.find("fedcba"))},
        {"no href", 5, "card\tagreed\t1\tu\t\te" + card.substr(card.find('\t', card.find("\"") + 1))},
    };
    for (const Damage& damage : damages) {
        std::vector<std::string> changed = lines;
        changed[damage.line] = damage.text;
        SyncState state;
        std::string why;
        std::uint64_t bad_line = 0;
        EXPECT_FALSE(sync_state_from_lines(changed, state, why, bad_line)) << damage.what;
        EXPECT_EQ(bad_line, damage.line + 1) << damage.what << ": " << why;
        EXPECT_FALSE(why.empty()) << damage.what;
    }
    SyncState state;
    std::string why;
    std::uint64_t bad_line = 0;
    EXPECT_TRUE(sync_state_from_lines(lines, state, why, bad_line)) << why;
}

TEST_F(SyncStateFile, MergedCardsComeBackAndDamagedOnesAreRefused)
{
    SyncState state = sample_state();
    state.merged = {{"/anna/kontakty/a b.vcf", "/anna/kontakty/c\td.vcf"}, {"x.vcf", "y.vcf"}};
    ASSERT_EQ(write_sync_state("A.ktk.sync", FileFolder{}, state), 0);
    SyncState back;
    bool exists = false;
    ASSERT_TRUE(read_sync_state("A.ktk.sync", FileFolder{}, "A.ktk.sync", back, exists));
    ASSERT_EQ(back.merged.size(), 2u);
    EXPECT_EQ(back.merged[0].into, "/anna/kontakty/c\td.vcf");
    EXPECT_EQ(back.merged[1].href, "x.vcf");
    EXPECT_EQ(sync_state_text(back), sync_state_text(state));
    for (const char* damaged : {"merged\tx.vcf", "merged\tx.vcf\t", "merged\t\ty.vcf", "merged\tx\\q\ty.vcf",
                                "merged\tx.vcf\ty.vcf\tz.vcf"}) {
        SyncState read;
        std::string why;
        std::uint64_t bad_line = 0;
        EXPECT_FALSE(sync_state_from_lines({"ktk-sync 1", damaged}, read, why, bad_line)) << damaged;
        EXPECT_EQ(bad_line, 2u) << damaged;
    }
}

}  // namespace
