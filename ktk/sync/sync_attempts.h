// A run of ktk sync in its steps, in order: the database read, what the
// server holds now (sync_server_view), what to do with each record and card
// (sync_plan), the writes on the server without the database's lock
// (sync_server_writes), then the writes here under it (sync_local_writes).
// A dry run tells the plan and writes nothing.
#pragma once

#include "ktk/sync/sync_run.h"

// Runs the steps, again from the start (at most three times) when the
// database changed under the run: records entered in the address book
// while the server was being asked. Gives exit_success, or exit_failure
// after reporting; what went through before a failure is kept.
int run_sync_attempts(SyncRun& run);
