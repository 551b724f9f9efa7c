// ---- Pairing records with the state's cards --------------------------------------------------
#include "ktk/sync_matching.h"

#include <unordered_map>

#include "ktk/card_projection.h"
#include "ktk/hash_index.h"

namespace {

// A record edited in place keeps more than half of what it held; one typed
// anew in its place does not. Fields empty on both sides say nothing.
bool resembles(const StoredRecord& record, const std::string& agreed)
{
    // With four fields held, two kept are not enough (4 > 4 fails) and three are (6 > 4). Where
    // both sides are wholly empty, 0 > 0 fails too, so empty records resemble nothing.
    int held = 0, kept = 0;
    std::size_t at = 0;
    for (int field = 0; field < field_count; ++field) {
        // Has to be read for every field, even one then skipped, because it moves `at` on to the
        // next value.
        std::string_view was = next_packed_value(agreed, at);
        if (record[field].empty() && was.empty())
            continue;
        ++held;
        kept += record[field] == was ? 1 : 0;
    }
    return kept * 2 > held;
}

}  // namespace

// Goes from the surest evidence to the weakest: same place and hash, same hash elsewhere, same
// place with a resemblance, then a resemblance anywhere. Each pass uses only records and entries
// still free, so an entry goes to one record at most; a record without one stays -1.
std::vector<long> match_records(const std::vector<StoredRecord>& records, const std::vector<SyncEntry>& entries)
{
    std::vector<long> matched(records.size(), -1);
    std::vector<bool> taken(entries.size(), false);
    std::vector<std::uint64_t> hashes;
    hashes.reserve(records.size());
    for (const StoredRecord& record : records)
        hashes.push_back(hash_of_values(record));

    // The entry of each place, and the entries of each hash in order.
    std::unordered_map<std::uint64_t, std::size_t> by_place;
    std::unordered_map<std::uint64_t, std::vector<std::size_t>> by_hash;
    for (std::size_t e = 0; e < entries.size(); ++e) {
        // Places count from 1, so record r is looked up as r + 1 and an entry at 0 has no place.
        // If two entries claim one place, the first keeps it.
        if (entries[e].position != 0)
            by_place.emplace(entries[e].position, e);
        by_hash[entries[e].record_hash].push_back(e);
    }
    // The card of a record that ktk delete removed stands for no record.
    for (std::size_t e = 0; e < entries.size(); ++e)
        taken[e] = entries[e].state == EntryState::deleted_here;
    auto take = [&](std::size_t record, std::size_t entry) {
        matched[record] = static_cast<long>(entry);
        taken[entry] = true;
    };
    for (std::size_t r = 0; r < records.size(); ++r) {
        auto place = by_place.find(r + 1);
        if (place != by_place.end() && !taken[place->second] && entries[place->second].record_hash == hashes[r])
            take(r, place->second);
    }
    for (std::size_t r = 0; r < records.size(); ++r) {
        if (matched[r] >= 0)
            continue;
        auto same = by_hash.find(hashes[r]);
        if (same == by_hash.end())
            continue;
        // Equal records take equal entries in order: if entries 5 and 8 share a hash, the first
        // free record with it gets 5 and the second gets 8.
        for (std::size_t e : same->second)
            if (!taken[e]) {
                take(r, e);
                break;
            }
    }
    // Runs only after all equal hashes are paired, so an edited record can't take an entry whose
    // unchanged record has merely moved.
    for (std::size_t r = 0; r < records.size(); ++r) {
        auto place = by_place.find(r + 1);
        if (matched[r] < 0 && place != by_place.end() && !taken[place->second] &&
            resembles(records[r], entries[place->second].base))
            take(r, place->second);
    }
    // Moved and edited (a deletion before it renumbered the file, and the
    // state was not written after): the nearest entry left that it resembles.
    for (std::size_t r = 0; r < records.size(); ++r) {
        if (matched[r] >= 0)
            continue;
        long best = -1;
        std::uint64_t best_distance = 0;
        for (std::size_t e = 0; e < entries.size(); ++e) {
            if (taken[e] || !resembles(records[r], entries[e].base))
                continue;
            std::uint64_t place = r + 1, at = entries[e].position;
            // The places are unsigned, so the smaller is taken from the larger. For place 5,
            // entries at 4 and 6 are both 1 away, and the strict comparison below keeps the one
            // met first.
            std::uint64_t distance = place > at ? place - at : at - place;
            if (best < 0 || distance < best_distance) {
                best = static_cast<long>(e);
                best_distance = distance;
            }
        }
        if (best >= 0)
            take(r, static_cast<std::size_t>(best));
    }
    return matched;
}

std::vector<long> adopt_cards(const std::vector<const StoredRecord*>& records,
                              const std::vector<const StoredRecord*>& cards)
{
    std::vector<std::uint64_t> record_hashes, card_hashes;
    for (const StoredRecord* record : records)
        record_hashes.push_back(hash_of_values(*record));
    for (const StoredRecord* card : cards)
        card_hashes.push_back(hash_of_values(*card));
    // Equal hashes only suggest a pair; the values themselves are compared, so two different
    // records with one hash are not joined.
    return adopt_by_hash(record_hashes, card_hashes,
                         [&](std::size_t r, std::size_t c) { return *cards[c] == *records[r]; });
}

std::vector<long> adopt_by_hash(const std::vector<std::uint64_t>& record_hashes,
                                const std::vector<std::uint64_t>& card_hashes,
                                const std::function<bool(std::size_t record, std::size_t card)>& same)
{
    HashIndex by_hash;
    by_hash.pairs.reserve(card_hashes.size());
    for (std::size_t c = 0; c < card_hashes.size(); ++c)
        add_to_index(by_hash, card_hashes[c], c);
    // Sorted once, after the last card is added and before the first search.
    sort_index(by_hash);
    std::vector<char> taken(card_hashes.size(), 0);
    std::vector<long> adopted(record_hashes.size(), -1);
    for (std::size_t r = 0; r < record_hashes.size(); ++r) {
        // A card already taken is refused, so of three equal records and two equal cards, one
        // record is left at -1. The `taken` test comes first, which spares `same` the comparison
        // for such cards.
        long c = find_in_index(by_hash, record_hashes[r], [&](std::uint64_t card) {
            return !taken[static_cast<std::size_t>(card)] && same(r, static_cast<std::size_t>(card));
        });
        if (c < 0)
            continue;
        taken[static_cast<std::size_t>(c)] = 1;
        adopted[r] = c;
    }
    return adopted;
}
