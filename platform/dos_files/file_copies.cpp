// ---- Appending to a copy; whole copies under a second name --------------------------------
#include "platform/dos_files/file_copies.h"

#include <cerrno>
#include <cstdio>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/dos_files/dos_files_internal.h"
#include "platform/dos_files/file_system_calls.h"
#include "platform/dos_files/held_descriptor.h"

namespace {

// Builds new contents in a temporary file and lets the final name stand for them only once they
// are whole. The TextFile functions keep the temporary file open for the caller to write, and the
// close settles its fate; copying and creating by name run the whole course here: check the names,
// open, fill, flush, close, name. Failures travel as DOS codes, and once a step has failed the
// later steps are skipped or keep the first code.
constexpr std::size_t copy_block = 1 << 16;

// Must run before another call changes errno. ENOENT can mean a missing file or a missing folder,
// so missing_entry_result looks further.
int open_failure(const std::string& path, int folder)
{
    return errno == ENOENT ? missing_entry_result(path, folder) : dos_result_from_errno(errno);
}

// Copies the first `length` bytes of one descriptor to the other.
int copy_bytes(int from, int to, off_t length)
{
    std::vector<char> block(copy_block);
    // Counts only bytes fully written, so it serves as both the loop's progress and the next read
    // offset. With full reads, a length of 150000 is copied as 65536, 65536 and 18928 bytes.
    off_t copied = 0;
    while (copied < length) {
        std::size_t wanted = static_cast<std::size_t>(length - copied) < block.size()
                                 ? static_cast<std::size_t>(length - copied)
                                 : block.size();
        // Reading at an explicit offset makes the copy independent of the source descriptor's own
        // position.
        ssize_t got = pread(from, block.data(), wanted, copied);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return dos_result_from_errno(errno);
        if (got == 0)
            return dos_disk_read_error;  // the file shrank while it was copied
        std::size_t written = 0;
        // A write may take fewer bytes than asked, so the rest of the block is offered again from
        // where it stopped.
        while (written < static_cast<std::size_t>(got)) {
            ssize_t count =
                file_system_calls().write(to, block.data() + written, static_cast<std::size_t>(got) - written);
            if (count < 0 && errno == EINTR)
                continue;
            // A count of 0 sets no errno, so it is reported as a full disk; retrying it could loop
            // forever.
            if (count <= 0)
                return dos_write_result_from_errno(count < 0 ? errno : ENOSPC);
            written += static_cast<std::size_t>(count);
        }
        copied += got;
    }
    return dos_ok;
}

// True when the kernel or the file system cannot rename without replacing.
bool no_replace_unsupported(int error_number)
{
    return error_number == EINVAL || error_number == ENOSYS || error_number == EOPNOTSUPP;
}

// True when no second link can be made (a file system without hard links).
bool link_unsupported(int error_number)
{
    return error_number == EPERM || error_number == EOPNOTSUPP || error_number == ENOSYS;
}

// Gives the whole temporary file the name `to`, unless a file has that name.
int name_without_replacing(int folder, const std::string& temporary, const std::string& to)
{
    int at = at_folder(folder);
    // The kernel tests for the name and renames in one step, so a file that appears meanwhile is
    // not replaced. Only an error meaning the flag is unsupported leads on to the next method.
    if (renameat2(at, temporary.c_str(), at, to.c_str(), RENAME_NOREPLACE) == 0)
        return dos_ok;
    if (!no_replace_unsupported(errno))
        return errno == EEXIST ? dos_file_exists : dos_write_result_from_errno(errno);
    // A hard link also fails with EEXIST when the name is taken. Until the temporary name is
    // removed, both names stand for the same file.
    if (linkat(at, temporary.c_str(), at, to.c_str(), 0) == 0) {
        unlinkat(at, temporary.c_str(), 0);
        return dos_ok;
    }
    if (!link_unsupported(errno))
        return errno == EEXIST ? dos_file_exists : dos_write_result_from_errno(errno);
    struct stat status { };
    // Links are not followed, so a symbolic link that leads nowhere still counts as a taken name.
    if (fstatat(at, to.c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0)
        return dos_file_exists;
    if (file_system_calls().renameat(at, temporary.c_str(), at, to.c_str()) != 0)
        return dos_write_result_from_errno(errno);
    return dos_ok;
}

// Whether the directory of `path` takes a new file, by its permission bits
// (none to write it makes it read-only for every user).
bool directory_takes_files(int folder, const std::string& path)
{
    struct stat status { };
    // A directory that cannot be examined passes here, which leaves its error to later calls.
    return fstatat(at_folder(folder), directory_of(path).c_str(), &status, 0) != 0 ||
           !has_no_write_permission(status.st_mode);
}

bool folder_refuses_files(int error_number)
{
    return error_number == EACCES || error_number == EPERM || error_number == EROFS;
}

}  // namespace

int create_text_file_beside(TextFile& file)
{
    // Copied out first, because assign_text_file receives the same object that holds these fields.
    std::string name = file.name;
    FileFolder folder{file.folder};
    assign_text_file(file, name, folder);
    int result = dos_ok;
    std::string path = linux_path_from_dos(file.name, dos_name_length, result);
    if (result == dos_ok)
        result = open_replacement(file, path, InPlace::refused);
    if (result != dos_ok)
        return fail_file(file, result);
    // Set only after the replacement is open; make_file_private refuses a file in another mode.
    file.mode = TextFileMode::writing;
    return dos_ok;
}

int open_text_file_for_appending_to_copy(TextFile& file)
{
    std::string name = file.name;
    FileFolder folder{file.folder};
    assign_text_file(file, name, folder);
    int result = dos_ok;
    std::string path = linux_path_from_dos(file.name, dos_name_length, result);
    if (result != dos_ok)
        return fail_file(file, result);
    HeldDescriptor source(openat(at_folder(file.folder), path.c_str(), O_RDONLY | O_CLOEXEC));
    if (source.get() < 0)
        return fail_file(file, open_failure(path, file.folder));
    struct stat status { };
    // Examines the open descriptor, so the file checked is the one copied. The source is opened
    // only for reading, so write permission needs its own test.
    if (fstat(source.get(), &status) != 0 || !S_ISREG(status.st_mode) || has_no_write_permission(status.st_mode))
        return fail_file(file, dos_access_denied);
    result = open_replacement(file, path, InPlace::refused);
    off_t length = 0;
    // The kept length can be less than the size: if byte 26 stands at offset 990 of a 1000-byte
    // file, 990 bytes are copied.
    if (result == dos_ok)
        result = length_kept_by_appending(source.get(), status.st_size, length);
    if (result == dos_ok)
        result = copy_bytes(source.get(), file.descriptor, length);
    if (result != dos_ok) {
        if (file.descriptor >= 0)
            close(file.descriptor);
        // Cleared so that the closed number, which the system may hand out again, is not closed a
        // second time.
        file.descriptor = -1;
        discard_replacement(file);
        return fail_file(file, result);
    }
    file.mode = TextFileMode::writing;
    // The copy ends at this offset and its writes have left the descriptor there, so new lines
    // follow the kept bytes.
    file.append_start = length;
    return dos_ok;
}

void abandon_text_file(TextFile& file)
{
    // A file that has failed is closed without replacing its target.
    fail_file(file, dos_file_not_open);
    close_text_file(file);
}

namespace {

// A new temporary file beside `beside` in `folder`, with the permissions
// `mode` (less the umask): its descriptor, or -1 with the code in `result`.
int open_temporary_beside(int folder, const std::string& beside, unsigned mode, std::string& temporary, int& result)
{
    int target = -1;
    // Tries up to 100 names, attempts 0 to 99. Only EEXIST moves on to another name, since other
    // errors would not be cured by one.
    for (unsigned attempt = 0; target < 0 && attempt < 100; ++attempt) {
        temporary = temporary_name_for(beside, attempt);
        target = create_temporary_file(folder, temporary, mode);
        if (target < 0 && errno != EEXIST)
            break;
    }
    if (target < 0)
        result = folder_refuses_files(errno) ? dos_cannot_make_entry : open_failure(temporary, folder);
    return target;
}

// Flushes and closes the temporary file written so far without a failure
// (`result` 0), then gives it the name `path` unless a file has it; removes
// it otherwise. Gives the first failure's code.
int name_written_temporary(int folder, int target, const std::string& temporary, const std::string& path, int result)
{
    // EINVAL means the descriptor does not support flushing, not that data was lost.
    if (result == dos_ok && file_system_calls().fsync(target) != 0 && errno != EINVAL)
        result = dos_write_result_from_errno(errno);
    // The descriptor is closed even after a failure. Close can itself report a delayed write
    // error, which counts only if nothing failed earlier.
    if (file_system_calls().close(target) != 0 && result == dos_ok)
        result = dos_write_result_from_errno(errno);
    if (result == dos_ok)
        result = name_without_replacing(folder, temporary, path);
    if (result != dos_ok)
        unlinkat(at_folder(folder), temporary.c_str(), 0);
    forget_temporary_file(folder, temporary);
    // Flushing the file does not make its directory entry durable, so the directory is synced
    // after the naming.
    if (result == dos_ok)
        sync_directory(folder, directory_of(path));
    return result;
}

// Writes all of `bytes` to the descriptor.
int write_all(int descriptor, std::string_view bytes)
{
    // Empty contents skip the loop and succeed, which yields an empty file.
    std::size_t written = 0;
    while (written < bytes.size()) {
        ssize_t count = file_system_calls().write(descriptor, bytes.data() + written, bytes.size() - written);
        if (count < 0 && errno == EINTR)
            continue;
        if (count <= 0)
            return dos_write_result_from_errno(count < 0 ? errno : ENOSPC);
        written += static_cast<std::size_t>(count);
    }
    return dos_ok;
}

}  // namespace

int copy_file_without_replacing(std::string_view from, std::string_view to, const FileFolder& folder)
{
    int result = dos_ok;
    // A name longer than dos_name_length is cut to that length before it is translated.
    std::string old_path = linux_path_from_dos(from.substr(0, dos_name_length), dos_name_length, result);
    if (result != dos_ok)
        return result;
    std::string new_path = linux_path_from_dos(to.substr(0, dos_name_length), dos_name_length, result);
    if (result != dos_ok)
        return result;
    HeldDescriptor source(openat(at_folder(folder.descriptor), old_path.c_str(), O_RDONLY | O_CLOEXEC));
    if (source.get() < 0)
        return open_failure(old_path, folder.descriptor);
    struct stat status { };
    // A directory can also be opened for reading, so the type is tested separately.
    if (fstat(source.get(), &status) != 0 || !S_ISREG(status.st_mode))
        return dos_access_denied;
    struct stat existing { };
    // Spares copying when the name is already taken; name_without_replacing tests again at the
    // end.
    if (fstatat(at_folder(folder.descriptor), new_path.c_str(), &existing, AT_SYMLINK_NOFOLLOW) == 0)
        return dos_file_exists;
    if (!directory_takes_files(folder.descriptor, new_path))
        return dos_cannot_make_entry;
    std::string temporary;
    // The mask keeps only the permission bits: a source of mode 04755 gives 0755, less the umask.
    int target = open_temporary_beside(folder.descriptor, old_path, status.st_mode & 0777, temporary, result);
    if (target >= 0)
        result = name_written_temporary(folder.descriptor, target, temporary, new_path,
                                        copy_bytes(source.get(), target, status.st_size));
    return result;
}

int create_new_file(std::string_view name, std::string_view bytes, const FileFolder& folder)
{
    int result = dos_ok;
    std::string path = linux_path_from_dos(name.substr(0, dos_name_length), dos_name_length, result);
    if (result != dos_ok)
        return result;
    struct stat existing { };
    if (fstatat(at_folder(folder.descriptor), path.c_str(), &existing, AT_SYMLINK_NOFOLLOW) == 0)
        return dos_file_exists;
    // Only ENOENT shows that the name is free; after another error that is unknown.
    if (errno != ENOENT)
        return dos_result_from_errno(errno);
    struct stat directory { };
    // ENOENT above also arises when the folder is missing, so the folder is examined by itself.
    if (fstatat(at_folder(folder.descriptor), directory_of(path).c_str(), &directory, 0) != 0 ||
        !S_ISDIR(directory.st_mode))
        return dos_path_not_found;
    if (!directory_takes_files(folder.descriptor, path))
        return dos_cannot_make_entry;
    std::string temporary;
    int target = open_temporary_beside(folder.descriptor, path, 0666, temporary, result);
    if (target < 0)
        return result;
    // write_all runs before the call it is an argument of, so its code decides whether the file is
    // named or removed.
    return name_written_temporary(folder.descriptor, target, temporary, path, write_all(target, bytes));
}

int make_file_private(TextFile& file)
{
    if (file.mode != TextFileMode::writing || file.descriptor < 0)
        return dos_file_not_open;
    // Changes the open file rather than a name, so the permissions stay with it through a rename.
    if (fchmod(file.descriptor, S_IRUSR | S_IWUSR) != 0)
        return dos_result_from_errno(errno);
    return dos_ok;
}
