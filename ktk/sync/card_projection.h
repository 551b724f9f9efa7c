// A server's vCard seen as the record it stands for: its 11 fields as
// import --fit would store them (each change noted), its UID and its name,
// and whether it is a group rather than a person; and a record written as a
// new card.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "ktk/database/stored_record.h"

// One value that could not be stored as it was: its field, the value as
// the card (or the record) holds it and as it is stored, both UTF-8.
struct FittedValue {
    int field = 0;
    std::string before;
    std::string after;
};

struct CardProjection {
    StoredRecord values;              // as import --fit stores them (code page 852, a to z upper-cased)
    std::vector<FittedValue> fitted;  // the values that had to change for that
    std::string uid;                  // UTF-8, empty when the card has none
    std::string name;                 // UTF-8, as the card shows it (FN, else N, else an e-mail address)
    bool is_group = false;            // KIND:group, or X-ADDRESSBOOKSERVER-KIND:group
    // The card holds no value for any field (an e-mail address alone, say):
    // nothing of it is for a record. `left_out` names what it holds
    // ("EMAIL ×2").
    bool holds_nothing = false;
    std::string left_out;
    // Why no record can hold the card even so ("nothing of it is left in
    // code page 852: field \"Meno\": \"И\" (U+0418) ..."); empty when one can.
    std::string problem;
};

// Reads the first vCard of `text`. False, with `why`, when it is none that
// ktk reads.
bool project_card(const std::string& text, CardProjection& projection, std::string& why);

// The record as a new card: a vCard 4.0 as export writes it, with its UID.
std::string new_card_text(const StoredRecord& values, const std::string& uid);

// A record's values as sync holds them, the same rule as a card's: as import
// --fit would store them (a TAB made a blank, other control characters
// dropped, a value cut to 126 characters at a word's end, a blank before a
// leading "-", a to z upper-cased), so that nothing goes to the server that
// would not come back as it went. True when some value had to change; with
// `fitted`, each change is added there.
bool fit_record(const StoredRecord& record, StoredRecord& fitted_values, std::vector<FittedValue>* fitted = nullptr);
