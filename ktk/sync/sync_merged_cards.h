// The cards of records that ktk merge merged into others: deleted on the
// server (with --apply-deletions) only after what each holds beyond the
// record's fields has gone to the card its record was merged into, once
// every other write on the server is through (that card may have been
// updated with the merged values first).
#pragma once

#include <string>

#include "ktk/sync/sync_run.h"

// The merged cards of the state, each by its href: the href of the card it
// goes to, for every card still to be deleted here; those of cards that are
// not (any more) are let go.
void take_merged_cards(SyncRun& run);

// True when the change deletes a merged card on the server.
bool deletes_merged_card(SyncRun& run, const PlannedChange& change);

// Before the change deletes its merged card: what the card holds beyond
// the record's fields put on the card it was merged into. False when the
// deletion must wait (the change is then skipped and told), or after a
// failure that stops the run (`run.failed`).
bool carry_merged_card(SyncRun& run, PlannedChange& change);

// The merged card of a change that deleted it is let go.
void forget_merged_card(SyncRun& run, const PlannedChange& change);
