// ---- The server's part: new cards, changed cards, deleted cards -------------------------------
#include "ktk/sync/sync_server_writes.h"

#include <random>
#include <unordered_map>

#include "ktk/carddav/card_requests.h"
#include "ktk/sync/card_update.h"
#include "ktk/sync/sync_local_writes.h"
#include "ktk/sync/sync_merged_cards.h"
#include "ktk/sync/sync_report.h"
#include "ktk/sync/sync_run.h"
#include "ktk/sync/sync_server_view.h"
#include "ktk/text/messages.h"
#include "ktk/text/progress_line.h"

namespace {

// A random (version 4) UUID.
std::string new_uuid()
{
    static std::random_device device;
    static std::mt19937_64 generator((static_cast<std::uint64_t>(device()) << 32) ^
                                     static_cast<std::uint64_t>(device()));
    std::uint64_t high = generator(), low = generator();
    high = (high & ~0xF000ull) | 0x4000ull;
    low = (low & ~(0xC000ull << 48)) | (0x8000ull << 48);
    char text[40];
    std::snprintf(text, sizeof text, "%08llx-%04llx-%04llx-%04llx-%012llx", (unsigned long long)(high >> 32),
                  (unsigned long long)((high >> 16) & 0xFFFF), (unsigned long long)(high & 0xFFFF),
                  (unsigned long long)(low >> 48), (unsigned long long)(low & 0xFFFFFFFFFFFFull));
    return text;
}

void skip(SyncRun& run, PlannedChange& change, const std::string& reason)
{
    change.decision.action = SyncAction::skip;
    give_reason(run, change, reason);
    report_change(run, change);
}

// New cards get their UID and href, and the state says so, before any PUT
// is sent: a run stopped after the PUT finds the card under that href.
bool record_uploads(SyncRun& run)
{
    bool any = false;
    for (PlannedChange& change : run.plan) {
        SyncAction action = change.decision.action;
        if (action != SyncAction::upload && action != SyncAction::upload_again)
            continue;
        any = true;
        SyncEntry entry;
        if (change.entry < 0) {
            entry.href = card_href_in_book(run.book, new_uuid() + ".vcf");
            entry.uid = "urn:uuid:" + entry.href.substr(entry.href.rfind('/') + 1, 36);
            change.entry = static_cast<std::int32_t>(add_entry(run, entry));
        }
        entry = entry_at(run, change.entry);
        if (entry.uid.empty())
            entry.uid = "urn:uuid:" + new_uuid();
        entry.state = EntryState::uploading;
        set_etag(entry, "");
        StoredRecord values = planned_values(run, change);
        entry.base = packed_values(values);
        entry.record_hash = run.snapshot.hashes[static_cast<std::size_t>(change.record)];
        entry.card_hash = 0;
        entry.position = static_cast<std::uint64_t>(change.record) + 1;
        keep_entry(run, change.entry, entry);
    }
    return !any || (held_sound(run) && save_state(run));
}

// The server's card for a change of it, fetched now when listing did not.
// A card whose values changed since those the change was planned on (the
// phone changed it after the listing) is left for the next run: updating it
// from this plan would undo what changed. A new ETag alone changes nothing.
bool fetch_for_updates(SyncRun& run)
{
    std::vector<long> wanted;
    std::vector<PlannedChange*> changes;
    std::vector<std::uint64_t> planned_on;  // the hash of the card's values the plan saw
    for (PlannedChange& change : run.plan) {
        SyncAction action = change.decision.action;
        if (action != SyncAction::update_there && action != SyncAction::update_both)
            continue;
        if (change.card >= 0 && run.cards[static_cast<std::size_t>(change.card)].has_text)
            continue;
        planned_on.push_back(change.card >= 0 ? run.cards[static_cast<std::size_t>(change.card)].values_hash
                                              : run.held.entries[static_cast<std::size_t>(change.entry)].base_hash);
        if (change.card < 0) {
            SyncEntry entry = entry_at(run, change.entry);
            change.card =
                static_cast<std::int32_t>(add_listed_card(run, keep_listed_card(run, entry.href, entry.etag)));
        }
        run.cards[static_cast<std::size_t>(change.card)].keep_text = true;
        wanted.push_back(change.card);
        changes.push_back(&change);
    }
    int result = fetch_server_cards(run, wanted);
    if (result != dav_ok)
        report_error(run.book, run.client.error);
    if (result != dav_ok || !held_sound(run))
        return false;
    for (std::size_t i = 0; i < wanted.size(); ++i) {
        take_agreed_spelling(run, changes[i]->entry, changes[i]->record, wanted[i]);
        const ServerCard& card = run.cards[static_cast<std::size_t>(wanted[i])];
        if (!card.unreadable && card.values_hash != planned_on[i]) {
            changes[i]->look_again = true;
            skip(run, *changes[i], "the card changed on the server during the sync; the next sync merges it");
        }
    }
    return held_sound(run);
}

// A failure of one card (a status the server gives for it) is told and
// skipped; one of the connection stops the run.
bool went_through(SyncRun& run, PlannedChange& change, int result)
{
    if (result == dav_ok)
        return true;
    if (result == dav_status) {
        skip(run, change, "the server refused it: " + run.client.error);
        return false;
    }
    if (result == dav_outside) {
        skip(run, change, run.client.error);
        return false;
    }
    report_error(run.book, run.client.error);
    run.failed = true;
    return false;
}

bool update_card(SyncRun& run, PlannedChange& change);

// After a 412 on a new card's PUT: the card at that href, fetched now. It is
// this record's own (its UID: an earlier PUT of it arrived) or holds the
// same values: paired, or merged as the pair's decision says. Another card
// there keeps its place, and the record goes to a new href. False with
// `again` unset after a failure that stops the run.
bool take_card_found_there(SyncRun& run, PlannedChange& change, SyncEntry& entry, const StoredRecord& values,
                           bool& again)
{
    again = false;
    long c = add_listed_card(run, keep_listed_card(run, entry.href, ""));
    run.cards[static_cast<std::size_t>(c)].keep_text = true;
    if (!went_through(run, change, fetch_server_cards(run, {c})) || !held_sound(run))
        return !run.failed && held_sound(run);
    CardDetails card = card_details(run, c);
    if (card.unreadable.empty()) {
        // An earlier PUT of this record wrote its letters in capitals.
        take_spelling_of(card.projection.values, values);
        keep_card_details(run, c, card);
    }
    if (!card.unreadable.empty()) {
        change.look_again = true;
        skip(run, change,
             "the server refused it as a card already at its place (412), but gives none there: " + card.unreadable);
        return true;
    }
    if (card.projection.uid != entry.uid && card.projection.values != values) {
        entry.href = card_href_in_book(run.book, new_uuid() + ".vcf");
        keep_entry(run, change.entry, entry);
        again = true;
        return held_sound(run) && save_state(run);
    }
    change.card = static_cast<std::int32_t>(c);
    PairFacts facts;
    facts.base_known = agreed_values_of(run, change.entry, change.record, c, facts.base);
    facts.record = values;
    facts.here = facts.base_known && values == facts.base ? Here::unchanged : Here::changed;
    facts.card = card.projection.values;
    facts.there = !card.projection.problem.empty()               ? There::unreadable
                  : facts.base_known && facts.card == facts.base ? There::unchanged
                                                                 : There::changed;
    PairDecision decision = decide_pair(facts, options_for(run, change.record));
    change.decision.action = decision.action;
    change.decision.conflicts = conflict_bits(decision.conflicts);
    if (!decision.reason.empty())
        give_reason(run, change, decision.reason);
    change.values_elsewhere = false;
    change.values_at = static_cast<std::int32_t>(run.decided.size());
    run.decided.push_back(decision.values != StoredRecord{} ? decision.values : values);
    if (decision.action == SyncAction::nothing) {
        ++run.tally.adopted;
        change.reported = true;
    }
    if (decision.action == SyncAction::update_there || decision.action == SyncAction::update_both)
        return update_card(run, change);
    change.done = decision.action != SyncAction::skip && decision.action != SyncAction::conflict;
    return true;
}

bool upload(SyncRun& run, PlannedChange& change)
{
    SyncEntry entry = entry_at(run, change.entry);
    StoredRecord values = planned_values(run, change);
    if (!held_sound(run)) {
        run.failed = true;
        return false;
    }
    // A place found taken by another card is left to it once; the record
    // goes to a new one.
    for (int attempt = 0; attempt < 2; ++attempt) {
        WriteOutcome outcome = WriteOutcome::done;
        std::string etag;
        int result = put_card(run.client, run.book, entry.href, new_card_text(values, entry.uid), "", outcome, etag);
        if (!went_through(run, change, result))
            return !run.failed;
        if (outcome == WriteOutcome::done) {
            entry.state = EntryState::agreed;
            set_etag(entry, etag);
            entry.card_hash = hash_of_values(values);
            keep_entry(run, change.entry, entry);
            change.done = true;
            report_change(run, change);
            return true;
        }
        bool again = false;
        if (!take_card_found_there(run, change, entry, values, again))
            return false;
        if (!again)
            return true;
    }
    change.look_again = true;
    skip(run, change, "its place on the server was taken twice by another card; the next sync tries again");
    return true;
}

bool update_card(SyncRun& run, PlannedChange& change)
{
    SyncEntry entry = entry_at(run, change.entry);
    CardDetails card = card_details(run, change.card);
    StoredRecord values = planned_values(run, change);
    if (!held_sound(run)) {
        run.failed = true;
        return false;
    }
    std::string text, why;
    if (!card.unreadable.empty() || !updated_card_text(card.text, values, text, why)) {
        skip(run, change, card.unreadable.empty() ? why : card.unreadable);
        return true;
    }
    WriteOutcome outcome = WriteOutcome::done;
    std::string etag;
    int result = put_card(run.client, run.book, card.href, text, card.etag, outcome, etag);
    if (!went_through(run, change, result))
        return !run.failed;
    if (outcome == WriteOutcome::precondition_failed) {
        change.look_again = true;
        skip(run, change, "the card changed on the server during the sync; the next sync merges it");
        return true;
    }
    // The base moves only when both sides hold the values: after a merge the
    // record here follows later, and until it does the base is held (the
    // card no longer holds it).
    if (change.decision.action == SyncAction::update_there)
        entry.base = packed_values(values);
    else
        hold_agreed_values(run, change, entry);
    set_etag(entry, etag);
    entry.card_hash = hash_of_values(values);
    keep_entry(run, change.entry, entry);
    change.done = true;
    report_change(run, change, SyncAction::update_there);
    return true;
}

// The version of the card to delete: fetched with it, or as this run or an
// older state kept it, or asked for now where the state keeps only its hash
// (`gone` when there is no card any more). False after a request that
// failed; `changed` for a card that is no longer the version agreed on.
bool version_to_delete(SyncRun& run, PlannedChange& change, const SyncEntry& entry, std::string& etag, bool& gone,
                       bool& changed)
{
    gone = changed = false;
    etag = change.card >= 0 ? card_details(run, change.card).etag : entry.etag;
    if (!etag.empty() || entry.etag_hash == 0)
        return true;
    if (!went_through(run, change, fetch_etag(run.client, run.book, entry.href, etag)))
        return false;
    gone = etag.empty();
    changed = !gone && hash_of_etag(etag) != entry.etag_hash;
    return true;
}

bool delete_there(SyncRun& run, PlannedChange& change)
{
    SyncEntry entry = entry_at(run, change.entry);
    if (!held_sound(run)) {
        run.failed = true;
        return false;
    }
    std::string etag;
    bool gone = false, changed = false;
    if (!version_to_delete(run, change, entry, etag, gone, changed))
        return !run.failed;
    WriteOutcome outcome = WriteOutcome::done;
    if (!gone && !changed && !went_through(run, change, delete_card(run.client, run.book, entry.href, etag, outcome)))
        return !run.failed;
    if (changed || outcome == WriteOutcome::precondition_failed) {
        change.look_again = true;
        skip(run, change, "the card changed on the server during the sync; the next sync looks again");
        return true;
    }
    change.done = true;
    report_change(run, change);
    return true;
}

bool writes_on_server(SyncAction action)
{
    return action == SyncAction::upload || action == SyncAction::upload_again || action == SyncAction::update_there ||
           action == SyncAction::update_both || action == SyncAction::delete_there;
}

}  // namespace

void take_token_after_writes(SyncRun& run)
{
    std::unordered_map<std::string, std::string> written;  // key: the ETag it has now, "" when deleted
    for (const PlannedChange& change : run.plan) {
        if (!change.done || change.entry < 0)
            continue;
        SyncEntry entry = entry_at(run, change.entry);
        switch (change.decision.action) {
        case SyncAction::upload:
        case SyncAction::upload_again:
        case SyncAction::update_there:
        case SyncAction::update_both:
            written[card_key(run.book, entry.href)] = entry.etag;
            break;
        case SyncAction::delete_there:
            written[card_key(run.book, entry.href)] = "";
            break;
        default:
            break;
        }
    }
    for (const auto& [href, etag] : run.carried)
        written[card_key(run.book, href)] = etag;
    if (written.empty() || run.new_token.empty())
        return;
    bool only_ours = true;
    auto changed = [&](const CardVersion& version) {
        auto place = written.find(card_key(run.book, version.href));
        only_ours = only_ours && place != written.end() && place->second == version.etag;
    };
    auto removed = [&](const std::string& href) {
        auto place = written.find(card_key(run.book, href));
        only_ours = only_ours && place != written.end() && place->second.empty();
    };
    std::string after;
    int result = read_changes(run.client, run.book, run.new_token, changed, removed, after);
    run.new_token = result == dav_ok && only_ours ? after : std::string();
}

bool write_server(SyncRun& run)
{
    if (!record_uploads(run) || !fetch_for_updates(run)) {
        run.failed = true;
        return false;
    }
    take_merged_cards(run);
    std::uint64_t total = 0, sent = 0, uploads = 0;
    for (const PlannedChange& change : run.plan) {
        total += writes_on_server(change.decision.action) ? 1 : 0;
        bool upload =
            change.decision.action == SyncAction::upload || change.decision.action == SyncAction::upload_again;
        uploads += upload ? 1 : 0;
    }
    if (uploads == total)
        begin_progress("ktk sync: uploading", "", total);
    else
        begin_progress("ktk sync: writing", "changes to the server", total);
    // Merged cards go last, once the cards they were merged into are written.
    std::vector<PlannedChange*> merged;
    for (PlannedChange& change : run.plan) {
        bool going_on = true;
        if (deletes_merged_card(run, change)) {
            merged.push_back(&change);
            continue;
        }
        bool writes = writes_on_server(change.decision.action);
        switch (change.decision.action) {
        case SyncAction::upload:
        case SyncAction::upload_again:
            going_on = upload(run, change);
            break;
        case SyncAction::update_there:
        case SyncAction::update_both:
            going_on = update_card(run, change);
            break;
        case SyncAction::delete_there:
            going_on = delete_there(run, change);
            break;
        default:
            change.done = true;
            break;
        }
        if (!going_on) {
            end_progress();
            return false;
        }
        if (writes)
            advance_progress(++sent);
    }
    for (PlannedChange* change : merged) {
        bool carried = carry_merged_card(run, *change);
        if (run.failed || (carried && !delete_there(run, *change))) {
            end_progress();
            return false;
        }
        if (change->done)
            forget_merged_card(run, *change);
        advance_progress(++sent);
    }
    end_progress();
    return true;
}
