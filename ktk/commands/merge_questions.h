// ktk merge on a terminal: each group shown and asked about in turn, as
// `git add -p` asks about each piece: y merges it, n leaves it, q leaves it
// and every group after it; a field whose values disagree is asked about
// first, by the number of the value to keep.
#pragma once

#include <vector>

#include "ktk/commands/merge_groups.h"

// Asks about each of `groups`; those to merge go to `accepted`, with the
// choices answered. The end of the input (Ctrl-D) is as q.
void ask_about_groups(const RecordChange& change, std::vector<MergeGroup>& groups, std::vector<MergeGroup>& accepted);
