// The columns of a CSV file's header and the fields they fill: ktk's own 11
// names (in any case, with or without accents: "Štát", "PSČ"), and the
// columns of the contacts that Google Contacts, Outlook and Thunderbird
// export. A column that fills no field is kept aside, named by its header.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "ktk/formats/contacts.h"

enum class ColumnKind {
    field,         // fills `field`; of several, the lowest `rank` with a value wins
    name_part,     // a middle name: joins the first name after a blank
    full_name,     // split into first name and surname when both are empty
    phone_slot,    // Google's "Phone 1 - Value": its label column says which telephone
    slot_label,    // Google's "Phone 1 - Label", "Address 1 - Type": read with its slot
    unmapped,      // no field: named in the summary when it holds a value
    housekeeping,  // repeats what other columns hold ("File As", "Address 1 - Formatted")
};

struct CsvColumn {
    std::string name;  // as the header has it
    ColumnKind kind = ColumnKind::unmapped;
    int field = -1;
    int rank = 0;
    int address = -1;  // the address whose part it is (home, work, Google's 1, 2, ...); -1 for none
    // The rank of an address of its own columns (Outlook's "Home Street"):
    // home before work before any other. Google's slots rank by their label.
    int address_rank = 0;
    int slot = -1;  // Google's slot number, for slots and their labels
    bool slot_is_address = false;
};

// The columns of a header row. False after reporting a column that names a
// field already named by another column of the same name.
bool columns_from_header(const std::vector<std::string>& header, std::uint64_t line, const std::string& shown,
                         std::vector<CsvColumn>& columns);

// A column's name (or a label) as names are compared: lower case, accents
// folded, blanks around dropped.
std::string folded_column_name(const std::string& name);
