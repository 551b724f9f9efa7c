// A table from 64-bit hashes of keys to places (of entries, cards, records),
// 16 bytes a place instead of a node and a copy of the key: a run over
// thousands of cards keeps their keys on disk. Two keys may share a hash, so
// whoever finds a place compares the key itself before taking it.
#pragma once

#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

struct HashIndex {
    std::vector<std::pair<std::uint64_t, std::uint64_t>> pairs;  // (hash, place), sorted once filled
};

inline void add_to_index(HashIndex& index, std::uint64_t hash, std::uint64_t place)
{
    index.pairs.emplace_back(hash, place);
}

// Sorts the table (by hash, then place) once every place is in.
inline void sort_index(HashIndex& index)
{
    std::sort(index.pairs.begin(), index.pairs.end());
}

// The first place of `hash`, in order, for which `same(place)` holds; -1 for none.
template <typename Same> long find_in_index(const HashIndex& index, std::uint64_t hash, Same same)
{
    auto first = std::lower_bound(index.pairs.begin(), index.pairs.end(), std::make_pair(hash, std::uint64_t{0}));
    for (auto at = first; at != index.pairs.end() && at->first == hash; ++at)
        if (same(at->second))
            return static_cast<long>(at->second);
    return -1;
}
