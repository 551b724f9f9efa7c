// The files that lie beside a database and go with it: the state of its
// sync (FILE.ktk.sync) and the sync's settings (FILE.ktk.sync-settings), and
// the copies of any of them that a program stopped before its end left
// there.
#pragma once

#include <string>

#include "ktk/database/layer_files.h"

// The sync state's name beside the database `database_name`; empty when it
// would be longer than the file layer takes.
std::string sync_state_name(const std::string& database_name);

// The same for the sync's settings.
std::string sync_settings_name(const std::string& database_name);

// Removes, with a warning, the copies of the database and of its sync files
// that a program stopped before its end (killed, or the machine switched
// off) left beside it. For a program that holds the database's lock.
void remove_copies_left(const LayerFile& file);
