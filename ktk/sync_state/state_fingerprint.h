// The fingerprint of the sync state file, a hash of its lines as they were
// read or written, for the state shared with ktk edit and delete. A sync
// does not hold the database's lock while it waits on the server; edit and
// delete may then rewrite the database and the state (moving entries to
// their records' new places, marking the card of a removed record to be
// deleted there). Before a sync writes its own state it looks whether the
// file's fingerprint is still the one it read or last wrote, and if not,
// takes in what the other program wrote (take_changes_into_held).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "ktk/database/stored_record.h"
#include "platform/dos_files/dos_files.h"

// The fingerprint of a file with no lines yet.
constexpr std::uint64_t state_fingerprint_start = fnv1a_start;

// The fingerprint after one more line (its bytes without the line end).
std::uint64_t add_line_to_fingerprint(std::uint64_t fingerprint, std::string_view line);

// The fingerprint after the whole lines of `text`, each ended by CR LF.
std::uint64_t add_text_to_fingerprint(std::uint64_t fingerprint, std::string_view text);

// The fingerprint of the state file `name` as it is now: 0 when there is
// none. Gives 0 or the file layer's code.
int read_state_fingerprint(const std::string& name, const FileFolder& folder, std::uint64_t& fingerprint);
