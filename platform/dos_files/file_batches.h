// Many files of one folder replaced together, such as a folder of vCards:
// each new file is written beside its name under a temporary one, then one
// sync of the file system flushes them all, each takes its name, the files
// to remove go, and the folder is flushed once. A crash leaves each file old
// or new, as replacing them one at a time does, without flushing every file
// and the folder once for each. Until they take their names, the temporary
// files go at a signal that ends the program (remove_temporary_files),
// however many there are; those of a program killed harder keep the file
// layer's temporary names (read_temporary_name), for a later run to remove.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/dos_files/dos_files.h"

struct NotedBatch;

struct FileBatch {
    int folder = -1;  // the folder's descriptor (-1: the current directory)
    NotedBatch* noted = nullptr;
    std::size_t files = 0;  // written beside their names
    std::vector<std::string> removals;
    int failure = dos_ok;  // the first failure; the batch then puts nothing in place
};

// Starts a batch of changes to the files of `folder`.
void open_file_batch(FileBatch& batch, const FileFolder& folder);

// Writes `bytes` beside the file `name` of the folder, to replace it (or to
// become it) when the batch is put in place; the new file gets an existing
// file's permissions. Gives 0, or the DOS code of the failure, which fails
// the batch: 5 for an existing entry that is no plain file or may not be
// written, 82 for a folder that takes no new file.
int add_file_to_batch(FileBatch& batch, std::string_view name, std::string_view bytes);

// Removes the file `name` of the folder when the batch is put in place,
// after the new files have taken their names.
void add_removal_to_batch(FileBatch& batch, std::string_view name);

// Puts the batch in place (see above) and ends it. Gives 0, or the DOS code
// of the first failure: a failed batch puts nothing in place; a rename or a
// removal that fails leaves the files before it changed and the others as
// they were, the temporary files removed.
int put_batch_in_place(FileBatch& batch);

// Ends the batch without changing any file: its temporary files are removed.
void abandon_file_batch(FileBatch& batch);
