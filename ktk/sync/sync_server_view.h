// What the server holds now, as a run of ktk sync sees it: the changes
// since the state's token (or the whole book), and the cards fetched whose
// version is new.
#pragma once

#include "ktk/sync/sync_run.h"

// Lists what changed on the server (sync-collection with the stored token,
// or a listing of ETags when the server will not answer for it) and fetches
// every card whose version is new. Gives a DavResult.
int see_server(SyncRun& run);

// Fetches the cards `wanted` (places in run.cards) in batches and reads them.
int fetch_server_cards(SyncRun& run, const std::vector<long>& wanted);
