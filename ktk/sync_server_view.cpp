// ---- What the server holds now: changes since the token, and the cards fetched ---------------
#include <functional>
#include <unordered_map>

#include "ktk/card_requests.h"
#include "ktk/hash_index.h"
#include "ktk/messages.h"
#include "ktk/sync_matching.h"
#include "ktk/sync_run.h"

namespace {

struct Listing {
    bool full = false;  // every card listed, not only the changes
    // Each card listed, as details of the run's scratch file (its href and
    // ETag): a listing of thousands holds only their places.
    std::vector<std::uint64_t> versions;
    std::vector<std::string> removed;  // hrefs, with a token only
};

std::uint64_t hash_of_key(const std::string& key)
{
    return std::hash<std::string>{}(key);
}

// The changes since the token; the whole book (with a first token) when
// there is none or the server refuses it; a plain listing of ETags when the
// server has no sync-collection at all.
int list_changes(SyncRun& run, Listing& listing)
{
    auto changed = [&](const CardVersion& version) {
        listing.versions.push_back(keep_listed_card(run, version.href, version.etag));
    };
    auto removed = [&listing](const std::string& href) { listing.removed.push_back(href); };
    if (!run.state.token.empty()) {
        int result = read_changes(run.client, run.book, run.state.token, changed, removed, run.new_token);
        if (result != dav_status)
            return result;
        // The token expired, or the server forgot it: start from the whole book.
        listing = Listing{};
    }
    listing.full = true;
    int result = read_changes(run.client, run.book, "", changed, removed, run.new_token);
    if (result != dav_status)
        return result;
    listing = Listing{};
    listing.full = true;
    run.new_token.clear();
    return list_cards(run.client, run.book, changed);
}

void note_fetched(SyncRun& run, long c, const FetchedCard& fetched)
{
    CardDetails card = card_details(run, c);
    run.cards[static_cast<std::size_t>(c)].fetched = true;
    if (!fetched.etag.empty())
        card.etag = fetched.etag;
    std::string why;
    if (fetched.missing)
        card.unreadable = "the card went from the server during the sync";
    else if (fetched.too_large)
        card.unreadable = "the card is larger than ktk takes (4 MiB)";
    else if (!project_card(fetched.text, card.projection, why))
        card.unreadable = "the card is no vCard ktk reads: " + why;
    // Only a card that may be changed keeps its text: a first sync of
    // thousands of cards keeps their records, not their vCards.
    if (!fetched.missing && !fetched.too_large && run.cards[static_cast<std::size_t>(c)].keep_text)
        card.text = fetched.text;
    keep_card_details(run, c, card);
}

}  // namespace

int fetch_server_cards(SyncRun& run, const std::vector<long>& wanted)
{
    std::unordered_map<std::string, long> by_key;
    std::vector<std::string> batch;
    auto take = [&](const FetchedCard& fetched) {
        auto place = by_key.find(card_key(run.book, fetched.href));
        if (place != by_key.end())
            note_fetched(run, place->second, fetched);
    };
    for (std::size_t start = 0; start < wanted.size(); start += multiget_batch) {
        by_key.clear();
        batch.clear();
        for (std::size_t i = start; i < wanted.size() && i < start + multiget_batch; ++i) {
            std::string href = card_details(run, wanted[i]).href;
            by_key[card_key(run.book, href)] = wanted[i];
            batch.push_back(href);
        }
        show_progress("fetching cards:", start, wanted.size());
        int result = fetch_cards(run.client, run.book, batch, take);
        if (result != dav_ok) {
            show_progress("", wanted.size(), wanted.size());
            return result;
        }
    }
    show_progress("", wanted.size(), wanted.size());
    return dav_ok;
}

int see_server(SyncRun& run)
{
    std::vector<HeldEntry>& entries = run.held.entries;
    run.cards.clear();
    run.new_cards.clear();
    run.entry_card.assign(entries.size(), -1);
    run.entry_gone.assign(entries.size(), 0);
    open_scratch_file(run.scratch);
    // The entries by the hash of their card's key; a hit is compared in full.
    HashIndex entry_by_key;
    entry_by_key.pairs.reserve(entries.size());
    for (std::size_t e = 0; e < entries.size(); ++e)
        add_to_index(entry_by_key, hash_of_key(card_key(run.book, entry_at(run, static_cast<long>(e)).href)), e);
    sort_index(entry_by_key);
    auto entry_of = [&](const std::string& href) {
        std::string key = card_key(run.book, href);
        return find_in_index(entry_by_key, hash_of_key(key), [&](std::uint64_t e) {
            return card_key(run.book, entry_at(run, static_cast<long>(e)).href) == key;
        });
    };

    Listing listing;
    int result = list_changes(run, listing);
    if (result != dav_ok)
        return result;

    // A card is fetched when its version is new to us, and also when the
    // state knows that it differs from what was agreed (a conflict left
    // open, a merge half done): its values are needed again.
    std::vector<long> wanted;
    auto add_card = [&](std::uint64_t at) {
        long c = add_listed_card(run, at);
        wanted.push_back(c);
        return c;
    };
    auto differs_from_base = [](const HeldEntry& entry) {
        return entry.card_hash != entry.base_hash || entry.state == EntryState::uploading;
    };
    // The entries whose record changed here: their cards may be changed there.
    std::vector<char> changed_here(entries.size(), 0);
    std::vector<long> record_entry = match_held_records(run.snapshot, run.held);
    for (std::size_t r = 0; r < record_entry.size(); ++r) {
        if (record_entry[r] < 0)
            continue;
        // By the hashes alone: this only says which cards' texts to keep,
        // and an update whose card has no text fetches it again.
        auto e = static_cast<std::size_t>(record_entry[r]);
        changed_here[e] = run.snapshot.hashes[r] != entries[e].base_hash ? 1 : 0;
    }
    std::vector<char> listed(entries.size(), 0);
    run.cards.reserve(listing.versions.size());  // room made once, not by doubling
    for (std::uint64_t at : listing.versions) {
        std::string href, etag;
        if (!listed_version(run, at, href, etag))
            break;
        long known = entry_of(href);
        if (known < 0) {
            run.new_cards.push_back(add_card(at));
            continue;
        }
        auto e = static_cast<std::size_t>(known);
        listed[e] = 1;
        if (etag != entry_at(run, known).etag || differs_from_base(entries[e])) {
            run.entry_card[e] = add_card(at);
            run.cards.back().keep_text = changed_here[e] != 0;
        }
    }
    for (const std::string& href : listing.removed) {
        long known = entry_of(href);
        if (known >= 0 && !listed[static_cast<std::size_t>(known)])
            run.entry_gone[static_cast<std::size_t>(known)] = 1;
    }
    run.cards_on_server = listing.full ? listing.versions.size() : run.new_cards.size();
    // The listing is done with: its cards are the run's now.
    listing.versions = std::vector<std::uint64_t>();
    // Not among the changes: as it was, or gone before (a card marked
    // deleted there; a new card whose PUT never arrived).
    auto absent = [&](std::size_t e) {
        EntryState state = entries[e].state;
        return listing.full ||
               (state != EntryState::agreed && state != EntryState::deleted_here && state != EntryState::card_only);
    };
    auto unlisted = [&](std::size_t e) { return !listed[e] && !run.entry_gone[e]; };
    for (std::size_t e = 0; e < entries.size(); ++e) {
        if (!unlisted(e))
            continue;
        if (absent(e))
            run.entry_gone[e] = 1;
        else if (differs_from_base(entries[e])) {
            SyncEntry entry = entry_at(run, static_cast<long>(e));
            run.entry_card[e] = add_card(keep_listed_card(run, entry.href, entry.etag));
            run.cards.back().keep_text = changed_here[e] != 0;
        }
    }
    if (!listing.full)
        for (std::size_t e = 0; e < entries.size(); ++e)
            run.cards_on_server += run.entry_gone[e] ? 0 : 1;
    return fetch_server_cards(run, wanted);
}
