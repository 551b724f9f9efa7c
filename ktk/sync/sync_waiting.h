// What a run of ktk sync leaves waiting to be settled (conflicts, skipped
// cards, deletions told and not applied, cards left on the server), kept
// as it was told, so that the state can say it without the server and a
// run that tells the same again writes nothing.
#pragma once

#include <string>

#include "ktk/sync/sync_run.h"

// Notes `text` (the line told, without "dry run: ") as waiting, for the
// card of `change`.
void note_waiting(SyncRun& run, const PlannedChange& change, WaitingKind kind, const std::string& text);

// What the last run that wrote the state told of the card `href`, as `kind`
// (empty where it told nothing).
std::string told_before(const SyncRun& run, const std::string& href, WaitingKind kind);

// Whether what the run leaves waiting differs from what the state says,
// the run's items put in the order the state keeps them (kind, then line).
bool waiting_changed(SyncRun& run);

// The state made to say how this run ended: now, with `result`, and with
// what it leaves waiting where `with_waiting` (a run that stopped leaves the
// last list as it was).
void keep_run_in_state(SyncRun& run, const std::string& result, bool with_waiting);
