// ---- DOS text files: opening, buffering and closing -----------------------------
#include <cerrno>
#include <string>
#include <string_view>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/dos_files/dos_files.h"
#include "platform/dos_files/dos_files_internal.h"
#include "platform/dos_files/file_system_calls.h"

// Runs a text file variable from assigning a name, through opening it for reading, replacing or
// appending, to closing it. Each opening resets the variable here first, sets `descriptor`, and
// sets `mode` last, so a failed opening leaves the file closed with its code in `failure`. Text
// passes through `buffer`, which fill_read_buffer fills from the descriptor and flush_write_buffer
// empties into it. The first failure sticks and turns off the later flushing, syncing and
// renaming, so a close after a failed write discards a created file's temporary instead of putting
// it over the target.
void start_text_file_anew(TextFile& file)
{
    if (file.mode != TextFileMode::closed)
        close_text_file(file);
    file.failure = dos_ok;
    file.descriptor = -1;
    file.target_path.clear();
    file.temporary_path.clear();
    file.in_place = false;
    file.buffer.assign(file_buffer_size, 0);
    file.buffer_position = 0;
    file.buffer_filled = 0;
    file.at_end = false;
    file.append_start = -1;
    file.reading = TextReadState{};
}

namespace {

int open_error_result(const std::string& linux_path, int folder, int error_number)
{
    if (error_number == ENOENT)
        return missing_entry_result(linux_path, folder);
    return dos_result_from_errno(error_number);
}

// A plain file that nobody may write counts as read-only for every user.
int check_not_read_only(const std::string& linux_path, int folder)
{
    struct stat status { };
    // Flags 0 follow a symbolic link, so the file it names is judged and not the link itself.
    if (fstatat(at_folder(folder), linux_path.c_str(), &status, 0) != 0)
        return open_error_result(linux_path, folder, errno);
    if (S_ISDIR(status.st_mode) || has_no_write_permission(status.st_mode))
        return dos_access_denied;
    return dos_ok;
}

// Cuts the file just before the first byte 26 among its last 128 bytes.
int cut_at_end_mark(int descriptor)
{
    struct stat status { };
    if (fstat(descriptor, &status) != 0)
        return dos_result_from_errno(errno);
    // A device or an empty file has no tail to search and stays as it is.
    if (!S_ISREG(status.st_mode) || status.st_size == 0)
        return dos_ok;
    off_t length = 0;
    int result = length_kept_by_appending(descriptor, status.st_size, length);
    if (result == dos_ok && length < status.st_size && ftruncate(descriptor, length) != 0)
        return dos_write_result_from_errno(errno);
    return result;
}

// Flushes a written file to disk; a descriptor that cannot be synced (a
// device) has nothing to flush.
int sync_file(int descriptor)
{
    if (file_system_calls().fsync(descriptor) != 0 && errno != EINVAL && errno != EROFS)
        return dos_write_result_from_errno(errno);
    return dos_ok;
}

}  // namespace

// ---- Buffers -----------------------------------------------------------------------

int fail_file(TextFile& file, int code)
{
    // The first failure wins, and passing dos_ok changes nothing, so callers can hand over the
    // result of a step without testing it.
    if (file.failure == dos_ok)
        file.failure = code;
    return file.failure;
}

// False means either the end of the data or a failure; `failure` tells the two apart. A short read
// counts as a full success, so `buffer_filled` may be less than the buffer's size.
bool fill_read_buffer(TextFile& file)
{
    file.buffer_position = 0;
    file.buffer_filled = 0;
    for (;;) {
        ssize_t got = read(file.descriptor, file.buffer.data(), file.buffer.size());
        if (got > 0) {
            file.buffer_filled = static_cast<std::size_t>(got);
            return true;
        }
        if (got == 0)
            return false;
        if (errno != EINTR) {
            fail_file(file, dos_result_from_errno(errno));
            return false;
        }
    }
}

// Repeats the write until all held bytes are taken: with 1000 bytes held and 600 accepted, the
// next round writes the 400 from offset 600.
int flush_write_buffer(TextFile& file)
{
    std::size_t written = 0;
    while (written < file.buffer_filled) {
        ssize_t count =
            file_system_calls().write(file.descriptor, file.buffer.data() + written, file.buffer_filled - written);
        if (count > 0) {
            written += static_cast<std::size_t>(count);
            continue;
        }
        if (count < 0 && errno == EINTR)
            continue;
        // A write that takes nothing means the disk is full.
        int error_number = count < 0 ? errno : ENOSPC;
        // The unwritten rest is dropped, so the buffer is empty after a failure as well as after
        // success.
        file.buffer_filled = 0;
        return fail_file(file, dos_write_result_from_errno(error_number));
    }
    file.buffer_filled = 0;
    return dos_ok;
}

// ---- Naming and opening ------------------------------------------------------------

void assign_text_file(TextFile& file, std::string_view name, const FileFolder& folder)
{
    // Must come before the new folder is set: closing a file still open may rename its temporary
    // within the old `folder`.
    start_text_file_anew(file);
    file.name = std::string(name.substr(0, dos_name_length));
    file.folder = folder.descriptor;
}

int open_text_file_for_reading(TextFile& file)
{
    start_text_file_anew(file);
    int result = dos_ok;
    std::string path = linux_path_from_dos(file.name, dos_name_length, result);
    if (result != dos_ok)
        return fail_file(file, result);
    int descriptor = openat(at_folder(file.folder), path.c_str(), O_RDONLY | O_CLOEXEC);
    if (descriptor < 0)
        return fail_file(file, open_error_result(path, file.folder, errno));
    struct stat status { };
    // Linux lets a directory be opened read-only, so it has to be turned away after the opening.
    if (fstat(descriptor, &status) != 0 || S_ISDIR(status.st_mode)) {
        close(descriptor);
        return fail_file(file, dos_access_denied);
    }
    file.descriptor = descriptor;
    file.mode = TextFileMode::reading;
    // The buffer's size is also the size of each read, so this sets the block the reader works in.
    file.buffer.assign(text_block_size, 0);
    return dos_ok;
}

int create_text_file(TextFile& file)
{
    start_text_file_anew(file);
    int result = dos_ok;
    std::string path = linux_path_from_dos(file.name, dos_name_length, result);
    // Leaves the descriptor open on a temporary file beside the target, or on the target itself
    // with `in_place` set.
    if (result == dos_ok)
        result = open_replacement(file, path);
    if (result != dos_ok)
        return fail_file(file, result);
    file.mode = TextFileMode::writing;
    return dos_ok;
}

int open_text_file_for_appending(TextFile& file)
{
    start_text_file_anew(file);
    int result = dos_ok;
    std::string path = linux_path_from_dos(file.name, dos_name_length, result);
    if (result == dos_ok)
        result = check_not_read_only(path, file.folder);
    if (result != dos_ok)
        return fail_file(file, result);
    // Opened for reading too, because the search for a byte 26 goes through this same descriptor.
    int descriptor = openat(at_folder(file.folder), path.c_str(), O_RDWR | O_CLOEXEC);
    if (descriptor < 0)
        return fail_file(file, open_error_result(path, file.folder, errno));
    result = cut_at_end_mark(descriptor);
    // After a failed cut the length is set to 0, so that the test below does not replace the cut's
    // code with one from a stale errno.
    off_t length = result == dos_ok ? lseek(descriptor, 0, SEEK_END) : 0;
    if (length < 0)
        result = dos_result_from_errno(errno);
    if (result != dos_ok) {
        close(descriptor);
        return fail_file(file, result);
    }
    file.descriptor = descriptor;
    file.mode = TextFileMode::writing;
    // Taken after the cut at a byte 26, so undoing an append returns to the cut length, not to the
    // size before it.
    file.append_start = length;
    return dos_ok;
}

// ---- Closing -----------------------------------------------------------------------

int close_text_file(TextFile& file)
{
    // Closing again after a failure repeats that failure's code; without one the result is 103.
    if (file.mode == TextFileMode::closed)
        return file.failure != dos_ok ? file.failure : fail_file(file, dos_file_not_open);
    if (file.mode == TextFileMode::writing) {
        if (file.failure == dos_ok)
            flush_write_buffer(file);
        // Has to follow the flush, since the write position is taken as the new length: 600 bytes
        // written over an old 900 leave a file of 600.
        if (file.failure == dos_ok && file.in_place)
            fail_file(file, cut_to_written_length(file));
        if (file.failure == dos_ok)
            fail_file(file, sync_file(file.descriptor));
    }
    // A failed close matters for written data alone. EINTR is passed over because Linux has
    // released the descriptor by then.
    if (file_system_calls().close(file.descriptor) != 0 && file.mode == TextFileMode::writing && errno != EINTR)
        fail_file(file, dos_write_result_from_errno(errno));
    file.descriptor = -1;
    // The rename comes after the sync and the close, so the target's name passes to a file whose
    // contents are already on disk.
    if (!file.temporary_path.empty()) {
        if (file.failure == dos_ok)
            fail_file(file, commit_replacement(file));
        else
            discard_replacement(file);
    }
    file.mode = TextFileMode::closed;
    file.buffer_position = 0;
    file.buffer_filled = 0;
    file.at_end = false;
    file.reading = TextReadState{};
    return file.failure;
}

int close_appended_file_whole(TextFile& file)
{
    if (file.mode != TextFileMode::writing || file.append_start < 0)
        return close_text_file(file);
    // Flushed and synced here instead of in close_text_file, because cutting the file back needs
    // the descriptor still open.
    if (file.failure == dos_ok)
        flush_write_buffer(file);
    if (file.failure == dos_ok)
        fail_file(file, sync_file(file.descriptor));
    // Written into a file that was deleted meanwhile (or its folder removed),
    // the text reached no file anyone can open again: it was not kept.
    struct stat status { };
    if (file.failure == dos_ok && fstat(file.descriptor, &status) == 0 && status.st_nlink == 0)
        fail_file(file, dos_file_not_found);
    // If the file had 500 bytes at opening and the disk filled after 200 more, it is cut to 500
    // again, and that length is synced too.
    if (file.failure != dos_ok && ftruncate(file.descriptor, static_cast<off_t>(file.append_start)) == 0)
        sync_file(file.descriptor);
    // With a failure set, this skips flushing and syncing, closes the descriptor and returns the
    // failure's code.
    return close_text_file(file);
}
