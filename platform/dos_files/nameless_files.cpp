// ---- Files without a name -------------------------------------------------------------------
#include "platform/dos_files/nameless_files.h"

#include <cerrno>
#include <random>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/dos_files/dos_files_internal.h"
#include "platform/dos_files/held_descriptor.h"

namespace {

// Opens a read-write scratch file that no directory entry points at and hands it out as a stdio
// stream. When a path is given its folder is opened first; then O_TMPFILE is tried there, and
// where that is unsupported a random name is created and unlinked at once. What these opens need
// is the folder, so ENOENT is mapped to path not found.
int result_of_errno(int error_number)
{
    switch (error_number) {
    case ENOENT:
    case ENOTDIR:
        return dos_path_not_found;
    case EACCES:
    case EPERM:
    case EROFS:
        return dos_access_denied;
    case EMFILE:
    case ENFILE:
        return dos_too_many_open_files;
    default:
        return dos_write_result_from_errno(error_number);
    }
}

// Where the file system has no O_TMPFILE: a name of its own, made and removed at once.
int named_then_removed(int folder)
{
    std::random_device device;
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string name = ".nameless-" + std::to_string(getpid()) + "-" + std::to_string(device());
        int descriptor = openat(folder, name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (descriptor >= 0) {
            // The open descriptor keeps the file alive after its name is gone, so its data stays
            // usable until the last descriptor closes.
            unlinkat(folder, name.c_str(), 0);
            return descriptor;
        }
        // Only a name already taken is worth another draw; any other error would come back each
        // time.
        if (errno != EEXIST)
            return -1;
    }
    errno = EEXIST;
    return -1;
}

}  // namespace

int open_nameless_file(const std::string& folder_path, const FileFolder& folder, std::FILE*& file)
{
    file = nullptr;
    HeldDescriptor opened(folder_path.empty() ? -1 : open(folder_path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!folder_path.empty() && opened.get() < 0)
        return result_of_errno(errno);
    int where = folder_path.empty() ? at_folder(folder.descriptor) : opened.get();
    int descriptor = openat(where, ".", O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (descriptor < 0 && (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL))
        descriptor = named_then_removed(where);
    if (descriptor < 0)
        return result_of_errno(errno);
    file = fdopen(descriptor, "w+b");
    // A failed fdopen leaves the descriptor with this function, which must close it; errno is
    // copied first because close may change it.
    if (file == nullptr) {
        int error_number = errno;
        close(descriptor);
        return result_of_errno(error_number);
    }
    return dos_ok;
}
