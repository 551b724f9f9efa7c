// The sync state kept in step with ktk merge: the merged record keeps the
// card of the first record of its group that has one, the group's other
// cards are marked deleted here and merged into it, and a card merged
// before follows the card it was merged into.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ktk/sync_state/sync_state_following.h"
#include "tests/ktk/stored_records.h"
#include "tests/support/scratch_folder.h"

namespace {

class MergesFollowed : public InScratchFolder {
protected:
    std::vector<StoredRecord> records = {person("JAN", "NOVAK"), person("EVA", "MALA"), person("NOVAK", "JAN"),
                                         person("IVO", "BIELY"), person("JAN", "NOVAK", "NITRA", "")};

    void SetUp() override
    {
        InScratchFolder::SetUp();
        std::string text = "--1\r\n";
        for (std::size_t r = 0; r < records.size(); ++r) {
            for (const std::string& value : records[r])
                text += value + "\r\n";
            text += "--" + std::to_string(r + 2) + "\r\n";
        }
        write_bytes("A.ktk", text);
        std::string why;
        ASSERT_TRUE(read_database_snapshot("A.ktk", FileFolder{}, snapshot, why)) << why;
        followed.exists = true;
    }

    void TearDown() override
    {
        close_database_snapshot(snapshot);
        InScratchFolder::TearDown();
    }

    // An entry for the record at `place`, agreed on its values.
    void pair(std::uint64_t place, EntryState state = EntryState::agreed)
    {
        SyncEntry entry;
        entry.state = state;
        entry.position = place;
        entry.href = "card" + std::to_string(place) + ".vcf";
        entry.base = packed_values(records[place - 1]);
        entry.record_hash = hash_of_values(records[place - 1]);
        followed.state.entries.push_back(entry);
    }

    const SyncEntry& entry(const std::string& href)
    {
        for (const SyncEntry& e : followed.state.entries)
            if (e.href == href)
                return e;
        ADD_FAILURE() << "no entry " << href;
        return followed.state.entries.front();
    }

    // Merges records 1, 3 and 5 into the place of record 1.
    void merge_jan()
    {
        StoredRecord merged = records[0];
        merged[field_town] = "NITRA";
        changes.replaced[1] = merged;
        changes.removed = {3, 5};
        ASSERT_EQ(rewrite_database("A.ktk", FileFolder{}, snapshot, changes, result), 0);
        follow_merges(followed, snapshot, changes, result, {{1, 3, 5}});
    }

    DatabaseSnapshot snapshot;
    FollowedState followed;
    RecordChanges changes;
    RewriteResult result;
};

TEST_F(MergesFollowed, TheFirstRecordKeepsItsCardAndTheOthersAreMergedIntoIt)
{
    for (std::uint64_t place : {1, 2, 3, 4, 5})
        pair(place);
    followed.state.merged = {{"old.vcf", "card3.vcf"}};  // a card merged into Jan's second before
    merge_jan();
    const SyncEntry& kept = entry("card1.vcf");
    EXPECT_EQ(kept.state, EntryState::agreed);
    EXPECT_EQ(kept.position, 1u);
    EXPECT_EQ(kept.record_hash, hash_of_values(changes.replaced[1]));
    EXPECT_EQ(entry("card3.vcf").state, EntryState::deleted_here);
    EXPECT_EQ(entry("card5.vcf").state, EntryState::deleted_here);
    EXPECT_EQ(entry("card4.vcf").position, 3u);
    std::vector<std::pair<std::string, std::string>> merged;
    for (const MergedCard& card : followed.state.merged)
        merged.emplace_back(card.href, card.into);
    EXPECT_EQ(merged, (std::vector<std::pair<std::string, std::string>>{
                          {"old.vcf", "card1.vcf"}, {"card3.vcf", "card1.vcf"}, {"card5.vcf", "card1.vcf"}}));
}

TEST_F(MergesFollowed, WithoutACardTheFirstTakesTheCardOfTheNext)
{
    // Jan's first record was never synced; the card of a record deleted on
    // the server is none to keep.
    pair(3, EntryState::deleted_there);
    pair(5);
    merge_jan();
    const SyncEntry& kept = entry("card5.vcf");
    EXPECT_EQ(kept.state, EntryState::agreed);
    EXPECT_EQ(kept.position, 1u);
    EXPECT_EQ(kept.record_hash, hash_of_values(changes.replaced[1]));
    EXPECT_EQ(entry("card3.vcf").state, EntryState::deleted_here);
    EXPECT_TRUE(followed.state.merged.empty());
}

}  // namespace
