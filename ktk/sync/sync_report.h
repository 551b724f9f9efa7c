// What a run of ktk sync tells: a line per change on standard output, the
// summary, and the progress of long runs on a terminal.
#pragma once

#include "ktk/sync/sync_run.h"

// One line per change on standard output ("uploaded: ..."), told as
// `shown_as` (a merge is told once for each side).
// Counts it in the tally. A change already told, or one with nothing to
// tell, is passed over.
void report_change(SyncRun& run, PlannedChange& change, SyncAction shown_as);
void report_change(SyncRun& run, PlannedChange& change);

// The summary line (for a run that `failed`, what it did and what it left
// undone), after the hrefs outside the book; true when the run finished
// with conflicts or skipped cards.
bool report_summary(const SyncRun& run);

// The summary's words (for a run that `failed`, what it did and what it
// left undone), as the state keeps them too.
std::string summary_text(const SyncRun& run);

// The line of hrefs outside the book noted as waiting, as the summary tells it.
void note_waiting_outside(SyncRun& run);

// A progress line on standard error, redrawn in place, while `done` of
// `total` requests are through; only on a terminal and for more than a few
// hundred. `done` equal to `total` clears it.
void show_progress(const char* what, std::uint64_t done, std::uint64_t total);
