// ---- Appending to a copy; second names for a file --------------------------------------
#include "platform/dos_files/file_copies.h"

#include <cerrno>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/dos_files/dos_files_internal.h"

namespace {

constexpr char end_of_file_byte = 26;
constexpr off_t end_mark_search_length = 128;
constexpr std::size_t copy_block = 1 << 16;

int open_failure(const std::string& path)
{
    return errno == ENOENT ? missing_entry_result(path) : dos_result_from_errno(errno);
}

// The length to copy: the file's own, or up to a byte 26 among its last 128.
int length_to_copy(int descriptor, off_t size, off_t& length)
{
    length = size;
    off_t search = size < end_mark_search_length ? size : end_mark_search_length;
    char tail[end_mark_search_length];
    ssize_t got = pread(descriptor, tail, static_cast<std::size_t>(search), size - search);
    if (got < 0)
        return dos_result_from_errno(errno);
    for (ssize_t i = 0; i < got; ++i) {
        if (tail[i] == end_of_file_byte) {
            length = size - search + i;
            break;
        }
    }
    return dos_ok;
}

// Copies the first `length` bytes of one descriptor to the other.
int copy_bytes(int from, int to, off_t length)
{
    std::vector<char> block(copy_block);
    off_t copied = 0;
    while (copied < length) {
        std::size_t wanted = static_cast<std::size_t>(length - copied) < block.size()
                                 ? static_cast<std::size_t>(length - copied)
                                 : block.size();
        ssize_t got = pread(from, block.data(), wanted, copied);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return dos_result_from_errno(errno);
        if (got == 0)
            return dos_disk_read_error;  // the file shrank while it was copied
        std::size_t written = 0;
        while (written < static_cast<std::size_t>(got)) {
            ssize_t count = write(to, block.data() + written, static_cast<std::size_t>(got) - written);
            if (count < 0 && errno == EINTR)
                continue;
            if (count <= 0)
                return dos_write_result_from_errno(count < 0 ? errno : ENOSPC);
            written += static_cast<std::size_t>(count);
        }
        copied += got;
    }
    return dos_ok;
}

// Where no second link can be made: a file system without links, or a
// database reached through a link to another file system.
bool link_unsupported(int error_number)
{
    return error_number == EPERM || error_number == EOPNOTSUPP || error_number == ENOSYS ||
           error_number == EMLINK || error_number == EXDEV;
}

// The second name as a copy, for file systems without links.
int copy_to_new_name(const std::string& from, const std::string& to)
{
    int source = open(from.c_str(), O_RDONLY | O_CLOEXEC);
    if (source < 0)
        return open_failure(from);
    struct stat status {};
    if (fstat(source, &status) != 0 || !S_ISREG(status.st_mode)) {
        close(source);
        return dos_access_denied;
    }
    int target = open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, status.st_mode & 0777);
    if (target < 0) {
        int result = errno == EEXIST ? dos_file_exists : open_failure(to);
        close(source);
        return result;
    }
    int result = copy_bytes(source, target, status.st_size);
    if (result == dos_ok && fsync(target) != 0 && errno != EINVAL)
        result = dos_write_result_from_errno(errno);
    if (close(target) != 0 && result == dos_ok)
        result = dos_write_result_from_errno(errno);
    close(source);
    if (result != dos_ok)
        unlink(to.c_str());
    return result;
}

}  // namespace

int open_text_file_for_appending_to_copy(TextFile& file)
{
    std::string name = file.name;
    assign_text_file(file, name);
    int result = dos_ok;
    std::string path = linux_path_from_dos(file.name, dos_name_length, result);
    if (result != dos_ok)
        return fail_file(file, result);
    int source = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (source < 0)
        return fail_file(file, open_failure(path));
    struct stat status {};
    if (fstat(source, &status) != 0 || !S_ISREG(status.st_mode) || has_no_write_permission(status.st_mode)) {
        close(source);
        return fail_file(file, dos_access_denied);
    }
    result = open_replacement(file, path);
    if (result == dos_ok && file.temporary_path.empty())
        result = dos_access_denied;  // no copy beside the file: nothing to append to safely
    off_t length = 0;
    if (result == dos_ok)
        result = length_to_copy(source, status.st_size, length);
    if (result == dos_ok)
        result = copy_bytes(source, file.descriptor, length);
    close(source);
    if (result != dos_ok) {
        if (file.descriptor >= 0)
            close(file.descriptor);
        file.descriptor = -1;
        discard_replacement(file);
        return fail_file(file, result);
    }
    file.mode = TextFileMode::writing;
    file.append_start = length;
    return dos_ok;
}

void abandon_text_file(TextFile& file)
{
    // A file that has failed is closed without replacing its target.
    fail_file(file, dos_file_not_open);
    close_text_file(file);
}

int link_file_without_replacing(std::string_view from, std::string_view to)
{
    int result = dos_ok;
    std::string old_path = linux_path_from_dos(from.substr(0, dos_name_length), dos_name_length, result);
    if (result != dos_ok)
        return result;
    std::string new_path = linux_path_from_dos(to.substr(0, dos_name_length), dos_name_length, result);
    if (result != dos_ok)
        return result;
    struct stat status {};
    if (stat(old_path.c_str(), &status) != 0)
        return open_failure(old_path);
    if (!S_ISREG(status.st_mode))
        return dos_access_denied;
    // A link's second name is the file it points to, whose contents a
    // replacement changes; the backup must hold the contents of now.
    if (linkat(AT_FDCWD, old_path.c_str(), AT_FDCWD, new_path.c_str(), AT_SYMLINK_FOLLOW) == 0)
        return dos_ok;
    if (errno == EEXIST)
        return dos_file_exists;
    if (!link_unsupported(errno))
        return open_failure(new_path);
    return copy_to_new_name(old_path, new_path);
}

int make_file_private(TextFile& file)
{
    if (file.mode != TextFileMode::writing || file.descriptor < 0)
        return dos_file_not_open;
    if (fchmod(file.descriptor, S_IRUSR | S_IWUSR) != 0)
        return dos_result_from_errno(errno);
    return dos_ok;
}
