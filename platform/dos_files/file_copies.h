// Whole-file writes for programs that change a database all or nothing.
#pragma once

#include <string_view>

#include "platform/dos_files/dos_files.h"

// Opens the assigned file for appending all or nothing: the file is copied
// beside itself (cut just before a byte 26 among its last 128 bytes, as
// opening for appending cuts it), the lines written go to the end of the
// copy, and closing the file without a failure puts the copy in the file's
// place atomically (close_text_file). A failure, or a program stopped before
// the close, leaves the file byte for byte as it was. The file must exist and
// be writable, as for open_text_file_for_appending.
int open_text_file_for_appending_to_copy(TextFile& file);

// Closes a file opened for writing without keeping what was written: a
// created file or a copy does not replace its target, which stays as it was.
void abandon_text_file(TextFile& file);

// Gives the file `from` the second name `to` (a DOS name) and keeps the first:
// a second link where the file system has them, else a copy of its bytes,
// flushed to disk. An existing `to` gives 80 and is left untouched; a missing
// `from` gives 2.
int link_file_without_replacing(std::string_view from, std::string_view to);

// Makes a file just created (create_text_file) readable and writable by its
// owner alone, before anything is written into it: the file that replaces
// its target then keeps those permissions. Gives 0 or the DOS code.
int make_file_private(TextFile& file);
