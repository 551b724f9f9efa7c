// The entries of the sync state as a run of ktk sync holds them: in memory
// only what has a fixed size (the state, the record's place, the hashes);
// the strings (UID, href, ETag, the agreed values) on disk, read again when
// needed: in the state file as it was read, held open (every writer
// replaces it whole, so the bytes held stay those read), or, for an entry
// changed since, in a scratch file of the run's.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "ktk/sync_state/scratch_file.h"
#include "ktk/sync_state/sync_state.h"
#include "platform/dos_files/line_survey.h"

// 64 bytes an entry.
struct HeldEntry {
    std::uint64_t record_hash = 0;
    std::uint64_t card_hash = 0;
    std::uint64_t base_hash = 0;  // of the agreed values (hash_of_values); 0 where not known
    std::uint64_t etag_hash = 0;  // of the card's ETag (hash_of_etag)
    std::uint64_t text_at = 0;    // its line in the state file, or its strings in the scratch file
    std::uint32_t position = 0;   // as SyncEntry's (a file holds far fewer records)
    ValuePrint base_print{};      // of the agreed values (print_of_values)
    EntryState state = EntryState::agreed;
    bool in_scratch = false;
    bool base_held = false;  // its agreed values are kept, not their hash alone
};

struct HeldEntries {
    std::vector<HeldEntry> entries;
    LineSurvey file;      // the state file as read
    StateForm form;       // how its lines are read again
    ScratchFile scratch;  // the strings of entries changed or added since
    bool failed = false;  // an entry could not be read again
    // An entry was changed, added or dropped since the file was read: a
    // state to write. A run that finds everything as it was writes nothing.
    bool changed = false;
};

// Reads the state file as read_sync_state does, keeping the settings in
// `settings` and the entries in `held`. False after reporting.
bool read_held_state(const std::string& name, const FileFolder& folder, const std::string& shown, SyncState& settings,
                     HeldEntries& held, bool& exists);

// Entry `e` whole; false (with `failed` set) when it cannot be read again.
bool held_entry(HeldEntries& held, std::size_t e, SyncEntry& entry);

// Keeps `entry` as entry `e`; at the end of the entries, adds it.
void keep_held_entry(HeldEntries& held, std::size_t e, const SyncEntry& entry);

// The record's place and hash of entry `e` as they are after a run that
// left the rest of it as it was.
void move_held_entry(HeldEntries& held, std::size_t e, std::uint32_t position, std::uint64_t record_hash);

// Drops the entries whose `kept` is 0, keeping the order of the rest.
void drop_held_entries(HeldEntries& held, const std::vector<char>& kept);

// The packed agreed values of entry `e`; empty where they are not held (or
// cannot be read).
std::string held_base(HeldEntries& held, std::size_t e);

// Writes the state: the settings and every entry. Gives 0 or the file layer's code.
int write_held_state(const std::string& name, const FileFolder& folder, SyncState& settings, HeldEntries& held);

// Takes in what another program wrote into the state file `theirs` (read
// whole: it is read only when edit or delete replaced it during the run),
// for each card both know: its record's place and hash, and the mark of a
// record removed here. Entries stay in their order: a run's plan refers to
// them by place.
void take_changes_into_held(HeldEntries& ours, const SyncState& theirs);

void close_held_entries(HeldEntries& held);
