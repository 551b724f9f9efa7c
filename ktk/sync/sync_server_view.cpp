// ---- What the server holds now: changes since the token, and the cards fetched ---------------
#include "ktk/sync/sync_server_view.h"

#include <functional>
#include <unordered_map>
#include <unordered_set>

#include "ktk/carddav/card_requests.h"
#include "ktk/sync/sync_run.h"
#include "ktk/sync_state/hash_index.h"
#include "ktk/sync_state/sync_matching.h"
#include "ktk/text/messages.h"
#include "ktk/text/progress_line.h"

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

// One href is one card, however often a listing names it: of the versions
// of one href the last stands (its ETag is the newest the server told).
void keep_last_of_each_href(SyncRun& run, std::vector<std::uint64_t>& versions)
{
    HashIndex by_key;
    by_key.pairs.reserve(versions.size());
    std::string href, etag;
    for (std::size_t i = 0; i < versions.size() && listed_version(run, versions[i], href, etag); ++i)
        add_to_index(by_key, hash_of_key(card_key(run.book, href)), i);
    sort_index(by_key);
    std::vector<char> dropped(versions.size(), 0);
    bool any = false;
    const auto& pairs = by_key.pairs;
    for (std::size_t start = 0, end = 0; start < pairs.size(); start = end) {
        for (end = start + 1; end < pairs.size() && pairs[end].first == pairs[start].first;)
            ++end;
        // Hashes shared: the keys themselves decide (a later one equal drops an earlier).
        for (std::size_t a = start; end - start > 1 && a + 1 < end; ++a) {
            listed_version(run, versions[pairs[a].second], href, etag);
            std::string key = card_key(run.book, href);
            for (std::size_t b = a + 1; b < end && !dropped[pairs[a].second]; ++b) {
                listed_version(run, versions[pairs[b].second], href, etag);
                dropped[pairs[a].second] = card_key(run.book, href) == key ? 1 : 0;
            }
            any = any || dropped[pairs[a].second];
        }
    }
    if (!any)
        return;
    std::size_t next = 0;
    for (std::size_t i = 0; i < versions.size(); ++i)
        if (!dropped[i])
            versions[next++] = versions[i];
    versions.resize(next);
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
    std::unordered_set<std::uint64_t> outside_seen;
    auto outside = [&](const std::string& shown) {
        if (!outside_seen.insert(hash_of_key(shown)).second)
            return;
        ++run.outside_count;
        if (run.outside_shown.size() < most_outside_shown)
            run.outside_shown.push_back(shown);
    };
    auto start_again = [&] {
        listing = Listing{};
        outside_seen.clear();
        run.outside_count = 0;
        run.outside_shown.clear();
    };
    if (run.book_to_make) {
        listing.full = true;
        return dav_ok;
    }
    if (!run.state.token.empty()) {
        int result = read_changes(run.client, run.book, run.state.token, changed, removed, run.new_token, outside);
        if (result != dav_status)
            return result;
        // The token expired, or the server forgot it: start from the whole book.
        start_again();
    }
    listing.full = true;
    int result = read_changes(run.client, run.book, "", changed, removed, run.new_token, outside);
    if (result != dav_status)
        return result;
    start_again();
    listing.full = true;
    run.new_token.clear();
    return list_cards(run.client, run.book, changed, outside);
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

// What see_server learns of the state's entries while it takes a listing in.
struct EntryView {
    HashIndex by_key;                // the entries by the hash of their card's key; a hit is compared in full
    bool indexed = false;            // by_key is made (only for a listing that names cards)
    std::vector<char> changed_here;  // each entry's record changed here: its card may be changed there
    std::vector<char> has_record;    // each entry's record is found
    std::vector<char> listed;        // the listing names each entry's card
    std::vector<long> wanted;        // the cards to fetch, places in run.cards
};

// The entries by their cards' keys, made when a listing first names a card:
// a run that the server tells nothing new reads no entry again.
void index_entries(SyncRun& run, EntryView& view)
{
    if (view.indexed)
        return;
    view.indexed = true;
    std::size_t entries = run.held.entries.size();
    view.by_key.pairs.reserve(entries);
    for (std::size_t e = 0; e < entries; ++e)
        add_to_index(view.by_key, hash_of_key(card_key(run.book, entry_at(run, static_cast<long>(e)).href)), e);
    sort_index(view.by_key);
}

// The entry of the card at `href`; -1 for a card the state does not know.
long entry_of_href(SyncRun& run, EntryView& view, const std::string& href)
{
    index_entries(run, view);
    std::string key = card_key(run.book, href);
    return find_in_index(view.by_key, hash_of_key(key), [&](std::uint64_t e) {
        return card_key(run.book, entry_at(run, static_cast<long>(e)).href) == key;
    });
}

// The entries whose record changed here: their cards may be changed there.
void note_changed_here(SyncRun& run, EntryView& view)
{
    std::size_t entries = run.held.entries.size();
    view.changed_here.assign(entries, 0);
    view.has_record.assign(entries, 0);
    view.listed.assign(entries, 0);
    std::vector<long> record_entry = match_held_records(run.snapshot, run.held);
    for (std::size_t r = 0; r < record_entry.size(); ++r) {
        if (record_entry[r] < 0)
            continue;
        // By the hashes alone: this only says which cards' texts to keep,
        // and an update whose card has no text fetches it again.
        auto e = static_cast<std::size_t>(record_entry[r]);
        view.changed_here[e] = record_hash_of(run, static_cast<long>(r)) != run.held.entries[e].base_hash ? 1 : 0;
        view.has_record[e] = 1;
    }
}

// A card to fetch, kept at `at` in the scratch file; its place in run.cards.
long add_wanted_card(SyncRun& run, EntryView& view, std::uint64_t at)
{
    long c = add_listed_card(run, at);
    view.wanted.push_back(c);
    return c;
}

// The card of an entry is fetched when its version is new to us, and also
// when the state knows that it differs from what was agreed (a conflict
// left open, a merge half done): its values are needed again.
bool differs_from_base(const HeldEntry& entry)
{
    return entry.card_hash != entry.base_hash || entry.state == EntryState::uploading;
}

// The card of an entry whose record is gone, where the state keeps only the
// hash of what was agreed: the card holds it (where unchanged), and the run
// keeps it, to name the record and to merge with.
bool holds_what_was_agreed(const HeldEntry& entry, bool has_record)
{
    return !has_record && !entry.base_held && entry.state == EntryState::agreed;
}

// The cards listed: new ones, and those of entries whose version is new.
void take_listing(SyncRun& run, const Listing& listing, EntryView& view)
{
    run.cards.reserve(listing.versions.size());  // room made once, not by doubling
    for (std::uint64_t at : listing.versions) {
        std::string href, etag;
        if (!listed_version(run, at, href, etag))
            break;
        long known = entry_of_href(run, view, href);
        if (known < 0) {
            run.new_cards.push_back(add_wanted_card(run, view, at));
            continue;
        }
        auto e = static_cast<std::size_t>(known);
        view.listed[e] = 1;
        const HeldEntry& entry = run.held.entries[e];
        if (hash_of_etag(etag) != entry.etag_hash || differs_from_base(entry) ||
            holds_what_was_agreed(entry, view.has_record[e])) {
            run.entry_card[e] = add_wanted_card(run, view, at);
            run.cards.back().keep_text = view.changed_here[e] != 0;
        }
    }
    for (const std::string& href : listing.removed) {
        long known = entry_of_href(run, view, href);
        if (known >= 0 && !view.listed[static_cast<std::size_t>(known)])
            run.entry_gone[static_cast<std::size_t>(known)] = 1;
    }
}

// The entries whose cards the listing does not name: gone, or as they were,
// or fetched again where they differ from what was agreed.
void take_unlisted(SyncRun& run, bool full, EntryView& view)
{
    std::vector<HeldEntry>& entries = run.held.entries;
    // Not among the changes: as it was, or gone before (a card marked
    // deleted there; a new card whose PUT never arrived).
    auto absent = [&](std::size_t e) {
        EntryState state = entries[e].state;
        return full ||
               (state != EntryState::agreed && state != EntryState::deleted_here && state != EntryState::card_only);
    };
    auto unlisted = [&](std::size_t e) { return !view.listed[e] && !run.entry_gone[e]; };
    for (std::size_t e = 0; e < entries.size(); ++e) {
        if (!unlisted(e))
            continue;
        if (absent(e))
            run.entry_gone[e] = 1;
        else if (differs_from_base(entries[e]) || holds_what_was_agreed(entries[e], view.has_record[e])) {
            // Its version is taken from the answer: the state may keep only its hash.
            SyncEntry entry = entry_at(run, static_cast<long>(e));
            run.entry_card[e] = add_wanted_card(run, view, keep_listed_card(run, entry.href, ""));
            run.cards.back().keep_text = view.changed_here[e] != 0;
        }
    }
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
    begin_progress("ktk sync: fetching", "cards", wanted.size());
    for (std::size_t start = 0; start < wanted.size(); start += multiget_batch) {
        by_key.clear();
        batch.clear();
        for (std::size_t i = start; i < wanted.size() && i < start + multiget_batch; ++i) {
            std::string href = card_details(run, wanted[i]).href;
            by_key[card_key(run.book, href)] = wanted[i];
            batch.push_back(href);
        }
        int result = fetch_cards(run.client, run.book, batch, take);
        if (result != dav_ok) {
            end_progress();
            return result;
        }
        advance_progress(start + batch.size());
    }
    end_progress();
    return dav_ok;
}

int see_server(SyncRun& run)
{
    std::vector<HeldEntry>& entries = run.held.entries;
    run.cards.clear();
    run.new_cards.clear();
    run.entry_card.assign(entries.size(), -1);
    run.entry_gone.assign(entries.size(), 0);
    open_scratch_file(run.scratch, run.file.folder);
    EntryView view;
    Listing listing;
    run.outside_count = 0;
    run.outside_shown.clear();
    int result = list_changes(run, listing);
    if (result != dav_ok)
        return result;
    keep_last_of_each_href(run, listing.versions);
    note_changed_here(run, view);
    take_listing(run, listing, view);
    run.cards_on_server = listing.full ? listing.versions.size() : run.new_cards.size();
    // The listing is done with: its cards are the run's now.
    listing.versions = std::vector<std::uint64_t>();
    take_unlisted(run, listing.full, view);
    if (!listing.full)
        for (std::size_t e = 0; e < entries.size(); ++e)
            run.cards_on_server += run.entry_gone[e] ? 0 : 1;
    return fetch_server_cards(run, view.wanted);
}
