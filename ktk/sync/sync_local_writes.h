// The database's part of a run's plan and the new state, written under the
// database's lock once the server's part is done.
#pragma once

#include "ktk/sync/sync_run.h"

enum class LocalOutcome { written, database_changed, failed };

// The database's part of the plan and the new state, under the database's
// lock: `database_changed` (nothing written here) when the file no longer
// begins with what was read.
LocalOutcome write_here(SyncRun& run);

// Writes the state alone, under the lock; false after reporting.
bool save_state(SyncRun& run);
