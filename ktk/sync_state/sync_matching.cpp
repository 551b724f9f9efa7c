// ---- Pairing records with the state's cards --------------------------------------------------
#include "ktk/sync_state/sync_matching.h"

#include "ktk/database/stored_record.h"
#include "ktk/sync_state/hash_index.h"

namespace {

// A record edited in place keeps more than half of what it held; one typed
// anew in its place does not. Fields empty on both sides say nothing. The
// agreed values are known by their print: a value counts as kept where its
// print is the agreed one's.
bool resembles(const StoredRecord& record, const ValuePrint& agreed)
{
    int held = 0, kept = 0;
    for (int field = 0; field < field_count; ++field) {
        int was = agreed[static_cast<std::size_t>(field)];
        int now = print_of_value(record[field]);
        if (now == 0 && was == 0)
            continue;
        ++held;
        kept += now == was ? 1 : 0;
    }
    return kept * 2 > held;
}

using RecordReader = std::function<bool(std::size_t record, StoredRecord& values)>;

// Moved and edited (a deletion before it renumbered the file, and the state
// was not written after): each record left takes the nearest entry left
// that it resembles.
template <typename Entry, typename PrintOf>
void take_nearest_resembling(std::vector<long>& matched, std::vector<char>& taken, const std::vector<Entry>& entries,
                             const RecordReader& record_at, PrintOf print_of)
{
    bool any_left = false;
    for (long m : matched)
        any_left = any_left || m < 0;
    std::vector<std::pair<std::size_t, ValuePrint>> left;
    for (std::size_t e = 0; any_left && e < entries.size(); ++e)
        if (!taken[e])
            left.emplace_back(e, print_of(e));
    std::size_t untaken = left.size();
    StoredRecord record;
    for (std::size_t r = 0; r < matched.size() && untaken > 0; ++r) {
        if (matched[r] >= 0 || !record_at(r, record))
            continue;
        long best = -1;
        std::uint64_t best_distance = 0;
        for (const auto& [e, print] : left) {
            if (taken[e] || !resembles(record, print))
                continue;
            std::uint64_t place = r + 1, at = entries[e].position;
            std::uint64_t distance = place > at ? place - at : at - place;
            if (best < 0 || distance < best_distance) {
                best = static_cast<long>(e);
                best_distance = distance;
            }
        }
        if (best >= 0) {
            matched[r] = best;
            taken[static_cast<std::size_t>(best)] = 1;
            --untaken;
        }
    }
}

// The pairing, for entries held whole or held with their strings on disk:
// `print_of(e)` gives the print of entry e's agreed values.
template <typename Entry, typename PrintOf>
std::vector<long> match_entries(const std::vector<std::uint64_t>& hashes, const std::vector<Entry>& entries,
                                const RecordReader& record_at, PrintOf print_of)
{
    std::vector<long> matched(hashes.size(), -1);
    std::vector<char> taken(entries.size(), 0);

    // The entries by place, and by hash in order: the first of a place is its entry.
    HashIndex by_place, by_hash;
    by_place.pairs.reserve(entries.size());
    by_hash.pairs.reserve(entries.size());
    for (std::size_t e = 0; e < entries.size(); ++e) {
        if (entries[e].position != 0)
            add_to_index(by_place, entries[e].position, e);
        add_to_index(by_hash, entries[e].record_hash, e);
    }
    sort_index(by_place);
    sort_index(by_hash);
    auto entry_at = [&by_place](std::size_t r) {
        return find_in_index(by_place, r + 1, [](std::uint64_t) { return true; });
    };
    // The card of a record that ktk delete removed stands for no record,
    // nor does a card with nothing for one.
    for (std::size_t e = 0; e < entries.size(); ++e)
        taken[e] = entries[e].state == EntryState::deleted_here || entries[e].state == EntryState::card_only ? 1 : 0;
    auto take = [&](std::size_t record, std::size_t entry) {
        matched[record] = static_cast<long>(entry);
        taken[entry] = 1;
    };
    for (std::size_t r = 0; r < hashes.size(); ++r) {
        long e = entry_at(r);
        if (e >= 0 && !taken[static_cast<std::size_t>(e)] &&
            entries[static_cast<std::size_t>(e)].record_hash == hashes[r])
            take(r, static_cast<std::size_t>(e));
    }
    for (std::size_t r = 0; r < hashes.size(); ++r) {
        if (matched[r] >= 0)
            continue;
        long e = find_in_index(by_hash, hashes[r], [&taken](std::uint64_t entry) { return !taken[entry]; });
        if (e >= 0)
            take(r, static_cast<std::size_t>(e));
    }
    StoredRecord record;
    for (std::size_t r = 0; r < hashes.size(); ++r) {
        long e = entry_at(r);
        if (matched[r] < 0 && e >= 0 && !taken[static_cast<std::size_t>(e)] && record_at(r, record) &&
            resembles(record, print_of(static_cast<std::size_t>(e))))
            take(r, static_cast<std::size_t>(e));
    }
    take_nearest_resembling(matched, taken, entries, record_at, print_of);
    return matched;
}

}  // namespace

std::vector<long> match_records(const std::vector<StoredRecord>& records, const std::vector<SyncEntry>& entries)
{
    std::vector<std::uint64_t> hashes;
    hashes.reserve(records.size());
    for (const StoredRecord& record : records)
        hashes.push_back(hash_of_values(record));
    return match_records(hashes, entries, [&records](std::size_t r, StoredRecord& values) {
        values = records[r];
        return true;
    });
}

std::vector<long> match_snapshot_records(DatabaseSnapshot& snapshot, const std::vector<SyncEntry>& entries)
{
    return match_records(snapshot.hashes, entries, [&snapshot](std::size_t r, StoredRecord& values) {
        return snapshot_record(snapshot, r, values);
    });
}

std::vector<long> match_records(const std::vector<std::uint64_t>& hashes, const std::vector<SyncEntry>& entries,
                                const RecordReader& record_at)
{
    return match_entries(hashes, entries, record_at, [&entries](std::size_t e) { return base_print_of(entries[e]); });
}

std::vector<long> match_held_records(DatabaseSnapshot& snapshot, HeldEntries& held)
{
    return match_entries(
        snapshot.hashes, held.entries,
        [&snapshot](std::size_t r, StoredRecord& values) { return snapshot_record(snapshot, r, values); },
        [&held](std::size_t e) { return held.entries[e].base_print; });
}

std::vector<long> adopt_cards(const std::vector<const StoredRecord*>& records,
                              const std::vector<const StoredRecord*>& cards)
{
    std::vector<std::uint64_t> record_hashes, card_hashes;
    for (const StoredRecord* record : records)
        record_hashes.push_back(hash_of_values(*record));
    for (const StoredRecord* card : cards)
        card_hashes.push_back(hash_of_values(*card));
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
    sort_index(by_hash);
    std::vector<char> taken(card_hashes.size(), 0);
    std::vector<long> adopted(record_hashes.size(), -1);
    for (std::size_t r = 0; r < record_hashes.size(); ++r) {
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

bool agreed_values_from_sides(const StoredRecord& record, const StoredRecord& card, const ValuePrint& print,
                              std::uint64_t base_hash, StoredRecord& base)
{
    std::vector<int> either;  // fields where the two sides differ and both have the print
    for (int field = 0; field < field_count; ++field) {
        int agreed = print[static_cast<std::size_t>(field)];
        bool here = print_of_value(record[field]) == agreed, there = print_of_value(card[field]) == agreed;
        if (!here && !there)
            return false;
        base[field] = here ? record[field] : card[field];
        if (here && there && record[field] != card[field])
            either.push_back(field);
    }
    // A print passes a changed value once in 255: each field that both
    // sides pass is tried both ways, the hash telling which was agreed.
    for (std::uint32_t choice = 0; choice < (1U << either.size()); ++choice) {
        for (std::size_t i = 0; i < either.size(); ++i)
            base[either[i]] = (choice >> i & 1U) != 0 ? card[either[i]] : record[either[i]];
        if (hash_of_values(base) == base_hash)
            return true;
    }
    return false;
}
