// ---- DOS paths and result codes on Linux ---------------------------------------
#include <cerrno>
#include <string>
#include <string_view>

#include <fcntl.h>
#include <sys/stat.h>

#include "platform/dos_files/dos_files.h"
#include "platform/dos_files/dos_files_internal.h"

namespace {

// These three codes are given only by dos_result_from_errno, for EXDEV, EBADF and ENOMEM.
constexpr int dos_not_same_device = 17;
constexpr int dos_invalid_handle = 6;
constexpr int dos_not_enough_memory = 8;

// Compares plain ranges, so the locale has no say and bytes above 127 are never letters.
bool is_ascii_letter(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

}  // namespace

// ---- Path mapping ----------------------------------------------------------------

std::string linux_path_from_dos(std::string_view dos_path, std::size_t max_length, int& result)
{
    result = dos_ok;
    // The cut comes first, so a drive prefix counts towards the limit: with max_length 5,
    // "C:\AB\CD" is cut to "C:\AB" and gives "/AB".
    std::string_view path = dos_path.substr(0, max_length);
    bool drive_given = false;
    if (path.size() >= 2 && path[1] == ':' && is_ascii_letter(path[0])) {
        if (path[0] != 'C' && path[0] != 'c') {
            result = dos_invalid_drive;
            return {};
        }
        // Remembered because "C:" must become "." while a path that was empty from the start stays
        // empty. "C:NAME" becomes the relative "NAME".
        drive_given = true;
        path.remove_prefix(2);
    }
    // The drive alone names its current directory.
    if (path.empty() && drive_given)
        path = ".";
    std::string linux_path(path);
    // Only the separators change; the case of the letters is kept.
    for (char& c : linux_path) {
        if (c == '\\')
            c = '/';
    }
    return linux_path;
}

std::string directory_of(const std::string& linux_path)
{
    std::size_t slash = linux_path.find_last_of('/');
    if (slash == std::string::npos)
        return ".";
    // Without this, "/X" would give an empty path, which fstatat reports as missing, and
    // missing_entry_result would answer with the wrong code.
    if (slash == 0)
        return "/";
    return linux_path.substr(0, slash);
}

// ---- Result codes ----------------------------------------------------------------

int dos_result_from_errno(int error_number)
{
    switch (error_number) {
    case 0:
        return dos_ok;
    case ENOENT:
        // ENOENT alone can't tell a missing file from a missing directory; missing_entry_result
        // looks at the disk for that.
        return dos_file_not_found;
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP:
        return dos_path_not_found;
    case EMFILE:
    case ENFILE:
        return dos_too_many_open_files;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
    case EBUSY:
    case ETXTBSY:
    case ENOTEMPTY:
    case EMLINK:
        return dos_access_denied;
    case ENODEV:
    case ENXIO:
        return dos_invalid_drive;
    case EEXIST:
        return dos_file_exists;
    case ENOSPC:
    case EFBIG:
    case EDQUOT:
        return dos_disk_write_error;
    case EXDEV:
        return dos_not_same_device;
    case EBADF:
        return dos_invalid_handle;
    case ENOMEM:
        return dos_not_enough_memory;
    // Taken as a failed read here; code that writes goes through dos_write_result_from_errno
    // instead.
    case EIO:
        return dos_disk_read_error;
    default:
        return dos_access_denied;
    }
}

int dos_write_result_from_errno(int error_number)
{
    if (error_number == EIO)
        return dos_disk_write_error;
    return dos_result_from_errno(error_number);
}

int at_folder(int folder_descriptor)
{
    // Any negative value, such as the default -1 of missing_entry_result, selects the current
    // directory.
    return folder_descriptor < 0 ? AT_FDCWD : folder_descriptor;
}

int missing_entry_result(const std::string& linux_path, int folder)
{
    struct stat status { };
    std::string directory = directory_of(linux_path);
    // Symbolic links are followed, so a link to a directory counts as one. Any failure of the
    // call, not just a missing directory, gives the path result.
    if (fstatat(at_folder(folder), directory.c_str(), &status, 0) != 0 || !S_ISDIR(status.st_mode))
        return dos_path_not_found;
    return dos_file_not_found;
}

bool has_no_write_permission(unsigned mode)
{
    // One write bit of any class is enough for false: 0444 gives true, 0464 gives false.
    return (mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0;
}
