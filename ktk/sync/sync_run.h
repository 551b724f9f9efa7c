// One run of ktk sync: what it holds of the server's cards, of the records
// and of the state's entries (fixed-size facts in memory, the rest on disk),
// and the plan of what to do with each. The steps that fill it and act on
// it have files of their own: what the server holds (sync_server_view),
// what to do (sync_plan), the writes on the server without the database's
// lock (sync_server_writes), then the writes here under it
// (sync_local_writes), and what is told (sync_report); sync_attempts runs
// them in order.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "ktk/carddav/dav_client.h"
#include "ktk/database/database_rewriting.h"
#include "ktk/database/layer_files.h"
#include "ktk/sync/card_projection.h"
#include "ktk/sync/sync_decisions.h"
#include "ktk/sync_state/scratch_file.h"
#include "ktk/sync_state/sync_held_entries.h"
#include "ktk/sync_state/sync_state.h"

// A card of the server as this run sees it: its href, ETag, text and
// projection, kept in the run's scratch file and read again when needed.
struct CardDetails {
    std::string href;  // as the server gives it
    std::string etag;
    std::string text;           // the vCard, once fetched, where it may be changed
    std::string unreadable;     // why it could not be fetched or read
    CardProjection projection;  // once fetched and read
};

// What the run holds of a card in memory: where its details are, and the
// facts the plan asks of every card.
struct ServerCard {
    std::uint64_t at = 0;           // its details in the run's scratch file
    std::uint64_t values_hash = 0;  // of its projection's values, once fetched
    bool keep_text = false;         // its record changed here: an update may need the text
    bool fetched = false;
    bool unreadable = false;  // it could not be fetched or read
    bool is_group = false;
    bool fits = false;           // a record can hold its values (fitted where they had to be)
    bool holds_nothing = false;  // it holds no value for any field
    bool has_text = false;       // its text is kept
};

// What is decided for one change, without its values: those a change has
// of its own (a merge, an update) are kept apart in the run, so that the
// plan of a book of thousands in step holds no 11 values per card.
struct PlannedDecision {
    SyncAction action = SyncAction::nothing;
    std::uint16_t conflicts = 0;  // the fields changed on both sides to different values, a bit each
    std::int32_t reason_at = -1;  // why it is skipped, in the run's `reasons`; -1 without
};

// What is done with one record or card (or a pair of them): 32 bytes.
struct PlannedChange {
    PlannedDecision decision;
    std::int32_t entry = -1;   // its entry in the state; -1 for one the state does not know
    std::int32_t record = -1;  // its record in the snapshot; -1 without one
    std::int32_t card = -1;    // its card in the run's cards; -1 without one
    bool done = false;         // the server's part went through (or there was none)
    bool reported = false;     // its line has been told
    bool look_again = false;   // held back so that the server must report it again (the token stays)
    // Its values are those of its record (or, without one, of its card) as
    // they are, not a copy in `decision`: a first sync of thousands of cards
    // holds each record once.
    bool values_elsewhere = false;
    std::int32_t values_at = -1;  // its own values in the run's `decided`; -1 without
};

struct SyncTally {
    std::uint64_t uploaded = 0, updated_here = 0, updated_there = 0, appended = 0, deleted_there = 0, deleted_here = 0,
                  marked_deleted = 0, adopted = 0, conflicts = 0, skipped = 0, left_there = 0, fitted = 0;
};

struct SyncRun {
    LayerFile file;             // the database
    std::string state_name;     // FILE.ktk.sync
    std::string settings_name;  // FILE.ktk.sync-settings; empty where the name would be too long
    std::string konfig;         // --konfig, whose counter follows the file
    SyncOptions options;
    bool dry_run = false;
    bool verbose = false;  // --verbose: every change told, on a terminal too
    bool quiet = false;    // --quiet: nothing but what asks for attention
    DavClient client;
    std::string book;           // the address book's URL
    bool book_to_make = false;  // a dry run's book that --create-book would make: an empty one, not asked

    SyncState state;   // the settings; its entries are those of `held`
    HeldEntries held;  // the state's entries, their strings on disk
    DatabaseSnapshot snapshot;
    bool records_failed = false;    // a record of the snapshot could not be read again
    ScratchFile scratch;            // the details of the cards, off the heap
    std::vector<ServerCard> cards;  // the cards fetched or listed as new in this run
    std::vector<long> entry_card;   // each entry's card in `cards`, or -1
    std::vector<char> entry_gone;   // each entry's card is no longer on the server
    std::vector<long> new_cards;    // cards the state does not know
    // Hrefs the server listed that are no cards of the book, left alone:
    // how many (each counted once), and the first few as shown.
    std::uint64_t outside_count = 0;
    std::vector<std::string> outside_shown;
    std::string new_token;
    std::uint64_t cards_on_server = 0;
    std::vector<PlannedChange> plan;
    std::vector<StoredRecord> decided;  // the values of the changes that have their own
    std::vector<std::string> reasons;   // why changes are skipped (one reason may serve many)
    SyncTally tally;
    // The cards that took what merged cards held, each href with its new ETag.
    std::vector<std::pair<std::string, std::string>> carried;
    bool failed = false;         // a request or a write failed; what was done is kept
    bool lock_given_up = false;  // the wait for the database's lock gave up: not waited for again
    // What the run told of what waits to be settled (at most
    // most_waiting_kept items, and how many more), for the state.
    std::vector<WaitingItem> waiting;
    std::uint64_t more_waiting = 0;
};

// The options as they count for record `r` of the snapshot (-1 for none).
SyncOptions options_for(const SyncRun& run, long r);

// How many hrefs outside the book a summary names.
constexpr std::size_t most_outside_shown = 5;

// A card known by its href and ETag, not yet fetched: its details kept in
// the scratch file (where they begin), then added to the run's cards (its
// place among them).
std::uint64_t keep_listed_card(SyncRun& run, const std::string& href, const std::string& etag);
long add_listed_card(SyncRun& run, std::uint64_t at);
// The href and ETag kept at `at`; false when they cannot be read.
bool listed_version(SyncRun& run, std::uint64_t at, std::string& href, std::string& etag);

// Entry `e` of the state whole, read again (empty, with the failure noted,
// when it cannot be), and an entry kept as entry `e` (added at the end).
SyncEntry entry_at(SyncRun& run, long e);
void keep_entry(SyncRun& run, long e, const SyncEntry& entry);
long add_entry(SyncRun& run, const SyncEntry& entry);

// The values that entry `e` was last agreed on: held in the state, else
// those of record `r` or card `c` (either -1 for none) where they still
// hash to them; false where they are not known.
bool agreed_values_of(SyncRun& run, long e, long r, long c, StoredRecord& base);

// Card `c` of entry `e` (record `r`, or -1), once fetched, with each value
// that is the agreed one but for the case of its letters spelt as agreed:
// a record's "JáN" went to the server as "JÁN", and is the same value.
void take_agreed_spelling(SyncRun& run, long e, long r, long c);

// Keeps the values entry `change.entry` was agreed on in `entry` where
// they were only its record's or its card's, and the run knows them: the
// one or the other is about to change, and the next run needs them.
void hold_agreed_values(SyncRun& run, const PlannedChange& change, SyncEntry& entry);

// Record `r` of the snapshot as sync sees it (its values fitted as a card's
// are: fit_record), read again from the database held open (empty, with
// `records_failed` set, when it cannot be read as it was); `stored_record_of`
// as the file holds it.
StoredRecord record_of(SyncRun& run, long r);
StoredRecord stored_record_of(SyncRun& run, long r);

// The hash of record_of(run, r), without reading the record where it is the
// hash of the file's values.
std::uint64_t record_hash_of(SyncRun& run, long r);

// False after reporting that the scratch file or the database held failed:
// what they gave cannot be trusted, and nothing is to be written from it.
bool held_sound(SyncRun& run);

// The details of card `c`, read from the scratch file (empty, with the
// scratch file failed, when they cannot be read).
CardDetails card_details(SyncRun& run, long c);

// Keeps new details for card `c` (the facts in memory follow them).
void keep_card_details(SyncRun& run, long c, const CardDetails& details);

// The values a change gives both sides: its decision's, or its record's or
// card's where it takes them as they are.
StoredRecord planned_values(SyncRun& run, const PlannedChange& change);

// Why the change is skipped (empty when it is not), and a reason given to it.
const std::string& reason_of(const SyncRun& run, const PlannedChange& change);
void give_reason(SyncRun& run, PlannedChange& change, const std::string& reason);

// The fields of a conflict as a bit each, and back.
std::uint16_t conflict_bits(const std::vector<int>& fields);
std::vector<int> conflict_fields(std::uint16_t bits);
