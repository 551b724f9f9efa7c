// What a run of ktk sync does with each record and card: records paired
// with the state's cards (and new ones with new cards), each pair decided
// by sync_decisions, and the guards against mass deletion.
#pragma once

#include "ktk/sync/sync_run.h"

// Pairs records with the state's cards and decides for each, with the
// guards against mass deletion.
void plan_sync(SyncRun& run);
