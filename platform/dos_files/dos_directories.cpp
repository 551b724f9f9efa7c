// ---- DOS directories and renaming ------------------------------------------------
#include <cerrno>
#include <cstdio>
#include <string>
#include <string_view>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/dos_files/dos_files.h"
#include "platform/dos_files/dos_files_internal.h"

namespace {

// True when the kernel or the file system cannot rename without replacing.
bool no_replace_unsupported(int error_number)
{
    return error_number == EINVAL || error_number == ENOSYS || error_number == EOPNOTSUPP;
}

// True when no second link can be made to the entry (a directory, or a file
// system without hard links).
bool link_unsupported(int error_number)
{
    return error_number == EPERM || error_number == EOPNOTSUPP || error_number == ENOSYS;
}

int rename_result_from_errno(const std::string& from, int error_number)
{
    if (error_number == EEXIST || error_number == ENOTEMPTY)
        return dos_file_exists;
    if (error_number == ENOENT) {
        struct stat status { };
        if (lstat(from.c_str(), &status) != 0)
            return missing_entry_result(from);
        return dos_path_not_found;  // the directory of the new name is missing
    }
    return dos_result_from_errno(error_number);
}

// Without RENAME_NOREPLACE: a second link fails when the new name exists, so
// the old name can then go. Where links are impossible (directories, some
// file systems) an existence test before the rename is the best left.
int rename_by_linking(const std::string& from, const std::string& to)
{
    if (link(from.c_str(), to.c_str()) == 0) {
        unlink(from.c_str());
        return dos_ok;
    }
    if (!link_unsupported(errno))
        return rename_result_from_errno(from, errno);
    struct stat status { };
    if (lstat(to.c_str(), &status) == 0)
        return dos_file_exists;
    if (rename(from.c_str(), to.c_str()) != 0)
        return rename_result_from_errno(from, errno);
    return dos_ok;
}

}  // namespace

// ---- Directories -----------------------------------------------------------------

int make_directory(std::string_view path)
{
    int result = dos_ok;
    std::string linux_path = linux_path_from_dos(path, dos_directory_length, result);
    if (result != dos_ok)
        return result;
    if (linux_path.empty())
        return dos_path_not_found;
    if (mkdir(linux_path.c_str(), 0777) == 0)
        return dos_ok;
    if (errno == EEXIST)
        return dos_access_denied;
    if (errno == ENOENT)
        return dos_path_not_found;
    return dos_result_from_errno(errno);
}

int change_directory(std::string_view path)
{
    int result = dos_ok;
    std::string linux_path = linux_path_from_dos(path, dos_directory_length, result);
    if (result != dos_ok || linux_path.empty())
        return result;
    if (chdir(linux_path.c_str()) == 0)
        return dos_ok;
    if (errno == ENOENT)
        return dos_path_not_found;
    return dos_result_from_errno(errno);
}

// ---- Folders held open ---------------------------------------------------------------

int open_file_folder(FileFolder& folder, std::string_view path)
{
    close_file_folder(folder);
    std::string linux_path(path.empty() ? std::string_view(".") : path);
    // O_PATH: a folder that may be searched but not read still names its files.
    int descriptor = open(linux_path.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (descriptor < 0)
        return errno == ENOENT || errno == ENOTDIR ? dos_path_not_found : dos_result_from_errno(errno);
    folder.descriptor = descriptor;
    return dos_ok;
}

void close_file_folder(FileFolder& folder)
{
    if (folder.descriptor >= 0)
        close(folder.descriptor);
    folder.descriptor = -1;
}

// ---- Renaming --------------------------------------------------------------------

int rename_file_without_replacing(std::string_view from, std::string_view to)
{
    int result = dos_ok;
    std::string old_path = linux_path_from_dos(from, dos_name_length, result);
    if (result != dos_ok)
        return result;
    std::string new_path = linux_path_from_dos(to, dos_name_length, result);
    if (result != dos_ok)
        return result;
    if (old_path.empty())
        return dos_file_not_found;
    if (new_path.empty())
        return dos_path_not_found;
    // Only files are renamed here: a directory of that name is not a file
    // that could be kept.
    struct stat status { };
    if (::lstat(old_path.c_str(), &status) == 0 && S_ISDIR(status.st_mode))
        return dos_access_denied;
    if (renameat2(AT_FDCWD, old_path.c_str(), AT_FDCWD, new_path.c_str(), RENAME_NOREPLACE) == 0)
        return dos_ok;
    if (!no_replace_unsupported(errno))
        return rename_result_from_errno(old_path, errno);
    return rename_by_linking(old_path, new_path);
}
