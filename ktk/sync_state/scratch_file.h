// A run's bulk kept on disk instead of in memory: pieces of text appended to
// a file without a name (in TMPDIR when it is set, else in the database's
// folder, else in /tmp), which goes however the program ends, and read again
// by the place they were written at. A sync of thousands of cards keeps in
// memory only those places. The file is made when the first piece is put
// into it: a run that keeps nothing makes none.
#pragma once

#include <cstdint>
#include <cstdio>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>

#include "platform/dos_files/dos_files.h"

struct ScratchFile {
    std::FILE* file = nullptr;
    FileFolder folder;       // the database's, where the file goes without TMPDIR
    bool prepared = false;   // a file is to be made when the first piece comes
    std::uint64_t size = 0;  // bytes written so far: where the next pieces go
    bool failed = false;     // a write or a read failed; what it gave is not to be trusted
    bool writing = true;     // the last operation was a write (stdio wants a seek between the two)
};

// False when no temporary file could be made (`failed` then set). `folder`
// is the database's.
bool open_scratch_file(ScratchFile& scratch, const FileFolder& folder);

// The same, made only once a piece is put into it.
void prepare_scratch_file(ScratchFile& scratch, const FileFolder& folder);

void close_scratch_file(ScratchFile& scratch);

// Appends the pieces, each as its length and its bytes; gives where they begin.
std::uint64_t put_pieces(ScratchFile& scratch, std::initializer_list<std::string_view> pieces);
std::uint64_t put_pieces(ScratchFile& scratch, std::span<const std::string* const> pieces);

// Reads back the pieces written at `at`, as many as `pieces` names; false
// (with `failed` set) when they cannot be read as written.
bool get_pieces(ScratchFile& scratch, std::uint64_t at, std::initializer_list<std::string*> pieces);
bool get_pieces(ScratchFile& scratch, std::uint64_t at, std::span<std::string* const> pieces);
