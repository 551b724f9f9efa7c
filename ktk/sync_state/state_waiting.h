// The lines of the sync state that tell how the last run that wrote it
// ended: "last-run", "waiting" and "waiting-more" (sync_state.h describes
// them), written and read back.
#pragma once

#include <string>
#include <string_view>

#include "ktk/sync_state/state_fields.h"
#include "ktk/sync_state/sync_state.h"

// Appends the lines of the last run and its waiting items to `out`.
void append_run_lines(std::string& out, const SyncState& state);

// Whether `fields` are one of those lines.
bool is_run_line(const LineFields& fields);

// Takes such a line into `state`; false, with `why`, for one that cannot be read.
bool take_run_line(const LineFields& fields, SyncState& state, std::string& why);
