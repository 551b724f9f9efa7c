// ---- The sync state's entries, their strings on disk --------------------------------------------
#include "ktk/sync_state/sync_held_entries.h"

#include <unordered_map>

#include "ktk/database/stored_record.h"

namespace {

HeldEntry facts_of(const SyncEntry& entry)
{
    HeldEntry held;
    held.position = static_cast<std::uint32_t>(entry.position);
    held.record_hash = entry.record_hash;
    held.card_hash = entry.card_hash;
    held.base_hash = base_hash_of(entry);
    held.base_print = base_print_of(entry);
    held.etag_hash = etag_hash_of(entry);
    held.base_held = !entry.base.empty();
    held.state = entry.state;
    return held;
}

bool same_facts(const HeldEntry& a, const HeldEntry& b)
{
    return a.record_hash == b.record_hash && a.card_hash == b.card_hash && a.base_hash == b.base_hash &&
           a.base_print == b.base_print && a.etag_hash == b.etag_hash && a.position == b.position &&
           a.state == b.state && a.base_held == b.base_held;
}

// The strings of entry `e`, with its fixed facts as they are in memory.
bool read_strings(HeldEntries& held, std::size_t e, SyncEntry& entry)
{
    const HeldEntry& facts = held.entries[e];
    if (facts.in_scratch) {
        if (!get_pieces(held.scratch, facts.text_at, {&entry.uid, &entry.href, &entry.etag, &entry.base}))
            return false;
    } else {
        SurveyedLine line;
        std::string why;
        if (seek_line_survey(held.file, facts.text_at) != dos_ok || !survey_next_line(held.file, line) ||
            !sync_entry_from_line(line.bytes, held.form, entry, why))
            return false;
    }
    entry.position = facts.position;
    entry.record_hash = facts.record_hash;
    entry.card_hash = facts.card_hash;
    entry.base_hash = facts.base_hash;
    entry.base_print = facts.base_print;
    entry.etag_hash = facts.etag_hash;
    entry.state = facts.state;
    return true;
}

// What one entry of ours takes of the same card's entry in the file
// another program wrote since ours was read: the record's place and hash,
// the mark of a record removed here, and the agreed values that it kept
// where ours holds only their hash. What the sync learnt from the server
// (the ETag, the card's hash) stays its own.
void take_change_of_other(SyncEntry& ours, const SyncEntry& theirs)
{
    ours.position = theirs.position;
    ours.record_hash = theirs.record_hash;
    // A removed record's card is deleted there, not paired again; a card
    // whose upload is under way keeps that mark, as edit and delete leave it.
    if (theirs.state == EntryState::deleted_here && ours.state == EntryState::agreed)
        ours.state = EntryState::deleted_here;
    if (ours.base.empty() && !theirs.base.empty() && base_hash_of(theirs) == base_hash_of(ours))
        ours.base = theirs.base;
}

}  // namespace

bool read_held_state(const std::string& name, const FileFolder& folder, const std::string& shown, SyncState& settings,
                     HeldEntries& held, bool& exists)
{
    close_held_entries(held);
    held = HeldEntries{};
    auto take = [&held](SyncEntry& entry, std::uint64_t line_at) {
        HeldEntry facts = facts_of(entry);
        facts.text_at = line_at;
        held.entries.push_back(facts);
    };
    if (!read_sync_state_with(name, folder, shown, settings, exists, take, &held.file, &held.form))
        return false;
    held.entries.shrink_to_fit();
    prepare_scratch_file(held.scratch, folder);
    return true;
}

bool held_entry(HeldEntries& held, std::size_t e, SyncEntry& entry)
{
    entry = SyncEntry{};
    if (e < held.entries.size() && read_strings(held, e, entry))
        return true;
    held.failed = true;
    return false;
}

void keep_held_entry(HeldEntries& held, std::size_t e, const SyncEntry& entry)
{
    HeldEntry facts = facts_of(entry);
    facts.in_scratch = true;
    facts.text_at = put_pieces(held.scratch, {entry.uid, entry.href, entry.etag, entry.base});
    held.failed = held.failed || held.scratch.failed;
    held.changed = true;
    if (e == held.entries.size())
        held.entries.push_back(facts);
    else
        held.entries[e] = facts;
}

void move_held_entry(HeldEntries& held, std::size_t e, std::uint32_t position, std::uint64_t record_hash)
{
    HeldEntry& facts = held.entries[e];
    HeldEntry before = facts;
    facts.position = position;
    facts.record_hash = record_hash;
    held.changed = held.changed || !same_facts(before, facts);
}

void drop_held_entries(HeldEntries& held, const std::vector<char>& kept)
{
    std::vector<HeldEntry>& entries = held.entries;
    // The entries that go are dropped in place, without a second copy of the rest.
    std::size_t next = 0;
    for (std::size_t e = 0; e < entries.size(); ++e)
        if (kept[e]) {
            if (next != e)
                entries[next] = entries[e];
            ++next;
        }
    held.changed = held.changed || next != entries.size();
    entries.resize(next);
}

std::string held_base(HeldEntries& held, std::size_t e)
{
    if (e < held.entries.size() && !held.entries[e].base_held)
        return {};
    SyncEntry entry;
    return held_entry(held, e, entry) ? entry.base : std::string();
}

int write_held_state(const std::string& name, const FileFolder& folder, SyncState& settings, HeldEntries& held)
{
    return write_sync_state_with(
        name, folder, settings, held.entries.size(),
        [&held](std::size_t e, SyncEntry& entry) { return held_entry(held, e, entry); }, &settings.fingerprint);
}

void take_changes_into_held(HeldEntries& ours, const SyncState& theirs)
{
    std::unordered_map<std::string, const SyncEntry*> by_href;
    by_href.reserve(theirs.entries.size());
    for (const SyncEntry& entry : theirs.entries)
        by_href.emplace(entry.href, &entry);
    SyncEntry entry;
    for (std::size_t e = 0; e < ours.entries.size(); ++e) {
        if (!held_entry(ours, e, entry))
            return;
        auto found = by_href.find(entry.href);
        if (found == by_href.end())
            continue;  // a card this run is uploading, not yet in the file they read
        bool had_base = !entry.base.empty();
        take_change_of_other(entry, *found->second);
        if (!had_base && !entry.base.empty()) {
            keep_held_entry(ours, e, entry);
            continue;
        }
        HeldEntry& facts = ours.entries[e];
        facts.position = static_cast<std::uint32_t>(entry.position);
        facts.record_hash = entry.record_hash;
        facts.state = entry.state;
    }
    // What they wrote is in the file now, and ours is to follow it.
    ours.changed = true;
}

void close_held_entries(HeldEntries& held)
{
    close_line_survey(held.file);
    close_scratch_file(held.scratch);
}
