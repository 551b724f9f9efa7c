// ---- What a name stands for ---------------------------------------------------------------
#include "platform/dos_files/file_facts.h"

#include <cerrno>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>

#include "platform/dos_files/dos_files_internal.h"

// Turns a DOS name into a path and reports the type and identity of what it leads to, links
// followed; same_file then compares two such results. The facts are reset first, so a failure
// leaves kind other and zeros.
int read_file_facts(std::string_view name, FileFacts& facts, const FileFolder& folder)
{
    facts = FileFacts{};
    int result = dos_ok;
    std::string path = linux_path_from_dos(name.substr(0, dos_name_length), dos_name_length, result);
    if (result != dos_ok)
        return result;
    struct stat status { };
    if (fstatat(at_folder(folder.descriptor), path.c_str(), &status, 0) != 0)
        return errno == ENOENT ? missing_entry_result(path, folder.descriptor) : dos_result_from_errno(errno);
    facts.kind = S_ISREG(status.st_mode)   ? FileKind::regular
                 : S_ISDIR(status.st_mode) ? FileKind::folder
                                           : FileKind::other;
    facts.device = static_cast<std::uint64_t>(status.st_dev);
    facts.inode = static_cast<std::uint64_t>(status.st_ino);
    return dos_ok;
}

// Both must come from successful reads: two failed ones hold zeros and compare equal. Inode
// numbers are unique only within one device, hence both tests.
bool same_file(const FileFacts& first, const FileFacts& second)
{
    return first.device == second.device && first.inode == second.inode;
}
