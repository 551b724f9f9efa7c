// ---- The sync state kept in step with ktk edit and delete --------------------------------------
#include "ktk/sync_state/sync_state_following.h"

#include "ktk/database/stored_record.h"
#include "ktk/sync_state/sync_matching.h"
#include "ktk/text/messages.h"

bool read_state_to_follow(const LayerFile& database, FollowedState& followed)
{
    followed = FollowedState{};
    followed.name = sync_state_name(database.name);
    if (followed.name.empty())
        return true;  // too long a name for a state: sync never made one
    return read_sync_state(followed.name, database.folder, followed.name, followed.state, followed.exists);
}

namespace {

// Moves the entries paired with the snapshot's records (`paired`) to where
// their records are after the rewrite.
void move_entries(std::vector<SyncEntry>& entries, const std::vector<long>& paired, DatabaseSnapshot& snapshot,
                  const RecordChanges& changes, const RewriteResult& result)
{
    for (std::size_t r = 0; r < paired.size(); ++r) {
        if (paired[r] < 0)
            continue;
        SyncEntry& entry = entries[static_cast<std::size_t>(paired[r])];
        std::uint64_t place = r + 1;
        entry.position = result.new_place[r];
        // Values agreed on that only the record held (it was as agreed) are
        // kept before the record changes or goes: the next sync merges an
        // edit of the card with them, and names the record by them.
        StoredRecord agreed;
        bool changes_record = changes.removed.count(place) != 0 || changes.replaced.count(place) != 0;
        if (changes_record && entry.base.empty() && entry.base_hash == snapshot.hashes[r] &&
            snapshot_record(snapshot, r, agreed))
            entry.base = packed_values(agreed);
        if (changes.removed.count(place) != 0) {
            // A card whose upload was under way may not be on the server: the
            // next sync finds out, as for any record gone.
            if (entry.state != EntryState::uploading)
                entry.state = EntryState::deleted_here;
            continue;
        }
        auto replaced = changes.replaced.find(place);
        entry.record_hash = replaced != changes.replaced.end() ? hash_of_values(replaced->second) : snapshot.hashes[r];
    }
}

// The entry that a group's merged record keeps: that of the first of its
// records whose card is on the server as agreed; -1 for none.
long keeper_of(const std::vector<SyncEntry>& entries, const std::vector<long>& paired,
               const std::vector<std::uint64_t>& places)
{
    for (std::uint64_t place : places) {
        long e = paired[place - 1];
        if (e >= 0 && entries[static_cast<std::size_t>(e)].state == EntryState::agreed)
            return e;
    }
    return -1;
}

}  // namespace

void follow_rewrite(FollowedState& followed, DatabaseSnapshot& snapshot, const RecordChanges& changes,
                    const RewriteResult& result)
{
    if (!followed.exists)
        return;
    std::vector<long> paired = match_snapshot_records(snapshot, followed.state.entries);
    move_entries(followed.state.entries, paired, snapshot, changes, result);
}

void follow_merges(FollowedState& followed, DatabaseSnapshot& snapshot, const RecordChanges& changes,
                   const RewriteResult& result, const std::vector<std::vector<std::uint64_t>>& groups)
{
    if (!followed.exists)
        return;
    std::vector<SyncEntry>& entries = followed.state.entries;
    std::vector<long> paired = match_snapshot_records(snapshot, entries);
    std::vector<long> keepers;
    keepers.reserve(groups.size());
    for (const std::vector<std::uint64_t>& places : groups)
        keepers.push_back(keeper_of(entries, paired, places));
    std::vector<char> was_agreed(entries.size());
    for (std::size_t e = 0; e < entries.size(); ++e)
        was_agreed[e] = entries[e].state == EntryState::agreed ? 1 : 0;
    move_entries(entries, paired, snapshot, changes, result);
    std::vector<MergedCard>& merged = followed.state.merged;
    for (std::size_t g = 0; g < groups.size(); ++g) {
        if (keepers[g] < 0)
            continue;
        const std::vector<std::uint64_t>& places = groups[g];
        SyncEntry& keeper = entries[static_cast<std::size_t>(keepers[g])];
        auto replaced = changes.replaced.find(places.front());
        keeper.state = EntryState::agreed;
        keeper.position = result.new_place[places.front() - 1];
        keeper.record_hash =
            replaced != changes.replaced.end() ? hash_of_values(replaced->second) : snapshot.hashes[places.front() - 1];
        for (std::uint64_t place : places) {
            long e = paired[place - 1];
            if (e < 0 || e == keepers[g] || !was_agreed[static_cast<std::size_t>(e)])
                continue;
            const std::string& href = entries[static_cast<std::size_t>(e)].href;
            // A card merged into this one before goes to the card kept now.
            for (MergedCard& card : merged)
                if (card.into == href)
                    card.into = keeper.href;
            merged.push_back({href, keeper.href});
        }
    }
}

bool write_followed_state(const LayerFile& database, const FollowedState& followed)
{
    if (!followed.exists)
        return true;
    int result = write_sync_state(followed.name, database.folder, followed.state);
    if (result != dos_ok) {
        report_error(followed.name, "could not be written: " + dos_error_text(result) +
                                        "; the database was changed all the same, and the next sync pairs its "
                                        "records with their cards as best it can");
        return false;
    }
    return true;
}
