// What a run of ktk sync tells: a line per change on standard output and
// the summary (the progress of long steps is ktk/text/progress_line's).
#pragma once

#include "ktk/sync/sync_run.h"

// One line per change on standard output ("uploaded: ...", in a dry run
// "would upload: ..."), told as `shown_as` (a merge is told once for each
// side): a routine change only with --verbose or into a log, one that asks
// for attention (a conflict, a skip, a deletion not carried over) always.
// Counts it in the tally. A change already told, or one with nothing to
// tell, is passed over.
void report_change(SyncRun& run, PlannedChange& change, SyncAction shown_as);
void report_change(SyncRun& run, PlannedChange& change);

// Another line of the run on standard output, told as report_change tells
// a change: a `routine` one only with --verbose or into a log.
void report_line(const SyncRun& run, const std::string& line, bool routine);

// The summary's words (for a run that `failed`, what it did and what it
// left undone), as the state keeps them too.
std::string summary_text(const SyncRun& run);

// The line of hrefs outside the book noted as waiting, as the summary tells it.
void note_waiting_outside(SyncRun& run);

// The summary line (for a run that `failed`, what stopped it, what it did
// and what it left undone; for a dry run, what it would do), after the
// hrefs outside the book; with --quiet only for a run that failed or left
// something undone. True when the run finished with conflicts or skipped
// cards.
bool report_summary(const SyncRun& run);
