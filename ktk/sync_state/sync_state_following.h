// Keeping the sync state (FILE.ktk.sync) in step when ktk edit or delete
// rewrites the database, so that the next sync knows each record again: an
// edited record stays paired with its card (and uploads its change), the
// records after a removed one keep their cards at their new places, and the
// card of a removed record is marked to be deleted on the server instead of
// being paired with another record or uploaded again.
#pragma once

#include <string>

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

// Writes the state back (the caller holds the database's lock). False after
// reporting.
bool write_followed_state(const LayerFile& database, const FollowedState& followed);
