// ---- Deciding what to do with each record and card ------------------------------------------
#include "ktk/sync/sync_plan.h"

#include "ktk/sync/sync_run.h"
#include "ktk/sync_state/hash_index.h"
#include "ktk/sync_state/sync_matching.h"
#include "ktk/text/messages.h"

namespace {

// A change whose values are its record's (or its card's) when `as_they_are`.
PlannedChange change_of(SyncAction action, long entry, long record, long card, bool as_they_are = false)
{
    PlannedChange change;
    change.decision.action = action;
    change.values_elsewhere = as_they_are;
    change.entry = static_cast<std::int32_t>(entry);
    change.record = static_cast<std::int32_t>(record);
    change.card = static_cast<std::int32_t>(card);
    return change;
}

PlannedChange skipped(SyncRun& run, long entry, long record, long card, const std::string& reason)
{
    PlannedChange change = change_of(SyncAction::skip, entry, record, card);
    give_reason(run, change, reason);
    return change;
}

// A card that no record can hold: it could not be read, or nothing of it
// is left in code page 852.
bool is_unstorable(const ServerCard& card)
{
    return card.unreadable || (!card.is_group && !card.holds_nothing && !card.fits);
}

// A card left on the server as it is, paired with no record: a group, or
// one that holds nothing for a field.
bool is_for_no_record(const ServerCard& card)
{
    return !card.unreadable && (card.is_group || card.holds_nothing);
}

// Why an unstorable card cannot become a record here.
std::string reason_to_leave(SyncRun& run, long c)
{
    CardDetails details = card_details(run, c);
    return run.cards[static_cast<std::size_t>(c)].unreadable ? details.unreadable : details.projection.problem;
}

// A card that no record can hold is told on every run until it changes or
// goes: the token stays where it was, so that the server lists it again.
PlannedChange skipped_until_changed(SyncRun& run, long entry, long card)
{
    PlannedChange change = skipped(run, entry, -1, card, reason_to_leave(run, card));
    change.look_again = true;
    return change;
}

// A card paired with no record: appended once it holds something for one.
PlannedChange decide_card_only(SyncRun& run, long e, long c, bool gone)
{
    if (gone)
        return change_of(SyncAction::forget, e, -1, -1);
    if (c < 0)
        return change_of(SyncAction::leave_there, e, -1, -1);
    const ServerCard& card = run.cards[static_cast<std::size_t>(c)];
    if (is_unstorable(card))
        return skipped_until_changed(run, e, c);
    if (is_for_no_record(card))
        return change_of(SyncAction::leave_there, e, -1, c);
    return change_of(SyncAction::append_here, e, -1, c, true);
}

// The card against what was agreed, where it was fetched (else its version
// is as agreed, or it is gone).
There card_against_base(SyncRun& run, long c, std::uint64_t base_hash, const CardDetails& card)
{
    if (run.cards[static_cast<std::size_t>(c)].values_hash == base_hash && base_hash != 0)
        return There::unchanged;
    return card.projection.problem.empty() ? There::changed : There::unreadable;
}

PlannedChange decide_entry(SyncRun& run, long e, long r)
{
    const HeldEntry& held = run.held.entries[static_cast<std::size_t>(e)];
    long c = run.entry_card[static_cast<std::size_t>(e)];
    bool gone = run.entry_gone[static_cast<std::size_t>(e)] != 0;
    if (held.state == EntryState::card_only)
        return decide_card_only(run, e, c, gone);
    if (held.state == EntryState::uploading && gone) {
        // Its PUT never arrived: it is a new record still, under the href it has.
        if (r < 0)
            return change_of(SyncAction::forget, e, r, -1);
        return change_of(SyncAction::upload, e, r, -1, true);
    }
    // The record's hash as agreed and the card's version as agreed: nothing
    // to do, told without reading the record (but one whose values sync
    // sees fitted) or the entry again.
    bool here_unchanged = r >= 0 && held.base_hash != 0 && record_hash_of(run, r) == held.base_hash;
    if (here_unchanged && c < 0 && !gone)
        return change_of(SyncAction::nothing, e, r, c);
    take_agreed_spelling(run, e, r, c);
    CardDetails card;
    if (c >= 0) {
        card = card_details(run, c);
        std::string reason = card.projection.is_group ? "a group card, not a person" : card.unreadable;
        if (!reason.empty())
            return skipped(run, e, r, c, reason);
    }
    PairFacts facts;
    facts.base_known = agreed_values_of(run, e, r, c, facts.base);
    facts.marked_deleted_there = held.state == EntryState::deleted_there;
    if (r >= 0)
        facts.record = record_of(run, r);
    facts.here = r < 0 ? Here::gone : here_unchanged ? Here::unchanged : Here::changed;
    facts.there = gone ? There::gone : c < 0 ? There::unchanged : card_against_base(run, c, held.base_hash, card);
    if (c >= 0)
        facts.card = card.projection.values;
    else if (!gone)
        facts.card = facts.base;
    PlannedChange change = change_of(SyncAction::nothing, e, r, c);
    PairDecision decision = decide_pair(facts, options_for(run, r));
    change.decision.action = decision.action;
    change.decision.conflicts = conflict_bits(decision.conflicts);
    if (!decision.reason.empty())
        give_reason(run, change, decision.reason);
    if (decision.values != StoredRecord{}) {
        change.values_at = static_cast<std::int32_t>(run.decided.size());
        run.decided.push_back(std::move(decision.values));
    }
    if (change.decision.action == SyncAction::skip && c >= 0)
        give_reason(run, change, "the server's card changed, and " + card.projection.problem);
    return change;
}

void guard_deletions(SyncRun& run)
{
    DeletionCounts counts;
    counts.cards = run.cards_on_server;
    counts.records = snapshot_records(run.snapshot);
    for (std::size_t e = 0; e < run.held.entries.size(); ++e) {
        const HeldEntry& entry = run.held.entries[e];
        if (entry.state != EntryState::agreed && entry.state != EntryState::deleted_here)
            continue;
        ++counts.paired;
        counts.gone_there += run.entry_gone[e] ? 1 : 0;
    }
    for (const PlannedChange& change : run.plan) {
        counts.delete_there += change.decision.action == SyncAction::delete_there ? 1 : 0;
        counts.delete_here += change.decision.action == SyncAction::delete_here ? 1 : 0;
    }
    std::string why;
    if (deletions_allowed(counts, run.options, why))
        return;
    bool emptied = counts.cards == 0;
    // One reason for every deletion held back.
    auto held_back = static_cast<std::int32_t>(run.reasons.size());
    run.reasons.push_back(why);
    for (PlannedChange& change : run.plan) {
        // A card marked deleted there before is told again, never held back.
        if (change.entry >= 0 &&
            run.held.entries[static_cast<std::size_t>(change.entry)].state == EntryState::deleted_there)
            continue;
        PairDecision decision;
        decision.action = change.decision.action;
        hold_back_deletion(decision, emptied, why);
        change.look_again = decision.action != change.decision.action;
        if (change.look_again) {
            change.decision.action = decision.action;
            change.decision.reason_at = held_back;
        }
    }
}

// A record the state does not know that equals the server's card of an
// entry left without its record, the case of letters aside, is that entry's
// record (it was written here from that card by a run that did not get to
// write the state).
void pair_with_their_cards(SyncRun& run, std::vector<long>& record_entry, std::vector<long>& entry_record)
{
    std::vector<std::uint64_t> record_hashes, card_hashes;
    std::vector<long> records_of, entry_of;
    for (std::size_t r = 0; r < record_entry.size(); ++r)
        if (record_entry[r] < 0) {
            record_hashes.push_back(hash_in_capitals(record_of(run, static_cast<long>(r))));
            records_of.push_back(static_cast<long>(r));
        }
    for (std::size_t e = 0; e < entry_record.size(); ++e) {
        long c = run.entry_card[e];
        if (entry_record[e] >= 0 || c < 0)
            continue;
        const ServerCard& card = run.cards[static_cast<std::size_t>(c)];
        if (card.fetched && !card.unreadable) {
            card_hashes.push_back(hash_in_capitals(card_details(run, c).projection.values));
            entry_of.push_back(static_cast<long>(e));
        }
    }
    if (record_hashes.empty() || card_hashes.empty())
        return;
    std::vector<long> paired = adopt_by_hash(record_hashes, card_hashes, [&](std::size_t i, std::size_t j) {
        long c = run.entry_card[static_cast<std::size_t>(entry_of[j])];
        return same_but_case(card_details(run, c).projection.values, record_of(run, records_of[i]));
    });
    for (std::size_t i = 0; i < paired.size(); ++i) {
        if (paired[i] < 0)
            continue;
        long r = records_of[i], e = entry_of[static_cast<std::size_t>(paired[i])];
        record_entry[static_cast<std::size_t>(r)] = e;
        entry_record[static_cast<std::size_t>(e)] = r;
    }
}

// The entries whose cards are on the server by the hash of their agreed
// values in capitals (read from disk once, when a new card needs them).
const HashIndex& entries_in_capitals(SyncRun& run, HashIndex& index)
{
    if (!index.pairs.empty())
        return index;
    for (std::size_t e = 0; e < run.held.entries.size(); ++e)
        if (!run.entry_gone[e])
            add_to_index(index, hash_in_capitals(unpacked_values(held_base(run.held, e))), e);
    sort_index(index);
    return index;
}

// The cards that the server lists under a second href: a card whose UID and
// values (the case of letters aside: a record's "JáN" is on the server as
// "JÁN") are those of a card paired already, or of a new card listed before
// it, is that card again and is paired once (never appended a second time).
// For each of `cards` (places in run.cards), the href of the card it
// copies, or empty.
std::vector<std::string> find_copies(SyncRun& run, const std::vector<long>& cards)
{
    std::vector<std::string> copy_of(cards.size());
    if (cards.empty())
        return copy_of;
    HashIndex paired, paired_in_capitals;
    for (std::size_t e = 0; e < run.held.entries.size(); ++e)
        if (!run.entry_gone[e])
            add_to_index(paired, run.held.entries[e].card_hash, e);
    sort_index(paired);
    // The new cards by their values in capitals, in the listing's order.
    std::vector<std::uint64_t> capitals(cards.size());
    HashIndex by_values;
    by_values.pairs.reserve(cards.size());
    for (std::size_t i = 0; i < cards.size(); ++i) {
        const ServerCard& card = run.cards[static_cast<std::size_t>(cards[i])];
        if (card.fetched && !card.unreadable)
            capitals[i] = hash_in_capitals(card_details(run, cards[i]).projection.values);
        add_to_index(by_values, capitals[i], i);
    }
    sort_index(by_values);
    for (std::size_t i = 0; i < cards.size(); ++i) {
        const ServerCard& card = run.cards[static_cast<std::size_t>(cards[i])];
        if (!card.fetched || card.unreadable)
            continue;
        std::string uid = card_details(run, cards[i]).projection.uid;
        if (uid.empty())
            continue;
        auto same_uid = [&](std::uint64_t entry) { return entry_at(run, static_cast<long>(entry)).uid == uid; };
        long e = find_in_index(paired, card.values_hash, same_uid);
        if (e < 0)
            e = find_in_index(entries_in_capitals(run, paired_in_capitals), capitals[i], same_uid);
        if (e >= 0) {
            copy_of[i] = entry_at(run, e).href;
            continue;
        }
        long j = find_in_index(by_values, capitals[i], [&](std::uint64_t before) {
            return before < i && card_details(run, cards[before]).projection.uid == uid;
        });
        if (j >= 0)
            copy_of[i] = card_details(run, cards[static_cast<std::size_t>(j)]).href;
    }
    return copy_of;
}

// Records and cards that neither side has paired yet, each adopted by one
// equal to it, the case of letters aside (an upload of "JáN" is "JÁN" on
// the server): for each of `records`, its place in `cards`, or -1. An
// adopted card takes the record's spelling.
std::vector<long> adopt_new_cards(SyncRun& run, const std::vector<long>& records, const std::vector<long>& cards)
{
    if (records.empty() || cards.empty())
        return std::vector<long>(records.size(), -1);
    std::vector<std::uint64_t> record_hashes, card_hashes;
    record_hashes.reserve(records.size());
    for (long r : records)
        record_hashes.push_back(hash_in_capitals(record_of(run, r)));
    card_hashes.reserve(cards.size());
    for (long c : cards)
        card_hashes.push_back(hash_in_capitals(card_details(run, c).projection.values));
    std::vector<long> adopted = adopt_by_hash(record_hashes, card_hashes, [&](std::size_t i, std::size_t j) {
        return same_but_case(card_details(run, cards[j]).projection.values, record_of(run, records[i]));
    });
    for (std::size_t i = 0; i < records.size(); ++i) {
        if (adopted[i] < 0)
            continue;
        long c = cards[static_cast<std::size_t>(adopted[i])];
        CardDetails card = card_details(run, c);
        StoredRecord record = record_of(run, records[i]);
        if (card.projection.values != record) {
            card.projection.values = record;
            keep_card_details(run, c, card);
        }
    }
    return adopted;
}

}  // namespace

void plan_sync(SyncRun& run)
{
    run.plan.clear();
    run.decided.clear();
    run.reasons.clear();
    std::size_t records = snapshot_records(run.snapshot);
    std::vector<long> record_entry = match_held_records(run.snapshot, run.held);
    std::vector<long> entry_record(run.held.entries.size(), -1);
    for (std::size_t r = 0; r < records; ++r)
        if (record_entry[r] >= 0)
            entry_record[static_cast<std::size_t>(record_entry[r])] = static_cast<long>(r);
    pair_with_their_cards(run, record_entry, entry_record);
    // Room for every change at once (a change for each entry, each record
    // not paired and each new card), not by doubling.
    std::size_t unpaired = 0;
    for (long entry : record_entry)
        unpaired += entry < 0 ? 1 : 0;
    run.plan.reserve(run.held.entries.size() + unpaired + run.new_cards.size());
    for (std::size_t e = 0; e < run.held.entries.size(); ++e)
        run.plan.push_back(decide_entry(run, static_cast<long>(e), entry_record[e]));

    // What neither side has paired yet: equal ones are adopted, the rest
    // uploaded or appended.
    std::vector<long> new_records, new_cards;
    for (std::size_t r = 0; r < records; ++r)
        if (record_entry[r] < 0)
            new_records.push_back(static_cast<long>(r));
    std::vector<std::string> copy_of = find_copies(run, run.new_cards);
    for (std::size_t i = 0; i < run.new_cards.size(); ++i) {
        long c = run.new_cards[i];
        const ServerCard& card = run.cards[static_cast<std::size_t>(c)];
        if (is_unstorable(card)) {
            run.plan.push_back(skipped_until_changed(run, -1, c));
            continue;
        }
        if (!copy_of[i].empty()) {
            run.plan.push_back(
                skipped(run, -1, -1, c,
                        "the same card (UID and values) as " + copy_of[i] + ", which is paired already: left alone"));
            continue;
        }
        if (is_for_no_record(card)) {
            run.plan.push_back(change_of(SyncAction::leave_there, -1, -1, c));
            continue;
        }
        new_cards.push_back(c);
    }
    std::vector<long> adopted = adopt_new_cards(run, new_records, new_cards);
    std::vector<char> card_taken(new_cards.size(), 0);
    for (std::size_t i = 0; i < new_records.size(); ++i) {
        long r = new_records[i];
        if (adopted[i] >= 0) {
            card_taken[static_cast<std::size_t>(adopted[i])] = 1;
            run.plan.push_back(
                change_of(SyncAction::nothing, -1, r, new_cards[static_cast<std::size_t>(adopted[i])], true));
        } else {
            run.plan.push_back(change_of(SyncAction::upload, -1, r, -1, true));
        }
    }
    for (std::size_t i = 0; i < new_cards.size(); ++i)
        if (!card_taken[i])
            run.plan.push_back(change_of(SyncAction::append, -1, -1, new_cards[i], true));
    guard_deletions(run);
}

bool preferences_name_conflicts(SyncRun& run)
{
    std::string conflicts;
    for (const PlannedChange& change : run.plan)
        if (change.decision.conflicts != 0 && change.record >= 0)
            conflicts += (conflicts.empty() ? "" : ", ") +
                         std::to_string(run.snapshot.numbers[static_cast<std::size_t>(change.record)]);
    for (const RecordPreference& given : run.options.prefer_records) {
        bool named = false;
        for (const PlannedChange& change : run.plan)
            named = named || (change.decision.conflicts != 0 && change.record >= 0 &&
                              run.snapshot.numbers[static_cast<std::size_t>(change.record)] == given.number);
        if (named)
            continue;
        report_error(run.file.shown,
                     "--prefer: record " + std::to_string(given.number) + " is in no conflict (" +
                         (conflicts.empty() ? std::string("there is none") : "conflicts: " + conflicts) +
                         "); nothing was changed");
        return false;
    }
    return true;
}
