// ktk list --sort: every record read once for what it is ordered by, then
// read again from the file in that order, so that memory holds no more than
// a short key and a place in the file for each record.
#pragma once

#include <string>

#include "ktk/database/database_reading.h"

// Prints the records of the database opened in `reader` ordered by "name",
// "town" or "number", as blocks or (`brief`) as one line each; false when
// the file could not be read again.
bool print_sorted_records(DatabaseReader& reader, const std::string& by, bool brief, int columns);
