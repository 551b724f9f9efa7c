// What ktk sync does with each card and record: a pure function of what
// each side did since they last agreed (the base), and the guards against
// deleting too much. Nothing here reads or writes anything.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "ktk/database/stored_record.h"

// The record against the base.
enum class Here { unchanged, changed, gone };
// The server's card against the base; `unreadable` for a card that changed
// into something no record can hold (a character code page 852 lacks, ...).
enum class There { unchanged, changed, gone, unreadable };

enum class Prefer { none, here, there };

// --prefer here:N or there:N: the side that wins the conflicts of record N.
struct RecordPreference {
    std::int32_t number = 0;  // as list and search show it
    Prefer prefer = Prefer::none;
};

struct SyncOptions {
    bool apply_deletions = false;  // --apply-deletions
    bool force_delete = false;     // --force-delete
    Prefer prefer = Prefer::none;  // --prefer here|there: for every conflict
    std::vector<RecordPreference> prefer_records{};
};

// The options as they count for record `number`: the side preferred for it,
// else the one for all (without the list, which a decision needs not).
SyncOptions options_for_record(const SyncOptions& options, std::int32_t number);

// "here", "there", "here:17" or "there:17" taken into `options`; false,
// with `why`, for anything else (and a record given two sides).
bool take_preference(const std::string& text, SyncOptions& options, std::string& why);

enum class SyncAction : unsigned char {
    nothing,              // as agreed (a new ETag alone is recorded)
    update_there,         // PUT If-Match with `values`
    update_here,          // the record rewritten in place with `values`
    update_both,          // a merge: the record rewritten and the card PUT
    conflict,             // a field changed on both sides to different values: nothing changes
    mark_deleted_there,   // the record kept, never uploaded again
    delete_here,          // the record removed (--apply-deletions)
    upload_again,         // PUT If-None-Match: changed here, gone there
    delete_there,         // DELETE If-Match (--apply-deletions)
    report_deleted_here,  // gone here, kept there until --apply-deletions
    append_here,          // gone here, changed there: the card appended again
    forget,               // gone on both sides: the state entry goes
    skip,                 // the card cannot be held, or a guard holds the deletion back
    upload,               // a new record: PUT If-None-Match
    append,               // a new card: appended as a record
    leave_there,          // a new card with nothing for a record (a group, an e-mail address alone)
};

struct PairFacts {
    Here here = Here::unchanged;
    There there = There::unchanged;
    bool marked_deleted_there = false;  // the state says the card went before
    StoredRecord base;
    // Whether `base` is known: without it (only its hash was kept, and both
    // sides changed since), every field the two sides hold differently is
    // taken as changed on both.
    bool base_known = true;
    StoredRecord record;  // when here is not gone
    StoredRecord card;    // when there is not gone
};

struct PairDecision {
    SyncAction action = SyncAction::nothing;
    StoredRecord values;         // what both sides hold afterwards, where that changes
    std::vector<int> conflicts;  // the fields changed on both sides to different values
    std::string reason;          // for skip
};

// The decision for a record and a card paired by the state.
PairDecision decide_pair(const PairFacts& facts, const SyncOptions& options);

// A field-by-field merge of two changes of `base`: `values` takes each
// side's change; a field changed on both sides to different values goes to
// `conflicts`, and takes the preferred side's value when there is one.
// Values that differ only in the case of their letters are the same.
void merge_values(const StoredRecord& base, const StoredRecord& here, const StoredRecord& there, Prefer prefer,
                  StoredRecord& values, std::vector<int>& conflicts);

// What the run would delete, counted against what the two sides hold.
struct DeletionCounts {
    std::uint64_t cards = 0;    // on the server when the run began
    std::uint64_t records = 0;  // in the database
    std::uint64_t paired = 0;   // entries of the state that the server had agreed to
    std::uint64_t delete_there = 0;
    std::uint64_t delete_here = 0;
    std::uint64_t gone_there = 0;  // cards the state knows that the server no longer has
};

// How many deletions at once go through whatever the size of the book.
constexpr std::uint64_t few_deletions = 5;

// Whether the run may delete (and mark deleted) what it decided to: not
// when the server's book is empty but the state is not, nor every card or
// every record, nor more than a tenth of the cards or of the records when
// that is more than `few_deletions`, unless --force-delete. False with the
// reason otherwise.
bool deletions_allowed(const DeletionCounts& counts, const SyncOptions& options, std::string& why);

// The guard applied: a deletion (and, for an emptied book, a mark of a card
// deleted there) becomes a skip with the reason.
void hold_back_deletion(PairDecision& decision, bool book_emptied, const std::string& why);

// True when the action deletes something, on either side.
bool is_deletion(SyncAction action);
