// ---- Created files: written beside the target, renamed over it at close --------
// A folder that takes no new file but lets its file be written gets the file
// rewritten in place instead, cut to its new length and flushed at close.
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/dos_files/dos_files.h"
#include "platform/dos_files/dos_files_internal.h"
#include "platform/dos_files/file_system_calls.h"

namespace {

// How much of the target's name the temporary name repeats, so that the
// temporary name stays within the file system's limit.
constexpr std::size_t temporary_stem_length = 100;
constexpr int temporary_name_attempts = 100;

// What is known about the file that a created file will replace.
struct Target {
    std::string path;      // the file itself, links followed
    bool exists = false;
    struct stat status {};
};

std::string base_name_of(const std::string& linux_path)
{
    std::size_t slash = linux_path.find_last_of('/');
    return slash == std::string::npos ? linux_path : linux_path.substr(slash + 1);
}

// A name beside the target that no user file is likely to have; O_EXCL makes
// sure it never takes the place of one that does.
std::string temporary_name_for(const std::string& target_path, unsigned attempt)
{
    static unsigned sequence = 0;
    timespec now {};
    clock_gettime(CLOCK_REALTIME, &now);
    char suffix[64];
    std::snprintf(suffix, sizeof suffix, ".%ld-%u-%lx-%u.tmp", static_cast<long>(getpid()), ++sequence,
                  static_cast<unsigned long>(now.tv_nsec), attempt);
    std::string directory = directory_of(target_path);
    std::string stem = base_name_of(target_path).substr(0, temporary_stem_length);
    return (directory == "/" ? "/" : directory + "/") + "." + stem + suffix;
}

// Follows a symbolic link to the file it names, so that the link survives.
int find_target(const std::string& linux_path, Target& target)
{
    target.path = linux_path;
    if (!linux_path.empty() && linux_path.back() == '/')
        return dos_access_denied;  // names a directory
    if (lstat(linux_path.c_str(), &target.status) != 0) {
        if (errno == ENOENT)
            return dos_ok;  // a new file; a missing directory shows up later
        return dos_result_from_errno(errno);
    }
    if (S_ISLNK(target.status.st_mode)) {
        char* resolved = realpath(linux_path.c_str(), nullptr);
        if (resolved == nullptr)
            return dos_ok;  // a dangling link is replaced by the file
        target.path = resolved;
        std::free(resolved);
        if (stat(target.path.c_str(), &target.status) != 0)
            return dos_result_from_errno(errno);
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
    if (access(target.path.c_str(), W_OK) != 0)
        return dos_result_from_errno(errno);
    return dos_ok;
}

// The directory must take the temporary file.
int check_directory(const Target& target)
{
    std::string directory = directory_of(target.path);
    struct stat directory_status {};
    if (stat(directory.c_str(), &directory_status) != 0)
        return errno == ENOENT ? dos_path_not_found : dos_result_from_errno(errno);
    if (!S_ISDIR(directory_status.st_mode))
        return dos_path_not_found;
    if (has_no_write_permission(directory_status.st_mode))
        return dos_access_denied;
    if (access(directory.c_str(), W_OK) != 0)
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

// Makes a completed rename durable.
void sync_directory(const std::string& directory)
{
    int descriptor = open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (descriptor < 0)
        return;
    file_system_calls().fsync(descriptor);
    file_system_calls().close(descriptor);
}

// Whether a failure to create a file says the folder takes no new file.
bool folder_refuses_files(int error_number)
{
    return error_number == EACCES || error_number == EPERM || error_number == EROFS;
}

// The existing target, opened for writing over it from its start.
int open_in_place(TextFile& file, const Target& target)
{
    int descriptor = open(target.path.c_str(), O_WRONLY | O_CLOEXEC);
    if (descriptor < 0)
        return errno == ENOENT ? dos_file_not_found : dos_result_from_errno(errno);
    file.descriptor = descriptor;
    file.target_path = target.path;
    file.in_place = true;
    return dos_ok;
}

}  // namespace

// ---- Opening and finishing ---------------------------------------------------------

int open_replacement(TextFile& file, const std::string& linux_path)
{
    Target target;
    int result = find_target(linux_path, target);
    if (result == dos_ok)
        result = check_target(target);
    if (result != dos_ok)
        return result;
    result = check_directory(target);
    if (result == dos_access_denied && target.exists)
        return open_in_place(file, target);
    if (result != dos_ok)
        return result;
    for (int attempt = 0; attempt < temporary_name_attempts; ++attempt) {
        std::string temporary = temporary_name_for(target.path, attempt);
        int descriptor = open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (descriptor >= 0) {
            copy_ownership(descriptor, target);
            file.descriptor = descriptor;
            file.target_path = target.path;
            file.temporary_path = temporary;
            return dos_ok;
        }
        if (errno != EEXIST) {
            if (target.exists && folder_refuses_files(errno))
                return open_in_place(file, target);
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
    if (file_system_calls().rename(file.temporary_path.c_str(), file.target_path.c_str()) != 0) {
        result = dos_write_result_from_errno(errno);
        discard_replacement(file);
        return result;
    }
    sync_directory(directory_of(file.target_path));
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
    if (!file.temporary_path.empty())
        unlink(file.temporary_path.c_str());
    file.temporary_path.clear();
}
