// The state file of ktk sync, FILE.ktk.sync beside the database: the book
// its cards are paired in, the sync token, and for every card paired with a
// record what tells whether either side changed since they last agreed.
// The settings (the server, user and book to sync with) live in a file of
// their own (sync_settings), so that removing the state keeps them.
//
//   ktk-sync 2
//   book   URL                      the address book the cards are in
//   token  TOKEN                    (when the server gave one)
//   hrefs  PATH                     the path that the hrefs below not beginning with "/" are in
//   merged HREF INTO                the card HREF, whose record ktk merge merged
//                                   into the record of the card INTO (whole paths)
//   last-run TIME RESULT            the last run that wrote the state: when (UTC,
//                                   ISO 8601) and its summary
//   waiting KIND HREF TEXT          an item that run left waiting, as it told it
//   waiting-more COUNT              how many more it told than the file keeps
//   POSITION[ STATE] HREF UID ETAG RECORD-HASH CARD-HASH PRINT [BASE]
//
// Fields are separated by a tab and escaped as state_fields says. A card's
// line holds only what neither the database nor the server holds: its place
// (POSITION, from 1; 0 for none) and STATE, where that is not "agreed":
// "deleted-there" (the card is gone from the server, the record kept and
// never uploaded again), "uploading" (a PUT of a new card was about to be
// sent: its href and UID are taken, the server may or may not have it) or
// "deleted-here" (ktk delete removed the record: the card is to be deleted
// on the server, and no other record is ever paired with it) or "card-only"
// (a card with nothing for a record, a group or an e-mail address alone:
// paired with no record and left as it is; its values are those it shows,
// POSITION 0). HREF is the card's path, or its name in the `hrefs` path; a
// name that is a UUID and ".vcf" (as ktk names the cards it uploads) is
// written as "~" and its 16 bytes in base64url. UID ending in "*" is what
// comes before the href's name (without ".vcf"), which ends it. ETAG is a
// hash of the card's ETag (empty for none), RECORD-HASH that of the
// record's 11 values as last seen, CARD-HASH that of the card's projection
// onto the 11 fields as last seen (empty where it is the agreed values').
// PRINT is a fingerprint of the values both sides last agreed on, a byte a
// field (0 for an empty value) in base64url: what the pairing of a record
// changed since needs, and what tells which side kept which agreed value.
// BASE, those values themselves (the base of a three-way merge), is left
// out where they are the record's (the common case: a record the state
// knows, unchanged since; never for a record deleted here, nor for a card
// with none); else it is the 11 values, or their hash alone where the
// values are no longer known (0 for no hash either). A "merged" line stands
// beside a card deleted here: before the card is deleted on the server,
// what it holds beyond the record's fields (e-mail addresses, ...) goes to
// the card INTO. A "waiting" line is what the last run that wrote the
// state told of a conflict, a skipped card, a deletion not applied or a
// card left on the server (KIND "conflict", "skipped", "deleted-there",
// "deleted-here" or "left-there"; HREF the card's, empty for none), as it
// told it: `ktk sync --status` shows them without the server, and a run
// that tells the same again leaves the file as it is. Values are UTF-8.
// Lines end in CR LF.
//
// The first form of the file ("ktk-sync 1") is still read: its settings
// (url, user, ca-file beside book and token), its merged lines and its card
// lines
//   card STATE POSITION UID HREF ETAG RECORD-HASH CARD-HASH VALUE*11
// with every string whole. It is written in the second form the first time
// a run writes the state.
//
// The file is private to its owner (0600), replaced whole and atomically,
// and written only while the database's lock is held.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "ktk/database/companion_files.h"
#include "ktk/database/stored_record.h"
#include "platform/dos_files/dos_files.h"
#include "platform/dos_files/line_survey.h"

enum class EntryState : unsigned char { agreed, deleted_there, uploading, deleted_here, card_only };

using ValuePrint = std::array<unsigned char, field_count>;

struct SyncEntry {
    EntryState state = EntryState::agreed;
    std::uint64_t position = 0;  // the record's place in the file, from 1; 0 for none
    std::string uid;
    std::string href;
    // The card's version: its ETag as the server gave it, where this run has
    // it (or an older state kept it), else only its hash as the state keeps
    // it; etag_hash_of gives the one that counts. Both empty while uploading.
    std::string etag;
    std::uint64_t etag_hash = 0;
    std::uint64_t record_hash = 0;
    std::uint64_t card_hash = 0;
    // The values both sides last agreed on (code page 852, as stored), packed
    // (a book of thousands holds each entry's values in one string), where
    // they are held; else their hash alone (0 where not known either).
    // base_hash_of gives the one that counts.
    std::string base;
    std::uint64_t base_hash = 0;
    ValuePrint base_print{};  // of the agreed values (print_of_values), held or not
};

// What a run leaves waiting to be settled, as it told it.
enum class WaitingKind : unsigned char { conflict, skipped, deleted_there, deleted_here, left_there };

struct WaitingItem {
    WaitingKind kind = WaitingKind::conflict;
    std::string href;  // the card's; empty for none (hrefs outside the book)
    std::string text;  // the line told, UTF-8

    bool operator==(const WaitingItem&) const = default;
};

// The most waiting items a state file keeps (the rest are counted): a run
// that holds back thousands of deletions tells each, but the file stays small.
constexpr std::size_t most_waiting_kept = 1000;

// A card whose record ktk merge merged into another record.
struct MergedCard {
    std::string href;  // the card, deleted here
    std::string into;  // the href of the card that the merged record keeps
};

struct SyncState {
    // The settings, as a state of the first form held them (and as one
    // written where no settings file can be, its name too long, holds them).
    std::string url;
    std::string book;  // the book the entries' cards are in
    std::string user;
    std::string ca_file;  // an absolute path
    std::string token;
    std::vector<SyncEntry> entries;
    std::vector<MergedCard> merged{};
    // The last run that wrote the state: when, what it did, and what it left
    // waiting (at most most_waiting_kept items, and how many more).
    std::string last_run{};
    std::string last_result{};
    std::vector<WaitingItem> waiting{};
    std::uint64_t more_waiting = 0;
    // A hash of the file's lines as they were read (0 with no file): ktk
    // edit and delete replace the file while a sync runs, and the sync must
    // see that before it writes its own.
    std::uint64_t fingerprint = 0;
};

// A fingerprint of a value, 0 for an empty one, else 1 to 255 from its
// hash; the print of 11 values has one a field. It tells how much of a
// record is still as agreed (a changed value passes for kept once in 255),
// not what it was.
int print_of_value(std::string_view value);
ValuePrint print_of_values(const StoredRecord& values);

// The hash the state keeps of an ETag (0 for none).
std::uint64_t hash_of_etag(std::string_view etag);

// The hash of the card's version, and of the agreed values, that count for `entry`.
std::uint64_t etag_hash_of(const SyncEntry& entry);
std::uint64_t base_hash_of(const SyncEntry& entry);
ValuePrint base_print_of(const SyncEntry& entry);

// Whether the file keeps the agreed values of `entry` themselves: where they
// are held, and its record (which may have changed, or be gone) does not
// stand for them. Else it keeps their hash, or nothing where they are the
// record's.
bool state_keeps_values(const SyncEntry& entry);
bool record_stands_for_base(const SyncEntry& entry, std::uint64_t base_hash);

// The card's version as the server gave it now (empty for none known).
void set_etag(SyncEntry& entry, const std::string& etag);

// How a file's card lines are written: the form, and the path its hrefs
// without a leading "/" are in. Taken from the file's first lines.
struct StateForm {
    int version = 2;
    std::string href_folder;
};

// Reads the state file `name` in `folder` (`shown` in messages). A missing
// file gives an empty state with `exists` false. False after reporting a
// file that cannot be read or is damaged.
bool read_sync_state(const std::string& name, const FileFolder& folder, const std::string& shown, SyncState& state,
                     bool& exists);

// Replaces the state file atomically, private to its owner. Gives 0 or the
// file layer's code; with `fingerprint`, the new file's there.
int write_sync_state(const std::string& name, const FileFolder& folder, const SyncState& state,
                     std::uint64_t* fingerprint = nullptr);

// The same, handing each card's entry with the place its line begins to
// `take_entry` instead of keeping it in `state` (for a reader that keeps
// only some of each); with `held`, the file stays open there once read
// whole, and `form` tells how to read its lines again.
using EntryTaker = std::function<void(SyncEntry& entry, std::uint64_t line_at)>;
bool read_sync_state_with(const std::string& name, const FileFolder& folder, const std::string& shown, SyncState& state,
                          bool& exists, const EntryTaker& take_entry, LineSurvey* held, StateForm* form);

// The same, with the `entries` cards given one by one by `give_entry` (false
// when it cannot give one: nothing is written then) instead of those of
// `state`.
using EntryGiver = std::function<bool(std::size_t e, SyncEntry& entry)>;
int write_sync_state_with(const std::string& name, const FileFolder& folder, const SyncState& state,
                          std::size_t entries, const EntryGiver& give_entry, std::uint64_t* fingerprint);

// A card line of a file of `form` read again.
bool sync_entry_from_line(std::string_view line, const StateForm& form, SyncEntry& entry, std::string& why);

// The word of a waiting item's kind, and back.
const char* waiting_word(WaitingKind kind);
bool waiting_from_word(std::string_view word, WaitingKind& kind);

// The state as the file holds it, and back (for the tests and the reader).
std::string sync_state_text(const SyncState& state);
bool sync_state_from_lines(const std::vector<std::string>& lines, SyncState& state, std::string& why,
                           std::uint64_t& bad_line);
