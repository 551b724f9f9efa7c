// What an import tells on standard error when it is done: contacts imported,
// skipped as duplicates, skipped with nothing storable, and each property or
// column that was not stored, counted by name.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "ktk/formats/contacts.h"

struct ImportSummary {
    std::uint64_t imported = 0;
    std::uint64_t duplicates = 0;
    std::uint64_t empty = 0;    // nothing storable
    std::uint64_t changed = 0;  // values that --fit changed
    struct NotStored {
        std::string name;    // "ORG"
        std::string reason;  // "Zamestnanie held TITLE"; may be empty
        std::uint64_t count = 0;
    };
    std::vector<NotStored> not_stored;  // in the order first met
};

// Counts what a contact leaves unstored.
void count_not_stored(ImportSummary& summary, const std::vector<Leftover>& rest);

// The lines of the summary, for the database `shown`, the records numbered
// from `first_number` (when any were imported).
std::vector<std::string> summary_lines(const ImportSummary& summary, const std::string& shown, long first_number,
                                       long last_number);
