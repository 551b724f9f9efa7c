// The card lines of the sync state, in the file's two forms (sync_state.h
// describes both): read from either, written in the second.
#pragma once

#include <string>
#include <string_view>

#include "ktk/sync_state/sync_state.h"

// Whether a line of a state file of `form` is a card's (not a setting).
bool is_card_line(std::string_view line, const StateForm& form);

// Reads a card line of `form` into `entry` (its strings' room reused);
// false with `why`.
bool card_from_line(std::string_view line, const StateForm& form, SyncEntry& entry, std::string& why);

// Appends the card line of `entry` in the second form, with its line end,
// its href written as its name where it lies in `href_folder`.
void append_card_line(std::string& out, const SyncEntry& entry, std::string_view href_folder);

// The path an href lies in: up to its last "/", which it keeps.
std::string_view folder_of_href(std::string_view href);

// The word of a state, and back.
const char* state_word(EntryState state);
bool state_from_word(std::string_view word, EntryState& state);
