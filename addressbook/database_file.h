// The address book's database file: its format, and the backup that creation
// keeps of a file it would replace.
#pragma once

#include <string>

#include "book_files/database_format.h"

// Before a database of the current name is created, a file of that name is
// renamed to the first free one of name.bak, name.bak2, name.bak3, ...
// Gives 0 (with `backup_name` empty when there was nothing to keep), or the
// code of the failure that kept the file from being moved.
int keep_existing_database(std::string& backup_name);
