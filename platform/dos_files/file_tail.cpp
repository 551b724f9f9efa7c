// ---- Reading the last bytes of a file -------------------------------------------------
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/dos_files/dos_files.h"
#include "platform/dos_files/dos_files_internal.h"
#include "platform/dos_files/held_descriptor.h"

int read_file_tail(std::string_view name, std::size_t max_bytes, std::string& tail, bool& whole_file,
                   const FileFolder& folder)
{
    tail.clear();
    whole_file = false;
    int result = 0;
    std::string path = linux_path_from_dos(name.substr(0, dos_name_length), dos_name_length, result);
    if (result != 0)
        return result;
    HeldDescriptor file(::openat(at_folder(folder.descriptor), path.c_str(), O_RDONLY | O_CLOEXEC));
    if (file.get() < 0)
        return dos_result_from_errno(errno);
    struct stat status { };
    if (::fstat(file.get(), &status) != 0 || !S_ISREG(status.st_mode))
        return dos_access_denied;
    auto size = static_cast<std::size_t>(status.st_size);
    std::size_t start = size > max_bytes ? size - max_bytes : 0;
    tail.resize(size - start);
    std::size_t filled = 0;
    while (filled < tail.size()) {
        ssize_t got =
            ::pread(file.get(), tail.data() + filled, tail.size() - filled, static_cast<off_t>(start + filled));
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        filled += static_cast<std::size_t>(got);
    }
    tail.resize(filled);
    whole_file = start == 0;
    return 0;
}
