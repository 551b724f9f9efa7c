// A server's vCard seen as the record it stands for: its 11 fields as
// import would store them, its UID, and whether it is a group rather than a
// person; and a record written as a new card.
#pragma once

#include <cstdint>
#include <string>

#include "ktk/database/stored_record.h"

struct CardProjection {
    StoredRecord values;    // as import stores them (code page 852, a to z upper-cased)
    std::string uid;        // UTF-8, empty when the card has none
    bool is_group = false;  // KIND:group, or X-ADDRESSBOOKSERVER-KIND:group
    // Why no record can hold the card as it is ("field \"Meno\": € is not in
    // code page 852"); empty when one can. `values` then holds what could be
    // stored, for comparing only.
    std::string problem;
};

// Reads the first vCard of `text`. False, with `why`, when it is none that
// ktk reads.
bool project_card(const std::string& text, CardProjection& projection, std::string& why);

// The record as a new card: a vCard 4.0 as export writes it, with its UID.
std::string new_card_text(const StoredRecord& values, const std::string& uid);
