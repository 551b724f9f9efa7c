// The UID that a record's vCard carries, the same from one export to the
// next while the record is unchanged, so that phones and contacts programs
// update a contact instead of adding it twice.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "book_files/record_framing.h"
#include "ktk/database/layer_files.h"

struct RecordIdentities {
    // How many records with the same 11 values came before, by a hash of
    // the values: an open table (its size a power of two, kept at most half
    // full, 0 marking a free place), which needs no allocation per record.
    std::vector<std::pair<std::uint64_t, std::uint32_t>> seen;
    std::size_t seen_count = 0;
    std::string name;  // room for the name of the next record's UUID
    // The UID of each record (by place, the first at 0) that ktk sync has
    // paired with a card of the server; empty for the others.
    std::vector<std::string> synced;
    std::uint64_t next_place = 1;
};

// Prepares the UIDs of the records of `database`, read in file order: where
// the database has a sync state beside it (FILE.ktk.sync), the records it
// pairs with the server's cards are matched to them as ktk sync matches
// them, so that they keep the UIDs the server has. False after reporting a
// state file that cannot be read.
bool open_record_identities(RecordIdentities& identities, const LayerFile& database);

// The UID of the next record read: the one its card on the server has, or
// else a name-based (SHA-1, version 5) UUID of its 11 stored values and its
// rank among the records before it with the same values.
std::string record_uid(RecordIdentities& identities, const FramedRecord& record);

// The UUID of a UID that record_uid gave ("urn:uuid:" left out), or the UID
// itself with every character that a file name should not hold made "_".
std::string file_name_of_uid(const std::string& uid);
