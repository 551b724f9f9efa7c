// Whole-file writes for programs that change a database all or nothing: the
// new contents are always written beside the file and take its place only
// when they are whole; the file itself is never written over.
#pragma once

#include <string_view>

#include "platform/dos_files/dos_files.h"

// DOS's code for a directory entry that cannot be made: here, a folder that
// takes no new file, so that nothing can be written beside the file.
constexpr int dos_cannot_make_entry = 82;

// Creates the assigned file as create_text_file does, but always beside its
// target: where the folder takes no new file this gives 82 and leaves the
// target as it is, instead of writing over it.
int create_text_file_beside(TextFile& file);

// Opens the assigned file for appending all or nothing: the file is copied
// beside itself (cut just before a byte 26 among its last 128 bytes, as
// opening for appending cuts it), the lines written go to the end of the
// copy, and closing the file without a failure puts the copy in the file's
// place atomically (close_text_file). A failure, or a program stopped before
// the close, leaves the file byte for byte as it was. The file must exist and
// be writable, as for open_text_file_for_appending; a folder that takes no
// new file gives 82.
int open_text_file_for_appending_to_copy(TextFile& file);

// Closes a file opened for writing without keeping what was written: a
// created file or a copy does not replace its target, which stays as it was.
void abandon_text_file(TextFile& file);

// Gives the file `from` in `folder` a copy of its bytes under the name `to`
// there, flushed to disk: a file of its own, never a second name of the same
// file, so that replacing `from` later leaves it as it is. The copy is
// written under a temporary name and given its name only when it is whole.
// An existing `to` gives 80 and is left untouched; a missing `from` gives 2;
// a folder that takes no new file gives 82.
int copy_file_without_replacing(std::string_view from, std::string_view to, const FileFolder& folder = {});

// Makes the new file `name` in `folder` holding `bytes` (as a file created
// by any program: 0666 less the umask): written under a temporary name,
// flushed to disk, and given its name only when it is whole and nothing is
// called that yet. An existing entry of that name (a file, a folder, a
// link, even one that leads nowhere) gives 80 and is left untouched; a
// missing folder gives 3; a folder that takes no new file gives 82.
int create_new_file(std::string_view name, std::string_view bytes, const FileFolder& folder = {});

// Makes a file just created (create_text_file) readable and writable by its
// owner alone, before anything is written into it: the file that replaces
// its target then keeps those permissions. Gives 0 or the DOS code.
int make_file_private(TextFile& file);
