// ---- Exclusive advisory locks on files ---------------------------------------------
#include "platform/dos_files/file_lock.h"

#include <cerrno>
#include <ctime>
#include <string>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/dos_files/dos_files.h"
#include "platform/dos_files/dos_files_internal.h"

namespace {

// How long one pause between attempts lasts.
constexpr long retry_milliseconds = 20;

// Whole milliseconds passed: the nanoseconds are summed before dividing, as a
// negative nanosecond difference divided alone rounds up, not down.
long milliseconds_since(const timespec& start)
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    long long nanoseconds = (now.tv_sec - start.tv_sec) * 1000000000LL + (now.tv_nsec - start.tv_nsec);
    return static_cast<long>(nanoseconds / 1000000);
}

void pause_briefly()
{
    timespec pause{0, retry_milliseconds * 1000000};
    while (nanosleep(&pause, &pause) != 0 && errno == EINTR) { }
}

int open_for_locking(int folder, const std::string& path, bool make, int& descriptor)
{
    descriptor = make ? openat(at_folder(folder), path.c_str(), O_RDONLY | O_CREAT | O_CLOEXEC, S_IRUSR | S_IWUSR)
                      : openat(at_folder(folder), path.c_str(), O_RDONLY | O_CLOEXEC);
    if (descriptor >= 0)
        return dos_ok;
    return errno == ENOENT ? missing_entry_result(path, folder) : dos_result_from_errno(errno);
}

// True when the name still stands for the file open on `descriptor`.
bool name_still_names(int folder, const std::string& path, int descriptor)
{
    struct stat named { };
    struct stat held { };
    if (fstatat(at_folder(folder), path.c_str(), &named, 0) != 0 || fstat(descriptor, &held) != 0)
        return false;
    return named.st_dev == held.st_dev && named.st_ino == held.st_ino;
}

int take_lock(FileLock& lock, std::string_view name, int max_wait_milliseconds, const FileFolder& folder, bool make)
{
    unlock_file(lock);
    int result = dos_ok;
    std::string path = linux_path_from_dos(name.substr(0, dos_name_length), dos_name_length, result);
    if (result != dos_ok)
        return result;
    timespec start{};
    clock_gettime(CLOCK_MONOTONIC, &start);
    int descriptor = -1;
    result = open_for_locking(folder.descriptor, path, make, descriptor);
    while (result == dos_ok) {
        if (flock(descriptor, LOCK_EX | LOCK_NB) == 0) {
            if (name_still_names(folder.descriptor, path, descriptor)) {
                lock.descriptor = descriptor;
                return dos_ok;
            }
            // Replaced while we waited: the lock to take is the new file's.
            close(descriptor);
            result = open_for_locking(folder.descriptor, path, make, descriptor);
            continue;
        }
        if (errno == ENOLCK || errno == EOPNOTSUPP || errno == EINVAL) {
            // A file system without locks: writing goes on as it did
            // before there were any, rather than not at all.
            lock.descriptor = descriptor;
            return dos_ok;
        }
        if (errno != EWOULDBLOCK && errno != EINTR) {
            result = dos_result_from_errno(errno);
            break;
        }
        if (milliseconds_since(start) >= max_wait_milliseconds) {
            result = dos_lock_violation;
            break;
        }
        pause_briefly();
    }
    if (descriptor >= 0)
        close(descriptor);
    return result;
}

}  // namespace

int lock_file(FileLock& lock, std::string_view name, int max_wait_milliseconds, const FileFolder& folder)
{
    return take_lock(lock, name, max_wait_milliseconds, folder, false);
}

int lock_lock_file(FileLock& lock, std::string_view name, int max_wait_milliseconds, const FileFolder& folder)
{
    return take_lock(lock, name, max_wait_milliseconds, folder, true);
}

FileLock::~FileLock()
{
    unlock_file(*this);
}

void unlock_file(FileLock& lock)
{
    if (lock.descriptor >= 0)
        close(lock.descriptor);  // closing the only descriptor releases the lock
    lock.descriptor = -1;
}
