// ---- Merged cards: what they hold carried over before they are deleted -------------------------
#include "ktk/sync/sync_merged_cards.h"

#include <algorithm>
#include <unordered_set>

#include "ktk/carddav/card_requests.h"
#include "ktk/sync/card_carrying.h"
#include "ktk/sync/sync_report.h"
#include "ktk/text/messages.h"

namespace {

// Gives a pointer into `run.state.merged`, so it holds only until that vector changes;
// `take_merged_cards` and `forget_merged_card` both erase from it.
const MergedCard* merged_card_of(const SyncRun& run, const std::string& href)
{
    for (const MergedCard& card : run.state.merged)
        if (card.href == href)
            return &card;
    return nullptr;
}

// The entry whose card is at `href`; -1 for none.
long entry_of_href(SyncRun& run, const std::string& href)
{
    for (std::size_t e = 0; e < run.held.entries.size(); ++e)
        if (entry_at(run, static_cast<long>(e)).href == href)
            return static_cast<long>(e);
    return -1;
}

// Turns the planned deletion into a skip, so the card stays on the server, and tells why.
// `look_again` has a later run take the card up again.
void hold_back(SyncRun& run, PlannedChange& change, const std::string& reason)
{
    change.decision.action = SyncAction::skip;
    change.look_again = true;
    give_reason(run, change, reason);
    report_change(run, change);
}

// The two cards as the server holds them now; false after a failure that
// stops the run.
bool fetch_both(SyncRun& run, const std::string& merged, const std::string& kept, FetchedCard& merged_card,
                FetchedCard& kept_card)
{
    // The hrefs are compared by `card_key`, not as spelled, to tell which of the two cards has
    // come; one that is not the merged card is taken for the kept one.
    int result = fetch_cards(run.client, run.book, {merged, kept}, [&](const FetchedCard& card) {
        (card_key(run.book, card.href) == card_key(run.book, merged) ? merged_card : kept_card) = card;
    });
    if (result != dav_ok) {
        report_error(run.book, run.client.error);
        run.failed = true;
    }
    return result == dav_ok;
}

}  // namespace

void take_merged_cards(SyncRun& run)
{
    if (run.state.merged.empty())
        return;
    std::unordered_set<std::string> deleted_here;
    for (std::size_t e = 0; e < run.held.entries.size(); ++e)
        if (run.held.entries[e].state == EntryState::deleted_here)
            deleted_here.insert(entry_at(run, static_cast<long>(e)).href);
    std::vector<MergedCard>& merged = run.state.merged;
    // With A and B merged and only A's entry `deleted_here`, A stays and B is dropped, so a later
    // deletion of B carries nothing over.
    merged.erase(std::remove_if(merged.begin(), merged.end(),
                                [&](const MergedCard& card) { return deleted_here.count(card.href) == 0; }),
                 merged.end());
}

bool deletes_merged_card(SyncRun& run, const PlannedChange& change)
{
    // The entry's place is checked before `entry_at` uses it, and a run without merged cards reads
    // no entry here.
    return change.decision.action == SyncAction::delete_there && change.entry >= 0 && !run.state.merged.empty() &&
           merged_card_of(run, entry_at(run, change.entry).href) != nullptr;
}

// True lets the deletion go on, whether the contents were carried over or there was nothing to
// carry or no card to take them.
bool carry_merged_card(SyncRun& run, PlannedChange& change)
{
    SyncEntry entry = entry_at(run, change.entry);
    const MergedCard* merged = merged_card_of(run, entry.href);
    long k = merged != nullptr ? entry_of_href(run, merged->into) : -1;
    // Checked before `k` is relied on: after a failed read, -1 could pass for a keeper that is
    // gone, and the card would be deleted with its contents lost.
    if (!held_sound(run)) {
        run.failed = true;
        return false;
    }
    // The card it was merged into went (deleted there or here): nothing is
    // kept of the person, and the card goes as any other.
    if (k < 0 || run.entry_gone[static_cast<std::size_t>(k)] != 0)
        return true;
    SyncEntry keeper = entry_at(run, k);
    if (keeper.state == EntryState::deleted_here || keeper.state == EntryState::deleted_there)
        return true;
    if (keeper.state == EntryState::uploading) {
        hold_back(run, change, "the card it was merged into is not on the server yet; the next sync deletes it");
        return false;
    }
    FetchedCard merged_card, kept_card;
    if (!fetch_both(run, entry.href, keeper.href, merged_card, kept_card))
        return false;
    if (kept_card.missing || kept_card.text.empty())
        return true;
    std::string text, carried, why;
    if (merged_card.missing || merged_card.text.empty() ||
        !carried_card_text(kept_card.text, merged_card.text, text, carried, why)) {
        // A merged card already gone from the server has nothing left to carry, so its change goes
        // on; one whose contents cannot be carried stays.
        if (merged_card.missing)
            return true;
        hold_back(run, change, "what it holds cannot go to the card it was merged into: " + why);
        return false;
    }
    // Nothing to add to the kept card: no PUT, and its etag stays as it is.
    if (carried.empty())
        return true;
    WriteOutcome outcome = WriteOutcome::done;
    std::string etag;
    // The PUT is bound to the etag just fetched, the version `text` was built from, so a change
    // made there in between gives `precondition_failed` instead of being overwritten.
    int result = put_card(run.client, run.book, keeper.href, text, kept_card.etag, outcome, etag);
    // `dav_status` is let through to hold back this one card; other failures stop the run.
    if (result != dav_ok && result != dav_status) {
        report_error(run.book, run.client.error);
        run.failed = true;
        return false;
    }
    if (result == dav_status || outcome == WriteOutcome::precondition_failed) {
        hold_back(run, change,
                  result == dav_status ? "the card it was merged into could not take what it holds: " + run.client.error
                                       : "the card it was merged into changed on the server during the sync; the "
                                         "next sync carries it over");
        return false;
    }
    // The entry must name the version this PUT made, or it would still hold the etag from before
    // it.
    keeper.etag = etag;
    keep_entry(run, k, keeper);
    run.carried.emplace_back(keeper.href, etag);
    report_line(
        run, "carried over: " + carried + " from the card " + entry.href + ", merged here, to the card " + keeper.href,
        true);
    return true;
}

// Meant for after the deletion: without its place in `merged`, the card would be deleted by a
// later try with nothing carried over.
void forget_merged_card(SyncRun& run, const PlannedChange& change)
{
    std::string href = entry_at(run, change.entry).href;
    std::vector<MergedCard>& merged = run.state.merged;
    merged.erase(
        std::remove_if(merged.begin(), merged.end(), [&](const MergedCard& card) { return card.href == href; }),
        merged.end());
}
