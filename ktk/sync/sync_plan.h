// What a run of ktk sync does with each record and card: records paired
// with the state's cards (and new ones with new cards), each pair decided
// by sync_decisions, and the guards against mass deletion.
#pragma once

#include "ktk/sync/sync_run.h"

// Pairs records with the state's cards and decides for each, with the
// guards against mass deletion.
void plan_sync(SyncRun& run);

// False after reporting a record that --prefer here:N or there:N names and
// that is in no conflict of the plan: nothing is to be done then.
bool preferences_name_conflicts(SyncRun& run);
