// Keeping the sync state (FILE.ktk.sync) in step when ktk edit or delete
// rewrites the database, so that the next sync knows each record again: an
// edited record stays paired with its card (and uploads its change), the
// records after a removed one keep their cards at their new places, and the
// card of a removed record is marked to be deleted on the server instead of
// being paired with another record or uploaded again.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "ktk/database/database_rewriting.h"
#include "ktk/database/layer_files.h"
#include "ktk/sync_state/sync_state.h"

struct FollowedState {
    bool exists = false;  // the database has a sync state
    std::string name;     // its name beside the database
    SyncState state;
};

// Reads the sync state beside the database, when there is one. False after
// reporting one that cannot be read or is damaged.
bool read_state_to_follow(const LayerFile& database, FollowedState& followed);

// Moves the entries to where their records are after the rewrite, from the
// records of `snapshot` (paired with their entries as sync pairs them) and
// what became of them.
void follow_rewrite(FollowedState& followed, DatabaseSnapshot& snapshot, const RecordChanges& changes,
                    const RewriteResult& result);

// The same for ktk merge, whose changes put each group's merged record in
// the place of the group's first record (`groups`: places from 1, in file
// order) and remove the others: the merged record keeps the card of the
// first record of its group that has one (the next sync updates it), and
// the group's other cards are to be deleted on the server, each marked as
// merged into that card, so that what it holds beyond the record's fields
// goes there first.
void follow_merges(FollowedState& followed, DatabaseSnapshot& snapshot, const RecordChanges& changes,
                   const RewriteResult& result, const std::vector<std::vector<std::uint64_t>>& groups);

// Writes the state back (the caller holds the database's lock). False after
// reporting.
bool write_followed_state(const LayerFile& database, const FollowedState& followed);
