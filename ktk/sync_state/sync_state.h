// The state file of ktk sync, FILE.ktk.sync beside the database: the server
// and book, the sync token, and for every card paired with a record its
// UID, href, ETag, the record's place, a hash of the record's 11 lines, a
// hash of the card's projection onto the 11 fields, and the 11 values both
// sides last agreed on (the base of a three-way merge).
//
//   ktk-sync 1
//   url    URL                      the URL the user gave
//   book   URL                      the address book chosen
//   user   NAME                     (when one was given)
//   ca-file PATH                    certificates trusted beside the system's (when given)
//   token  TOKEN                    (when the server gave one)
//   merged HREF INTO                the card HREF, whose record ktk merge merged
//                                   into the record of the card INTO
//   card   STATE POSITION UID HREF ETAG RECORD-HASH CARD-HASH VALUE*11
//
// Fields are separated by a tab; in them a backslash, a tab, a line end and
// any other control character are written \\ \t \n \r \xHH. Values are
// UTF-8; hashes 16 hexadecimal digits. STATE is "agreed", "deleted-there"
// (the card is gone from the server, the record kept and never uploaded
// again), "uploading" (a PUT of a new card was about to be sent: its href
// and UID are taken, the server may or may not have it), "deleted-here"
// (ktk delete removed the record: the card is to be deleted on the server,
// and no other record is ever paired with it) or "card-only" (a card with
// nothing for a record, a group or an e-mail address alone: paired with no
// record and left as it is; its values are those it shows, POSITION 0). A
// "merged" line stands beside a card deleted here: before the card is
// deleted on the server, what it holds beyond the record's fields (e-mail
// addresses, ...) goes to the card INTO. Lines end in CR LF.
// The file is private to its owner (0600), replaced whole and atomically,
// and written only while the database's lock is held.
#pragma once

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

struct SyncEntry {
    EntryState state = EntryState::agreed;
    std::uint64_t position = 0;  // the record's place in the file, from 1; 0 for none
    std::string uid;
    std::string href;
    std::string etag;  // empty while uploading
    std::uint64_t record_hash = 0;
    std::uint64_t card_hash = 0;
    // The 11 values both sides last agreed on (code page 852, as stored),
    // packed: a book of thousands holds each entry's values in one string.
    std::string base;
};

// A card whose record ktk merge merged into another record.
struct MergedCard {
    std::string href;  // the card, deleted here
    std::string into;  // the href of the card that the merged record keeps
};

struct SyncState {
    std::string url;
    std::string book;
    std::string user;
    std::string ca_file;  // an absolute path
    std::string token;
    std::vector<SyncEntry> entries;
    std::vector<MergedCard> merged{};
    // A hash of the file's lines as they were read (0 with no file): ktk
    // edit and delete replace the file while a sync runs, and the sync must
    // see that before it writes its own.
    std::uint64_t fingerprint = 0;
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
// only some of each); with `held`, the file stays open there once read whole.
using EntryTaker = std::function<void(SyncEntry& entry, std::uint64_t line_at)>;
bool read_sync_state_with(const std::string& name, const FileFolder& folder, const std::string& shown, SyncState& state,
                          bool& exists, const EntryTaker& take_entry, LineSurvey* held);

// The same, with the `entries` cards given one by one by `give_entry` (false
// when it cannot give one: nothing is written then) instead of those of
// `state`.
using EntryGiver = std::function<bool(std::size_t e, SyncEntry& entry)>;
int write_sync_state_with(const std::string& name, const FileFolder& folder, const SyncState& state,
                          std::size_t entries, const EntryGiver& give_entry, std::uint64_t* fingerprint);

// A card line of the file read again.
bool sync_entry_from_line(const std::string& line, SyncEntry& entry, std::string& why);

// The state as the file holds it, and back (for the tests and the reader).
std::string sync_state_text(const SyncState& state);
bool sync_state_from_lines(const std::vector<std::string>& lines, SyncState& state, std::string& why,
                           std::uint64_t& bad_line);
