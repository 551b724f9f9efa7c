// Which record of the database each card of the state stands for. The file
// has no identifiers, and kartoteka only appends; ktk repair renumbers, and
// a crash between two file replaces can leave the state one step behind. So
// a record is paired with its state entry by its place and its hash, then by
// its hash alone (a record moved by a deletion before it), then by its place
// alone when it still resembles what was agreed (a record edited in place),
// then by the nearest entry left that it resembles (moved and edited), each
// value against the print of what was agreed. An entry whose record ktk
// delete removed is paired with none.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "ktk/database/database_rewriting.h"
#include "ktk/database/stored_record.h"
#include "ktk/sync_state/sync_held_entries.h"
#include "ktk/sync_state/sync_state.h"

// For each record (in file order, the first at place 1), the index of its
// entry in `entries`, or -1 for a record the state does not know.
std::vector<long> match_records(const std::vector<StoredRecord>& records, const std::vector<SyncEntry>& entries);

// The same for records known by their hashes (hash_of_values), read one by
// one with `record_at` only where their values are needed (a record not
// found by its place and hash); one that cannot be read pairs by hash alone.
std::vector<long> match_records(const std::vector<std::uint64_t>& hashes, const std::vector<SyncEntry>& entries,
                                const std::function<bool(std::size_t record, StoredRecord& values)>& record_at);

// The records of a snapshot, read again from its file where needed.
std::vector<long> match_snapshot_records(DatabaseSnapshot& snapshot, const std::vector<SyncEntry>& entries);

// The same with the entries of a sync run (a record resembles an entry by
// the print of its agreed values, held in memory).
std::vector<long> match_held_records(DatabaseSnapshot& snapshot, HeldEntries& held);

// Pairs records that the state does not know with cards it does not know,
// where the card's projection equals the record: the cards of an earlier
// first sync, or of a lost state file, are adopted instead of uploaded
// again. For each record, the index of its card, or -1.
std::vector<long> adopt_cards(const std::vector<const StoredRecord*>& records,
                              const std::vector<const StoredRecord*>& cards);

// The same pairing by hashes alone, for values kept elsewhere (on disk):
// `same(record, card)`, of places in the two lists, tells whether a record
// and a card whose hashes agree are equal indeed.
std::vector<long> adopt_by_hash(const std::vector<std::uint64_t>& record_hashes,
                                const std::vector<std::uint64_t>& card_hashes,
                                const std::function<bool(std::size_t record, std::size_t card)>& same);

// The values last agreed on, put together from a record and a card that
// have both changed since: each field takes the side whose value has the
// agreed one's print (either, where both have it), and the whole is taken
// only where it hashes to `base_hash`. False where some field changed on
// both sides, or no choice hashes to it.
bool agreed_values_from_sides(const StoredRecord& record, const StoredRecord& card, const ValuePrint& print,
                              std::uint64_t base_hash, StoredRecord& base);
