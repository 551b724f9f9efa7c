// What a sync run keeps on disk instead of in memory: pieces of text in its
// scratch file, read again by their place; the state's entries read again
// from the state file held open (as it was read, even once replaced) or,
// once changed, from the scratch file, and written back in the file's own
// format; records paired with held entries as with entries held whole.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "ktk/database/stored_record.h"
#include "ktk/sync_state/scratch_file.h"
#include "ktk/sync_state/sync_held_entries.h"
#include "ktk/sync_state/sync_matching.h"
#include "tests/support/scratch_folder.h"

namespace {

TEST(ScratchFile, PiecesComeBackFromTheirPlaceInAnyOrder)
{
    ScratchFile scratch;
    ASSERT_TRUE(open_scratch_file(scratch, FileFolder{}));
    const std::vector<std::vector<std::string>> sets = {
        {"", ""},
        {std::string("A\0B", 3), std::string(70000, 'x'), "\r\n"},
        {"one"},
    };
    std::vector<std::uint64_t> places;
    for (const auto& set : sets) {
        std::vector<std::string_view> pieces(set.begin(), set.end());
        places.push_back(set.size() == 1   ? put_pieces(scratch, {pieces[0]})
                         : set.size() == 2 ? put_pieces(scratch, {pieces[0], pieces[1]})
                                           : put_pieces(scratch, {pieces[0], pieces[1], pieces[2]}));
    }
    for (std::size_t i : {2, 0, 1, 2}) {
        std::vector<std::string> back(sets[i].size(), "left over");
        bool read = back.size() == 1   ? get_pieces(scratch, places[i], {&back[0]})
                    : back.size() == 2 ? get_pieces(scratch, places[i], {&back[0], &back[1]})
                                       : get_pieces(scratch, places[i], {&back[0], &back[1], &back[2]});
        ASSERT_TRUE(read) << i;
        EXPECT_EQ(back, sets[i]) << i;
    }
    EXPECT_FALSE(scratch.failed);
    std::string piece;
    EXPECT_FALSE(get_pieces(scratch, scratch.size, {&piece})) << "a place past the end";
    EXPECT_TRUE(scratch.failed);
    close_scratch_file(scratch);
}

SyncEntry entry_of(const std::string& first, std::uint64_t position, EntryState state = EntryState::agreed)
{
    StoredRecord values;
    values[0] = first;
    values[10] = "POZN\tA";
    SyncEntry entry;
    entry.state = state;
    entry.position = position;
    entry.uid = "urn:uuid:" + first;
    entry.href = "/anna/kontakty/" + first + ".vcf";
    entry.etag = "\"" + first + "\"";
    entry.base = packed_values(values);
    entry.record_hash = hash_of_values(values);
    entry.card_hash = entry.record_hash ^ 1;
    return entry;
}

class SyncHeldEntries : public InScratchFolder { };

TEST_F(SyncHeldEntries, EntriesAreReadAgainAndWrittenBackInTheFilesFormat)
{
    SyncState state;
    state.url = "https://dav.example/";
    state.token = "t1";
    state.entries = {entry_of("JAN", 1), entry_of("EVA", 2, EntryState::deleted_there),
                     entry_of("IVO", 3, EntryState::deleted_here)};
    ASSERT_EQ(write_sync_state("A.ktk.sync", FileFolder{}, state), 0);
    SyncState settings;
    HeldEntries held;
    bool exists = false;
    ASSERT_TRUE(read_held_state("A.ktk.sync", FileFolder{}, "A.ktk.sync", settings, held, exists));
    ASSERT_TRUE(exists);
    EXPECT_EQ(settings.url, state.url);
    EXPECT_TRUE(settings.entries.empty());
    ASSERT_EQ(held.entries.size(), 3u);
    EXPECT_EQ(held.entries[1].state, EntryState::deleted_there);
    EXPECT_EQ(held.entries[2].base_hash, hash_of_values(unpacked_values(state.entries[2].base)));

    // The file replaced by another program: the entries held are those read.
    SyncState other = state;
    other.entries = {entry_of("OTHER", 1)};
    ASSERT_EQ(write_sync_state("B.ktk.sync", FileFolder{}, other), 0);
    std::filesystem::rename("B.ktk.sync", "A.ktk.sync");
    for (std::size_t e : {2, 0, 1}) {
        SyncEntry entry;
        ASSERT_TRUE(held_entry(held, e, entry)) << e;
        EXPECT_EQ(sync_state_text(SyncState{{}, {}, {}, {}, {}, {entry}}),
                  sync_state_text(SyncState{{}, {}, {}, {}, {}, {state.entries[e]}}))
            << e;
    }

    // An entry changed and one added come from the scratch file; the rest
    // is written as it was read.
    SyncEntry changed = entry_of("EVA", 5);
    changed.etag = "\"new\"";
    keep_held_entry(held, 1, changed);
    keep_held_entry(held, held.entries.size(), entry_of("NEW", 4));
    settings.token = "t2";
    ASSERT_EQ(write_held_state("A.ktk.sync", FileFolder{}, settings, held), 0);
    state.token = "t2";
    state.entries[1] = changed;
    state.entries.push_back(entry_of("NEW", 4));
    EXPECT_EQ(read_bytes("A.ktk.sync"), sync_state_text(state));
    EXPECT_FALSE(held.failed);
    close_held_entries(held);
}

// The pairing of records with entries whose agreed values are on disk
// gives what it gives with the entries in memory: by place and hash, by
// hash alone, edited in place, moved and edited, and none for the card of
// a record removed here.
TEST_F(SyncHeldEntries, RecordsPairWithHeldEntriesAsWithEntriesInMemory)
{
    auto record = [](const std::string& first, const std::string& town) {
        StoredRecord values;
        values[0] = first;
        values[1] = "NOVAK";
        values[3] = town;
        values[10] = "POZN\tA";
        return values;
    };
    auto entry = [&](const StoredRecord& values, std::uint64_t position, EntryState state) {
        SyncEntry made = entry_of(values[0], position, state);
        made.base = packed_values(values);
        made.record_hash = hash_of_values(values);
        return made;
    };
    SyncState state;
    state.entries = {entry(record("JAN", "NITRA"), 1, EntryState::agreed),
                     entry(record("EVA", "KOSICE"), 2, EntryState::agreed),
                     entry(record("IVO", "TRNAVA"), 3, EntryState::deleted_here),
                     entry(record("OLA", "ZVOLEN"), 9, EntryState::agreed)};
    std::vector<StoredRecord> records = {record("EVA", "KOSICE"), record("JAN", "NITRA"), record("IVO", "TRNAVA"),
                                         record("OLA", "POPRAD"), record("UNO", "BREZNO")};
    std::string database = "--1\r\n";
    for (std::size_t r = 0; r < records.size(); ++r) {
        for (const std::string& value : records[r])
            database += value + "\r\n";
        database += "--" + std::to_string(r + 2) + "\r\n";
    }
    write_bytes("A.ktk", database);
    ASSERT_EQ(write_sync_state("A.ktk.sync", FileFolder{}, state), 0);
    DatabaseSnapshot snapshot;
    std::string why;
    ASSERT_TRUE(read_database_snapshot("A.ktk", FileFolder{}, snapshot, why)) << why;
    SyncState settings;
    HeldEntries held;
    bool exists = false;
    ASSERT_TRUE(read_held_state("A.ktk.sync", FileFolder{}, "A.ktk.sync", settings, held, exists));
    std::vector<long> in_memory = match_records(records, state.entries);
    EXPECT_EQ(in_memory, (std::vector<long>{1, 0, -1, 3, -1}));
    EXPECT_EQ(match_held_records(snapshot, held), in_memory);
    close_held_entries(held);
    close_database_snapshot(snapshot);
}

}  // namespace
