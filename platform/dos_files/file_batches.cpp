// ---- Many files of a folder replaced together, flushed by one sync -------------------------
#include "platform/dos_files/file_batches.h"

#include <cerrno>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/dos_files/dos_files_internal.h"
#include "platform/dos_files/file_copies.h"
#include "platform/dos_files/file_system_calls.h"
#include "platform/dos_files/held_descriptor.h"

namespace {

constexpr unsigned temporary_name_attempts = 100;

int fail_batch(FileBatch& batch, int code)
{
    if (batch.failure == dos_ok)
        batch.failure = code;
    return batch.failure;
}

// The permissions of the file that `name` replaces (0666 less the umask for
// a new one, given as 0); 5 for an entry that is no plain file or that may
// not be written.
int target_mode(int folder, const std::string& name, unsigned& mode)
{
    mode = 0;
    struct stat status { };
    if (fstatat(at_folder(folder), name.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0)
        return errno == ENOENT ? dos_ok : dos_result_from_errno(errno);
    if (!S_ISREG(status.st_mode) || has_no_write_permission(status.st_mode))
        return dos_access_denied;
    mode = status.st_mode & 07777;
    return dos_ok;
}

// A folder whose permission bits let nobody write it takes no new file, for
// every user (root too, whom the kernel would let).
int check_folder_takes_files(int folder)
{
    struct stat status { };
    if (fstatat(at_folder(folder), ".", &status, 0) != 0)
        return dos_result_from_errno(errno);
    return has_no_write_permission(status.st_mode) ? dos_cannot_make_entry : dos_ok;
}

int write_all(int descriptor, std::string_view bytes)
{
    while (!bytes.empty()) {
        ssize_t count = file_system_calls().write(descriptor, bytes.data(), bytes.size());
        if (count < 0 && errno == EINTR)
            continue;
        if (count <= 0)
            return dos_write_result_from_errno(count < 0 ? errno : ENOSPC);
        bytes.remove_prefix(static_cast<std::size_t>(count));
    }
    return dos_ok;
}

// A new temporary file noted for the name `name`: its descriptor, or -1
// with the code in `result`.
int create_batch_temporary(FileBatch& batch, const std::string& name, std::string& temporary, int& result)
{
    for (unsigned attempt = 0; attempt < temporary_name_attempts; ++attempt) {
        temporary = temporary_name_for(name, attempt);
        // Noted first, so that a signal coming during the creation finds it.
        if (!note_batch_file(batch.noted, temporary, name)) {
            result = dos_access_denied;
            return -1;
        }
        int descriptor =
            openat(at_folder(batch.folder), temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (descriptor >= 0)
            return descriptor;
        int error_number = errno;
        unnote_last_batch_file(batch.noted);
        if (error_number == EEXIST)
            continue;
        if (error_number == EACCES || error_number == EPERM || error_number == EROFS)
            result = dos_cannot_make_entry;
        else
            result = error_number == ENOENT ? dos_path_not_found : dos_write_result_from_errno(error_number);
        return -1;
    }
    result = dos_access_denied;
    return -1;
}

// Flushes the whole file system that holds the folder (held open as a path
// alone, which syncfs does not take).
int sync_file_system(int folder)
{
    HeldDescriptor opened(openat(at_folder(folder), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (opened.get() < 0 || file_system_calls().syncfs(opened.get()) != 0)
        return dos_write_result_from_errno(errno);
    return dos_ok;
}

// Removes the temporary files not yet put in place.
void remove_unsettled(FileBatch& batch, BatchCursor cursor)
{
    const char* temporary = nullptr;
    const char* name = nullptr;
    while (next_batch_file(batch.noted, cursor, temporary, name)) {
        unlinkat(at_folder(batch.folder), temporary, 0);
        settle_batch_files(batch.noted, cursor);
    }
}

void end_batch(FileBatch& batch)
{
    if (batch.noted != nullptr)
        forget_batch(batch.noted);
    batch.noted = nullptr;
    batch.files = 0;
    batch.removals.clear();
}

}  // namespace

void open_file_batch(FileBatch& batch, const FileFolder& folder)
{
    end_batch(batch);
    batch.folder = folder.descriptor;
    batch.noted = note_batch(folder.descriptor);
    batch.failure = dos_ok;
}

int add_file_to_batch(FileBatch& batch, std::string_view name, std::string_view bytes)
{
    if (batch.failure != dos_ok)
        return batch.failure;
    std::string target(name);
    unsigned mode = 0;
    int result = batch.files == 0 ? check_folder_takes_files(batch.folder) : dos_ok;
    if (result == dos_ok)
        result = target_mode(batch.folder, target, mode);
    if (result != dos_ok)
        return fail_batch(batch, result);
    std::string temporary;
    int descriptor = create_batch_temporary(batch, target, temporary, result);
    if (descriptor < 0)
        return fail_batch(batch, result);
    ++batch.files;
    if (mode != 0)
        fchmod(descriptor, mode);
    result = write_all(descriptor, bytes);
    if (file_system_calls().close(descriptor) != 0 && result == dos_ok && errno != EINTR)
        result = dos_write_result_from_errno(errno);
    return result == dos_ok ? dos_ok : fail_batch(batch, result);
}

void add_removal_to_batch(FileBatch& batch, std::string_view name)
{
    batch.removals.emplace_back(name);
}

int put_batch_in_place(FileBatch& batch)
{
    if (batch.failure != dos_ok) {
        abandon_file_batch(batch);
        return batch.failure;
    }
    BatchCursor cursor;
    bool changed = false;
    int result = batch.files > 0 ? sync_file_system(batch.folder) : dos_ok;
    const char* temporary = nullptr;
    const char* name = nullptr;
    BatchCursor next = cursor;
    while (result == dos_ok && next_batch_file(batch.noted, next, temporary, name)) {
        if (file_system_calls().renameat(at_folder(batch.folder), temporary, at_folder(batch.folder), name) != 0) {
            result = dos_write_result_from_errno(errno);
            break;
        }
        cursor = next;
        settle_batch_files(batch.noted, cursor);
        changed = true;
    }
    remove_unsettled(batch, cursor);
    for (const std::string& removal : batch.removals) {
        if (result != dos_ok)
            break;
        if (unlinkat(at_folder(batch.folder), removal.c_str(), 0) != 0 && errno != ENOENT)
            result = dos_write_result_from_errno(errno);
        changed = true;
    }
    if (changed)
        sync_directory(batch.folder, ".");
    end_batch(batch);
    return fail_batch(batch, result);
}

void abandon_file_batch(FileBatch& batch)
{
    if (batch.noted != nullptr)
        remove_unsettled(batch, BatchCursor{});
    end_batch(batch);
}
