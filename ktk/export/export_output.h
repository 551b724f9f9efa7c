// Where an export goes: standard output (no -o, or -o -), or a file (-o)
// that is written beside its target and replaces it only when the whole
// export is written; a device, a pipe or a descriptor (/dev/fd/N) named
// with -o is written straight through, as a shell's redirection writes it.
#pragma once

#include <string>

#include "ktk/database/layer_files.h"
#include "platform/dos_files/dos_files.h"

struct ExportOutput {
    bool to_file = false;
    bool to_terminal = false;  // the output is a terminal: control characters are shown
    LayerFile file;
    TextFile text;
    std::string pending;  // UTF-8 not yet handed on
};

// Prepares the output: the file given, or standard output when `given` is
// empty or "-". False after reporting.
bool open_export_output(ExportOutput& output, const std::string& given, const LayerFile& database);

// Hands on what has gathered in `pending` once it is large enough.
void pass_export_output(ExportOutput& output);

// Writes out the rest and, for a file, puts it in place; false after
// reporting a failure (the file then stays as it was). `keep` false throws
// a file's text away instead.
bool close_export_output(ExportOutput& output, bool keep);
