// ---- Created files: written beside the target, renamed over it at close --------
// A folder that takes no new file but lets its file be written gets the file
// rewritten in place instead, cut to its new length and flushed at close.
#include <cerrno>
#include <climits>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/dos_files/dos_files.h"
#include "platform/dos_files/dos_files_internal.h"
#include "platform/dos_files/file_copies.h"
#include "platform/dos_files/file_system_calls.h"

namespace {

constexpr int temporary_name_attempts = 100;
// Links followed to the file itself; more is a loop.
constexpr int most_links_followed = 40;

// What is known about the file that a created file will replace.
struct Target {
    int folder = -1;   // the folder that `path` is taken in
    std::string path;  // the file itself, links followed
    bool exists = false;
    struct stat status { };
};

// Follows symbolic links to the file they name, so that a link survives the
// replacement: a relative link is taken in the folder of the link.
int find_target(int folder, const std::string& linux_path, Target& target)
{
    target.folder = folder;
    target.path = linux_path;
    if (!linux_path.empty() && linux_path.back() == '/')
        return dos_access_denied;  // names a directory
    for (int followed = 0;; ++followed) {
        if (fstatat(at_folder(folder), target.path.c_str(), &target.status, AT_SYMLINK_NOFOLLOW) != 0) {
            if (errno != ENOENT)
                return dos_result_from_errno(errno);
            // A new file (a missing directory shows up later); a dangling
            // link is replaced by the file.
            target.path = linux_path;
            return dos_ok;
        }
        if (!S_ISLNK(target.status.st_mode))
            break;
        if (followed == most_links_followed)
            return dos_path_not_found;
        char link[PATH_MAX];
        ssize_t length = readlinkat(at_folder(folder), target.path.c_str(), link, sizeof link - 1);
        if (length < 0)
            return dos_result_from_errno(errno);
        std::string named(link, static_cast<std::size_t>(length));
        std::size_t slash = target.path.find_last_of('/');
        if (!named.empty() && named.front() != '/' && slash != std::string::npos)
            named.insert(0, target.path, 0, slash + 1);
        target.path = named;
    }
    target.exists = true;
    return dos_ok;
}

// An existing target must be a plain file that may be written.
int check_target(const Target& target)
{
    if (!target.exists)
        return dos_ok;
    if (!S_ISREG(target.status.st_mode) || has_no_write_permission(target.status.st_mode))
        return dos_access_denied;
    if (faccessat(at_folder(target.folder), target.path.c_str(), W_OK, AT_EACCESS) != 0)
        return dos_result_from_errno(errno);
    return dos_ok;
}

// The directory must take the temporary file.
int check_directory(const Target& target)
{
    std::string directory = directory_of(target.path);
    struct stat directory_status { };
    if (fstatat(at_folder(target.folder), directory.c_str(), &directory_status, 0) != 0)
        return errno == ENOENT ? dos_path_not_found : dos_result_from_errno(errno);
    if (!S_ISDIR(directory_status.st_mode))
        return dos_path_not_found;
    if (has_no_write_permission(directory_status.st_mode))
        return dos_access_denied;
    if (faccessat(at_folder(target.folder), directory.c_str(), W_OK, AT_EACCESS) != 0)
        return dos_result_from_errno(errno);
    return dos_ok;
}

// The new file gets the old one's owner and permissions; a file that did not
// exist gets those of any newly created file (0666 less the umask).
void copy_ownership(int descriptor, const Target& target)
{
    if (!target.exists)
        return;
    if (fchown(descriptor, target.status.st_uid, target.status.st_gid) != 0) {
        // Only a privileged process may give a file away; keep our own.
    }
    fchmod(descriptor, target.status.st_mode & 07777);
}

// Whether a failure to create a file says the folder takes no new file.
bool folder_refuses_files(int error_number)
{
    return error_number == EACCES || error_number == EPERM || error_number == EROFS;
}

// The existing target, opened for writing over it from its start; or, where
// that is refused, nothing but the code that says the folder takes no file.
int open_in_place(TextFile& file, const Target& target, InPlace in_place)
{
    if (in_place == InPlace::refused)
        return dos_cannot_make_entry;
    int descriptor = openat(at_folder(target.folder), target.path.c_str(), O_WRONLY | O_CLOEXEC);
    if (descriptor < 0)
        return errno == ENOENT ? dos_file_not_found : dos_result_from_errno(errno);
    file.descriptor = descriptor;
    file.target_path = target.path;
    file.in_place = true;
    return dos_ok;
}

}  // namespace

// ---- Opening and finishing ---------------------------------------------------------

void sync_directory(int folder, const std::string& directory)
{
    int descriptor = openat(at_folder(folder), directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (descriptor < 0)
        return;
    file_system_calls().fsync(descriptor);
    file_system_calls().close(descriptor);
}

int open_replacement(TextFile& file, const std::string& linux_path, InPlace in_place)
{
    Target target;
    int result = find_target(file.folder, linux_path, target);
    if (result == dos_ok)
        result = check_target(target);
    if (result != dos_ok)
        return result;
    result = check_directory(target);
    if (result == dos_access_denied && target.exists)
        return open_in_place(file, target, in_place);
    if (result != dos_ok)
        return result;
    for (int attempt = 0; attempt < temporary_name_attempts; ++attempt) {
        std::string temporary = temporary_name_for(target.path, attempt);
        int descriptor = create_temporary_file(file.folder, temporary, 0666);
        if (descriptor >= 0) {
            copy_ownership(descriptor, target);
            file.descriptor = descriptor;
            file.target_path = target.path;
            file.temporary_path = temporary;
            return dos_ok;
        }
        if (errno != EEXIST) {
            if (target.exists && folder_refuses_files(errno))
                return open_in_place(file, target, in_place);
            if (errno == ENOENT)
                return dos_path_not_found;
            return dos_write_result_from_errno(errno);
        }
    }
    return dos_access_denied;
}

int commit_replacement(TextFile& file)
{
    int result = dos_ok;
    if (file_system_calls().renameat(at_folder(file.folder), file.temporary_path.c_str(), at_folder(file.folder),
                                     file.target_path.c_str()) != 0) {
        result = dos_write_result_from_errno(errno);
        discard_replacement(file);
        return result;
    }
    forget_temporary_file(file.folder, file.temporary_path);
    sync_directory(file.folder, directory_of(file.target_path));
    file.temporary_path.clear();
    return dos_ok;
}

int cut_to_written_length(TextFile& file)
{
    off_t length = lseek(file.descriptor, 0, SEEK_CUR);
    if (length < 0 || file_system_calls().ftruncate(file.descriptor, length) != 0)
        return dos_write_result_from_errno(errno);
    return dos_ok;
}

void discard_replacement(TextFile& file)
{
    if (!file.temporary_path.empty()) {
        unlinkat(at_folder(file.folder), file.temporary_path.c_str(), 0);
        forget_temporary_file(file.folder, file.temporary_path);
    }
    file.temporary_path.clear();
}
