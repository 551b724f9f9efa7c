// ---- Folders of many small files ------------------------------------------------------
#include "platform/dos_files/folder_entries.h"

#include <algorithm>
#include <cerrno>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/dos_files/dos_files_internal.h"

// Makes folders, lists their files and removes single ones, turning failed system calls into DOS
// codes. Listing and removal resolve names against the folder's descriptor, while make_folder
// takes a Linux path.
int make_folder(std::string_view path)
{
    std::string linux_path(path);
    if (mkdir(linux_path.c_str(), 0777) == 0)
        return dos_ok;
    // Kept because the stat below can overwrite errno.
    int error_number = errno;
    struct stat status { };
    if (error_number == EEXIST && stat(linux_path.c_str(), &status) == 0 && S_ISDIR(status.st_mode))
        return dos_ok;
    if (error_number == EEXIST)
        return dos_access_denied;
    return error_number == ENOENT ? dos_path_not_found : dos_result_from_errno(error_number);
}

int list_folder_files(const FileFolder& folder, std::string_view ending, std::vector<std::string>& names)
{
    names.clear();
    int descriptor = openat(at_folder(folder.descriptor), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (descriptor < 0)
        return dos_result_from_errno(errno);
    DIR* directory = fdopendir(descriptor);
    if (directory == nullptr) {
        // Until fdopendir succeeds the descriptor is still ours to close; afterwards closedir
        // closes it. The error is saved first because close may change errno.
        int error_number = errno;
        close(descriptor);
        return dos_result_from_errno(error_number);
    }
    while (dirent* entry = readdir(directory)) {
        std::string_view name = entry->d_name;
        // A name that consists of the ending alone is skipped too: ".vcf" does not match the
        // ending ".vcf".
        if (name.size() <= ending.size() || name.substr(name.size() - ending.size()) != ending)
            continue;
        struct stat status { };
        // Symbolic links are not followed, so a link to a plain file is left out.
        if (fstatat(dirfd(directory), entry->d_name, &status, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(status.st_mode))
            names.emplace_back(name);
    }
    closedir(directory);
    std::sort(names.begin(), names.end());
    return dos_ok;
}

int remove_folder_file(const FileFolder& folder, std::string_view name)
{
    std::string entry(name);
    if (unlinkat(at_folder(folder.descriptor), entry.c_str(), 0) == 0)
        return dos_ok;
    return errno == ENOENT ? dos_file_not_found : dos_result_from_errno(errno);
}
