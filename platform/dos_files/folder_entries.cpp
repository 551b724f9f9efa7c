// ---- Folders of many small files ------------------------------------------------------
#include "platform/dos_files/folder_entries.h"

#include <algorithm>
#include <cerrno>
#include <ctime>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/dos_files/dos_files_internal.h"

namespace {

// Makes the one folder `path` whose parent exists; one there already is fine.
int make_one_folder(const std::string& path)
{
    if (mkdir(path.c_str(), 0777) == 0)
        return dos_ok;
    int error_number = errno;
    struct stat status { };
    if (error_number == EEXIST && stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode))
        return dos_ok;
    if (error_number == EEXIST)
        return dos_access_denied;
    return error_number == ENOENT || error_number == ENOTDIR ? dos_path_not_found : dos_result_from_errno(error_number);
}

// The clock that the kernel takes file times from, in nanoseconds.
std::int64_t file_clock_now()
{
    timespec now{};
    clock_gettime(CLOCK_REALTIME_COARSE, &now);
    return static_cast<std::int64_t>(now.tv_sec) * 1000000000 + now.tv_nsec;
}

std::int64_t nanoseconds_of(const timespec& time)
{
    return static_cast<std::int64_t>(time.tv_sec) * 1000000000 + time.tv_nsec;
}

// The stamp of a file whose status was read after the file clock showed `before`.
FileStamp stamp_of(const struct stat& status, std::int64_t before)
{
    FileStamp stamp;
    stamp.size = static_cast<std::uint64_t>(status.st_size);
    stamp.inode = static_cast<std::uint64_t>(status.st_ino);
    stamp.modified = nanoseconds_of(status.st_mtim);
    stamp.changed = nanoseconds_of(status.st_ctim);
    stamp.settled = stamp.modified < before && stamp.changed < before;
    return stamp;
}

bool ends_with(std::string_view name, std::string_view ending)
{
    return name.size() > ending.size() && name.substr(name.size() - ending.size()) == ending;
}

}  // namespace

int make_folder(std::string_view path)
{
    std::string linux_path(path);
    // The folders above it first, from the top; "a//b" and "a/./b" name the
    // same folders as mkdir -p takes them.
    for (std::size_t slash = linux_path.find('/', 1); slash != std::string::npos;
         slash = linux_path.find('/', slash + 1)) {
        if (linux_path[slash - 1] == '/')
            continue;
        int result = make_one_folder(linux_path.substr(0, slash));
        if (result == dos_access_denied)
            return dos_path_not_found;  // a file where a folder above should be
        if (result != dos_ok)
            return result;
    }
    return make_one_folder(linux_path);
}

int list_folder_files(const FileFolder& folder, std::string_view ending, std::vector<std::string>& names)
{
    names.clear();
    int result = for_each_folder_file(folder, [&](std::string_view name) {
        if (ends_with(name, ending))
            names.emplace_back(name);
    });
    std::sort(names.begin(), names.end());
    return result;
}

int remove_folder_file(const FileFolder& folder, std::string_view name)
{
    std::string entry(name);
    if (unlinkat(at_folder(folder.descriptor), entry.c_str(), 0) == 0)
        return dos_ok;
    return errno == ENOENT ? dos_file_not_found : dos_result_from_errno(errno);
}

bool same_stamp(const FileStamp& first, const FileStamp& second)
{
    return first.size == second.size && first.inode == second.inode && first.modified == second.modified &&
           first.changed == second.changed;
}

int for_each_folder_file(const FileFolder& folder, const std::function<void(std::string_view name)>& take)
{
    int descriptor = openat(at_folder(folder.descriptor), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (descriptor < 0)
        return dos_result_from_errno(errno);
    DIR* directory = fdopendir(descriptor);
    if (directory == nullptr) {
        int error_number = errno;
        close(descriptor);
        return dos_result_from_errno(error_number);
    }
    while (dirent* entry = readdir(directory)) {
        struct stat status { };
        bool plain =
            entry->d_type == DT_REG ||
            (entry->d_type == DT_UNKNOWN &&
             fstatat(dirfd(directory), entry->d_name, &status, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(status.st_mode));
        if (plain)
            take(entry->d_name);
    }
    closedir(directory);
    return dos_ok;
}

int stamp_folder_file(const FileFolder& folder, std::string_view name, FileStamp& stamp)
{
    std::string entry(name);
    std::int64_t before = file_clock_now();
    struct stat status { };
    if (fstatat(at_folder(folder.descriptor), entry.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0)
        return errno == ENOENT ? dos_file_not_found : dos_result_from_errno(errno);
    if (!S_ISREG(status.st_mode))
        return dos_access_denied;
    stamp = stamp_of(status, before);
    return dos_ok;
}

void wait_for_file_clock()
{
    // A file changed before the call has times no later than the precise
    // clock now (the kernel gives a file just looked at a precise time), and
    // the coarse clock passes that at its next tick; later where the tick
    // is held up (a busy virtual machine), so it is awaited, a tick at a
    // time, for a second at most, whatever the clock does.
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    std::int64_t changed_by = nanoseconds_of(now);
    timespec tick{};
    clock_getres(CLOCK_REALTIME_COARSE, &tick);
    std::int64_t tick_length = std::max<std::int64_t>(nanoseconds_of(tick), 1000000);
    for (std::int64_t slept = 0; slept < 1000000000 && file_clock_now() <= changed_by; slept += tick_length)
        nanosleep(&tick, nullptr);
}
