// ktk sync FILE.ktk --status: where the sync of a database stands, from its
// state and settings beside it alone (no server asked, no lock taken,
// nothing written).
#pragma once

#include <string>

// Tells the server and book, the last run that wrote the state and what it
// left waiting; gives the exit code (3 where conflicts or skipped cards
// wait, 2 without a state).
int show_sync_status(const std::string& database);
