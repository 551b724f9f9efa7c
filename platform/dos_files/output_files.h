// Files that a program writes an output to, as a shell's redirection writes
// it: a plain file (or a new name) is replaced whole and atomically, and what
// is no plain file (a terminal, /dev/null, a pipe, a descriptor named as
// /dev/fd/N) is written straight through, never replaced.
#pragma once

#include "platform/dos_files/dos_files.h"

// Opens the assigned file for writing an output to. A plain file, or a name
// that is nothing yet, is created as create_text_file creates it (written
// beside, in its target's place at close; links followed to their target).
// A character device, a pipe, or a descriptor of this process named through
// /proc (/dev/fd/N, /dev/stdout, also through links of one's own) is opened
// as it is, written from where it stands and never replaced nor cut; any
// other name inside /proc only so. A folder or a block device gives 5.
int create_output_file(TextFile& file);

// True when the file is open for writing straight to a terminal.
bool output_is_a_terminal(const TextFile& file);
