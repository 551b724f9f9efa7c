// The server's part of a run's plan: new cards, changed cards and deleted
// cards, each recorded in the state as it goes through.
#pragma once

#include "ktk/sync/sync_run.h"

// The server's part of the plan: PUTs and DELETEs, each recorded in the
// state; a new card's href is written into the state before it is sent.
// False after reporting a failure that stopped it (what went through is kept).
bool write_server(SyncRun& run);

// After the server's part: the token of the book as it is now, when the
// changes since the listing are exactly the writes of this run; else no
// token, so that the next run lists the whole book (a card written and
// deleted by others meanwhile is then not missed).
void take_token_after_writes(SyncRun& run);
