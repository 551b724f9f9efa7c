// The contact of one row of a CSV file, from the columns of its header:
// each field takes the best of the values that vie for it (contact_ranks.h;
// the parts of one address only), a name given in parts or whole is put
// together, and what no field holds is kept aside, named by its column.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "ktk/formats/contacts.h"
#include "ktk/formats/csv_columns.h"

// The contact of one row: the values of its columns (fewer than the header's
// columns leave the rest empty) in their fields, the rest in `contact.rest`.
void contact_from_row(const std::vector<CsvColumn>& columns, const std::vector<std::string>& row, std::uint64_t line,
                      Contact& contact);
