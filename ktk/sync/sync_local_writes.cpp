// ---- The database's part and the new state, under the database's lock -------------------------
#include "ktk/sync/sync_local_writes.h"

#include "ktk/database/companion_files.h"
#include "ktk/database/database_appending.h"
#include "ktk/database/konfig_file.h"
#include "ktk/sync/sync_report.h"
#include "ktk/sync/sync_run.h"
#include "ktk/sync/sync_waiting.h"
#include "ktk/sync_state/state_fingerprint.h"
#include "ktk/text/messages.h"
#include "ktk/text/terminal_output.h"
#include "platform/dos_files/file_lock.h"

namespace {

// Where each record of the snapshot stands after the writes (0 for one
// removed), and where the appended ones begin.
struct Places {
    std::vector<std::uint64_t> of_record;
    std::uint64_t first_appended = 0;

    std::uint64_t of(long record) const { return record < 0 ? 0 : of_record[static_cast<std::size_t>(record)]; }
};

// The values a change writes into its record here: the decided ones, but
// for the fields that keep what the record holds, which keep it as the file
// holds it (a value of more than 126 characters is not cut here because
// sync sees it cut).
StoredRecord written_here(SyncRun& run, const PlannedChange& change)
{
    StoredRecord values = planned_values(run, change);
    if (change.record < 0 || !run.snapshot.unfitted[static_cast<std::size_t>(change.record)])
        return values;
    StoredRecord stored = stored_record_of(run, change.record), seen;
    fit_record(stored, seen);
    for (int field = 0; field < field_count; ++field)
        if (values[field] == seen[field])
            values[field] = stored[field];
    return values;
}

// The state entry after the change, or false when the entry goes.
bool update_entry(SyncRun& run, PlannedChange& change, SyncEntry& entry, const Places& places,
                  std::uint64_t& next_appended)
{
    bool has_record = change.record >= 0;
    // The card's details, where it has values.
    bool held = change.card >= 0 && run.cards[static_cast<std::size_t>(change.card)].fetched &&
                !run.cards[static_cast<std::size_t>(change.card)].unreadable;
    CardDetails card = held ? card_details(run, change.card) : CardDetails{};
    const StoredRecord values = planned_values(run, change);
    entry.position = places.of(change.record);
    if (has_record)
        entry.record_hash = run.snapshot.hashes[static_cast<std::size_t>(change.record)];
    auto take_card = [&] {
        if (held) {
            set_etag(entry, card.etag);
            entry.card_hash = hash_of_values(card.projection.values);
            if (!card.projection.uid.empty() && entry.uid.empty())
                entry.uid = card.projection.uid;
        }
    };
    auto agree = [&] {
        entry.state = EntryState::agreed;
        entry.base = packed_values(values);
        entry.record_hash = hash_of_values(values);
    };
    auto agree_rewritten = [&] {
        agree();
        entry.record_hash = hash_of_values(written_here(run, change));
    };
    switch (change.decision.action) {
    case SyncAction::nothing:
        take_card();
        if (held && has_record && card.projection.values == record_of(run, change.record)) {
            entry.state = EntryState::agreed;
            entry.base = packed_values(card.projection.values);
        }
        // A card with nothing for a record is agreed on as it shows itself.
        if (held && entry.state == EntryState::card_only)
            entry.base = packed_values(card.projection.values);
        return true;
    case SyncAction::leave_there:
        if (!held && change.entry >= 0)
            return true;  // left as it was, and told again
        take_card();
        entry.state = EntryState::card_only;
        entry.base = packed_values(card.projection.values);
        return true;
    case SyncAction::update_here:
        take_card();
        agree_rewritten();
        return true;
    case SyncAction::update_both:
        agree_rewritten();
        return true;
    case SyncAction::append:
    case SyncAction::append_here:
        entry.href = card_details(run, change.card).href;
        take_card();
        agree();
        entry.position = next_appended++;
        return true;
    case SyncAction::delete_here:
    case SyncAction::delete_there:
    case SyncAction::forget:
        return false;
    case SyncAction::mark_deleted_there:
        entry.state = EntryState::deleted_there;
        set_etag(entry, "");
        return true;
    case SyncAction::report_deleted_here:
        // Named by what was agreed from now on, its record being gone.
        hold_agreed_values(run, change, entry);
        return true;
    case SyncAction::conflict:
    case SyncAction::skip:
        // What the server's card holds now is kept beside the base, so that the
        // next run fetches it again; the base itself is kept where the run
        // knows it and the record (or card) that held it may change.
        hold_agreed_values(run, change, entry);
        if (!change.look_again)
            take_card();
        return true;
    default:
        return true;
    }
}

// A change that leaves its entry as the state has it after the run.
bool is_settled(const PlannedChange& change)
{
    return change.done || change.decision.action == SyncAction::conflict || change.decision.action == SyncAction::skip;
}

// An adopted, appended or left card: an entry of its own from now on.
bool makes_entry(const PlannedChange& change)
{
    SyncAction action = change.decision.action;
    return change.entry < 0 && is_settled(change) &&
           (action == SyncAction::nothing || action == SyncAction::append || action == SyncAction::leave_there);
}

// Whether an entry holds the same as before, as the state file would keep it.
bool same_entry(const SyncEntry& a, const SyncEntry& b)
{
    return a.state == b.state && a.position == b.position && a.uid == b.uid && a.href == b.href &&
           etag_hash_of(a) == etag_hash_of(b) && a.record_hash == b.record_hash && a.card_hash == b.card_hash &&
           base_hash_of(a) == base_hash_of(b) && state_keeps_values(a) == state_keeps_values(b);
}

// The state's entries after the run; true when anything in it changed (an
// entry, or the token), false when the file would be written as it is.
bool update_state(SyncRun& run, const Places& places)
{
    std::vector<HeldEntry>& entries = run.held.entries;
    // Room for the new entries at once: growing by doubling would hold the
    // entries of a first sync twice over for a moment.
    std::size_t new_entries = 0;
    for (const PlannedChange& change : run.plan)
        new_entries += makes_entry(change) ? 1 : 0;
    entries.reserve(entries.size() + new_entries);
    std::vector<char> kept(entries.size() + new_entries, 1);
    std::uint64_t next_appended = places.first_appended;
    for (PlannedChange& change : run.plan) {
        if (!is_settled(change))
            continue;
        bool new_pair = change.entry < 0;
        if (new_pair && !makes_entry(change))
            continue;
        if (!new_pair && change.decision.action == SyncAction::nothing && change.card < 0) {
            // Nothing but the record's place and hash can change: the
            // entry's strings stay where they are.
            auto e = static_cast<std::size_t>(change.entry);
            std::uint64_t hash = change.record >= 0 ? run.snapshot.hashes[static_cast<std::size_t>(change.record)]
                                                    : entries[e].record_hash;
            move_held_entry(run.held, e, static_cast<std::uint32_t>(places.of(change.record)), hash);
            continue;
        }
        SyncEntry entry = new_pair ? SyncEntry{} : entry_at(run, change.entry);
        const SyncEntry before = entry;
        if (new_pair && change.decision.action != SyncAction::append) {
            CardDetails card = card_details(run, change.card);
            entry.href = card.href;
            entry.uid = card.projection.uid;
            entry.state = EntryState::agreed;
            entry.base = packed_values(planned_values(run, change));
        }
        bool keeps = update_entry(run, change, entry, places, next_appended);
        if (new_pair)
            change.entry = static_cast<std::int32_t>(add_entry(run, entry));
        else if (keeps && !same_entry(entry, before))
            keep_entry(run, change.entry, entry);
        kept[static_cast<std::size_t>(change.entry)] = keeps ? 1 : 0;
    }
    drop_held_entries(run.held, kept);
    bool look_again = run.failed;
    for (const PlannedChange& change : run.plan)
        look_again = look_again || change.look_again;
    bool token_changed = !look_again && run.state.token != run.new_token;
    if (token_changed)
        run.state.token = run.new_token;
    return token_changed || run.held.changed;
}

// Appends alone go through the all-or-nothing append; any other change
// rewrites the file whole, keeping a backup.
bool write_records(SyncRun& run, RecordChanges& changes, const std::vector<const PlannedChange*>& appended,
                   std::uint64_t records_now, Places& places, std::int16_t& last_number)
{
    places.of_record.resize(snapshot_records(run.snapshot));
    for (std::size_t r = 0; r < places.of_record.size(); ++r)
        places.of_record[r] = r + 1;
    places.first_appended = records_now + 1;
    if (!changes.replaced.empty() || !changes.removed.empty()) {
        for (const PlannedChange* change : appended)
            changes.appended.push_back(planned_values(run, *change));
        if (!held_sound(run))
            return false;
        RewriteResult result;
        int code = rewrite_database(run.file.name, run.file.folder, run.snapshot, changes, result);
        if (code != dos_ok) {
            report_error(run.file.shown, "could not be rewritten, and is as it was: " + dos_error_text(code));
            return false;
        }
        for (std::size_t r = 0; r < places.of_record.size(); ++r)
            places.of_record[r] = result.new_place[r];
        places.first_appended = result.records - changes.appended.size() + 1;
        last_number = result.last_number;
        if (!run.quiet)
            print_text("ktk sync: the old database is kept as " + result.backup + "\n");
        return true;
    }
    DatabaseAppend append;
    append.lock_held_by_caller = true;
    if (!open_database_for_appending(append, run.file.shown, appended.size()))
        return false;
    for (const PlannedChange* change : appended)
        append_stored_record(append, planned_values(run, *change));
    // Records read wrongly from the scratch file are not kept.
    if (!close_database_append(append, !run.scratch.failed) || !held_sound(run))
        return false;
    last_number = static_cast<std::int16_t>(append.next_number - 1);
    return true;
}

// Under the lock: whether another program (ktk edit or delete) replaced
// the state file since this run read or wrote it; what that program wrote
// is then taken into the run's state. False after reporting a file that
// cannot be read.
bool take_state_of_others(SyncRun& run, bool& changed)
{
    std::uint64_t now = 0;
    int result = read_state_fingerprint(run.state_name, run.file.folder, now);
    if (result != dos_ok) {
        report_error(run.state_name, "cannot be read: " + dos_error_text(result));
        return false;
    }
    changed = now != run.state.fingerprint;
    if (!changed || now == 0)
        return true;  // the same file, or none any more: the run's own is written
    SyncState theirs;
    bool exists = false;
    if (!read_sync_state(run.state_name, run.file.folder, run.state_name, theirs, exists))
        return false;
    take_changes_into_held(run.held, theirs);
    run.state.merged = theirs.merged;
    return held_sound(run);
}

int write_state_locked(SyncRun& run)
{
    return write_held_state(run.state_name, run.file.folder, run.state, run.held);
}

// The database's lock, waited for once a run: after one wait that gave up
// (a record being entered), the run does not keep the address book waiting
// again, nor tells it twice.
bool lock_once(SyncRun& run, FileLock& lock)
{
    if (run.lock_given_up)
        return false;
    run.lock_given_up = !lock_database(lock, run.file);
    return !run.lock_given_up;
}

}  // namespace

bool save_state(SyncRun& run)
{
    FileLock lock;
    if (!lock_once(run, lock))
        return false;
    remove_copies_left(run.file);
    bool changed = false;
    if (!take_state_of_others(run, changed))
        return false;
    int result = write_state_locked(run);
    if (result != dos_ok)
        report_error(run.state_name, "could not be written: " + dos_error_text(result));
    return result == dos_ok;
}

LocalOutcome write_here(SyncRun& run)
{
    RecordChanges changes;
    // The records to append stay where they are (a first sync appends
    // thousands, from the scratch file); they are copied only for a rewrite
    // of the whole file.
    std::vector<const PlannedChange*> appended;
    for (const PlannedChange& change : run.plan) {
        if (!change.done)
            continue;
        switch (change.decision.action) {
        case SyncAction::update_here:
        case SyncAction::update_both:
            changes.replaced[static_cast<std::uint64_t>(change.record) + 1] = written_here(run, change);
            break;
        case SyncAction::append:
        case SyncAction::append_here:
            appended.push_back(&change);
            break;
        case SyncAction::delete_here:
            changes.removed.insert(static_cast<std::uint64_t>(change.record) + 1);
            break;
        default:
            break;
        }
    }
    FileLock lock;
    if (!lock_once(run, lock))
        return LocalOutcome::failed;
    std::uint64_t records_now = 0;
    remove_copies_left(run.file);
    if (!database_begins_with(run.file.name, run.file.folder, run.snapshot, records_now))
        return LocalOutcome::database_changed;
    // ktk edit or delete came by before the snapshot was read: the run
    // decided without their state, so it starts again with it.
    bool state_changed = false;
    if (!take_state_of_others(run, state_changed))
        return LocalOutcome::failed;
    if (state_changed)
        return LocalOutcome::database_changed;
    Places places;
    std::int16_t last_number = 0;
    bool rewrites = !changes.replaced.empty() || !changes.removed.empty() || !appended.empty();
    if (rewrites && !write_records(run, changes, appended, records_now, places, last_number))
        return LocalOutcome::failed;
    if (!rewrites) {
        places.of_record.resize(snapshot_records(run.snapshot));
        for (std::size_t r = 0; r < places.of_record.size(); ++r)
            places.of_record[r] = r + 1;
    }
    for (PlannedChange& change : run.plan)
        if (is_settled(change))
            report_change(run, change);
    note_waiting_outside(run);
    // A run that changed nothing here, and tells what waits as the last one
    // told it, writes no state either.
    bool changed = update_state(run, places);
    changed = waiting_changed(run) || changed;
    if (changed)
        keep_run_in_state(run, summary_text(run), true);
    int result = changed ? write_state_locked(run) : dos_ok;
    unlock_file(lock);  // the konfig is followed without holding the database
    if (result != dos_ok) {
        report_error(run.state_name, "could not be written: " + dos_error_text(result));
        return LocalOutcome::failed;
    }
    bool counter_written = false;
    if (rewrites && !run.konfig.empty() && !keep_counter_in_step(run.konfig, last_number, counter_written))
        return LocalOutcome::failed;
    return LocalOutcome::written;
}
