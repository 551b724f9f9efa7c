// ---- Pairing records with the state's cards --------------------------------------------------
#include "ktk/sync_matching.h"

#include <unordered_map>

#include "ktk/card_projection.h"

namespace {

// A record edited in place keeps more than half of what it held; one typed
// anew in its place does not. Fields empty on both sides say nothing.
bool resembles(const StoredRecord& record, const std::string& agreed)
{
    int held = 0, kept = 0;
    std::size_t at = 0;
    for (int field = 0; field < field_count; ++field) {
        std::string_view was = next_packed_value(agreed, at);
        if (record[field].empty() && was.empty())
            continue;
        ++held;
        kept += record[field] == was ? 1 : 0;
    }
    return kept * 2 > held;
}

}  // namespace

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
        for (std::size_t e : same->second)
            if (!taken[e]) {
                take(r, e);
                break;
            }
    }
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
    std::unordered_map<std::uint64_t, std::vector<std::size_t>> by_hash;
    for (std::size_t c = 0; c < cards.size(); ++c)
        by_hash[hash_of_values(*cards[c])].push_back(c);
    std::vector<bool> taken(cards.size(), false);
    std::vector<long> adopted(records.size(), -1);
    for (std::size_t r = 0; r < records.size(); ++r) {
        auto same = by_hash.find(hash_of_values(*records[r]));
        if (same == by_hash.end())
            continue;
        for (std::size_t c : same->second)
            if (!taken[c] && *cards[c] == *records[r]) {
                taken[c] = true;
                adopted[r] = static_cast<long>(c);
                break;
            }
    }
    return adopted;
}
