// Helpers shared by the parts of the DOS file layer; not for its callers.
#pragma once

#include <string>
#include <string_view>

#include <sys/types.h>

#include "platform/dos_files/dos_files.h"

// The descriptor that the *at system calls take for a folder's descriptor
// (AT_FDCWD for the current directory).
int at_folder(int folder_descriptor);

// The result for a path in `folder` that the system reports missing
// (ENOENT): 3 when the directory that should hold it is missing too, else 2.
int missing_entry_result(const std::string& linux_path, int folder = -1);

// Maps the errno of a failed write, flush or sync: every kind of disk fault
// counts as a write fault there.
int dos_write_result_from_errno(int error_number);

// The directory part of a Linux path ("." when it has none).
std::string directory_of(const std::string& linux_path);

// True when the entry's permission bits allow nobody to write it: the file
// layer treats that as the DOS read-only attribute, for every user.
bool has_no_write_permission(unsigned mode);

// The length that opening the file of `descriptor`, `size` bytes long, for
// appending keeps: all of it, or up to the first byte 26 among its last 128.
int length_kept_by_appending(int descriptor, off_t size, off_t& length);

// ---- Open files --------------------------------------------------------------

// Prepares the file for a new open: finishes an open one as a close would,
// forgets any failure and gives it an empty buffer.
void start_text_file_anew(TextFile& file);

// Bytes held back for writing.
constexpr std::size_t file_buffer_size = 4096;
// Bytes a reader takes from the disk at a time: lines are found in them with
// block scans, and only a line that crosses the edge of a block is copied.
constexpr std::size_t text_block_size = 65536;

// Puts the file in its failed state with `code` and returns that code.
int fail_file(TextFile& file, int code);

// Reads the next block into the buffer; false at the end of the data or on a
// read failure (which fails the file).
bool fill_read_buffer(TextFile& file);

// True when text lies at the read position, taking the next block when the
// buffer has none left.
bool text_ahead(TextFile& file);

// Forgets the line last read, so that last_line_read gives an empty one.
void forget_line(TextReadState& reading);

// Writes out the buffered bytes; a failure fails the file and is returned.
int flush_write_buffer(TextFile& file);

// ---- Atomic replacement ------------------------------------------------------

// How a replacement is written when the folder takes no new file.
enum class InPlace { allowed, refused };

// Checks that the file at `linux_path` (in the file's folder) may be
// replaced and opens a new, empty temporary file beside it for writing; sets
// the file's descriptor, target_path and temporary_path. When the folder
// takes no new file but an existing target may be written, opens the target
// itself instead, to be written from its start (sets `in_place`), or, with
// InPlace::refused, gives 82 and touches nothing.
int open_replacement(TextFile& file, const std::string& linux_path, InPlace in_place = InPlace::allowed);

// Makes a completed rename in `directory` (a path in `folder`) durable.
void sync_directory(int folder, const std::string& directory);

// Puts the closed temporary file in the target's place.
int commit_replacement(TextFile& file);

// For a file rewritten in place: cuts off what is left of the old contents
// after the bytes written.
int cut_to_written_length(TextFile& file);

// Removes the temporary file; the target stays as it was.
void discard_replacement(TextFile& file);

// ---- Temporary files -----------------------------------------------------------

// A name beside `target_path` (a path in some folder) for a temporary file
// written by this process: ".NAME.PID-....tmp", which no user file is likely
// to have. `attempt` counts the tries after a name that was taken.
std::string temporary_name_for(const std::string& target_path, unsigned attempt);

// Creates the temporary file `path` in the folder (O_EXCL: never a file that
// exists) with the permissions `mode`, noted for remove_temporary_files until
// it is forgotten. Gives the descriptor, or -1 with errno set.
int create_temporary_file(int folder, const std::string& path, unsigned mode);

// The temporary file has been renamed into place or removed: it is no longer
// to be removed at a signal.
void forget_temporary_file(int folder, const std::string& path);

// ---- Batches of temporary files ------------------------------------------------

// The temporary files of one batch (file_batches.h), noted in the order they
// are made, each with the name it is to take, so that remove_temporary_files
// finds every one not yet put in place or removed, however many there are.
struct NotedBatch;

// Where a batch's file lies among the notes, for going through them in order.
struct BatchCursor {
    const void* page = nullptr;
    std::size_t at = 0;
};

// Starts noting the temporary files of a batch in `folder`.
NotedBatch* note_batch(int folder);

// Notes the next file of the batch, before it is created: its temporary
// name and the name it is to take. False for names longer than any file
// system takes, which are not noted.
bool note_batch_file(NotedBatch* batch, const std::string& temporary, const std::string& name);

// Takes back the file noted last, whose creation failed.
void unnote_last_batch_file(NotedBatch* batch);

// The next file noted after `cursor` (from the first with a fresh cursor):
// false after the last one. The names stay valid until the batch is forgotten.
bool next_batch_file(const NotedBatch* batch, BatchCursor& cursor, const char*& temporary, const char*& name);

// The files up to and including the one at `cursor` have been renamed or
// removed: a signal leaves them alone.
void settle_batch_files(NotedBatch* batch, const BatchCursor& cursor);

// Stops noting the batch and lets its notes go.
void forget_batch(NotedBatch* batch);
