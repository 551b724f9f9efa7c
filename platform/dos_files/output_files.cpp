// ---- Outputs: plain files replaced, devices, pipes and descriptors written through ----------
#include "platform/dos_files/output_files.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <string>

#include <fcntl.h>
#include <linux/magic.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include "platform/dos_files/dos_files_internal.h"

namespace {

// Links followed to what a name stands for; more is a loop.
constexpr int most_links_followed = 40;
constexpr std::size_t longest_descriptor_digits = 9;

enum class Leads {
    replaced,    // a plain file or a new name: written beside and renamed over
    straight,    // a device or a pipe, or a name in /proc: opened as it is
    descriptor,  // a descriptor of this process, named in /proc: written through a copy of it
    refused,
};

struct Output {
    Leads leads = Leads::replaced;
    std::string path;     // the name that stands for it, links followed
    int descriptor = -1;  // for Leads::descriptor
    int result = dos_ok;  // for Leads::refused
};

// True when the folder holding `path` lies in /proc, where names stand for
// descriptors and the kernel's own files (/dev/fd is /proc/self/fd), and
// nothing may ever be replaced.
bool lies_in_proc(int folder, const std::string& path)
{
    int directory = openat(at_folder(folder), directory_of(path).c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (directory < 0)
        return false;
    struct statfs facts { };
    bool in_proc = fstatfs(directory, &facts) == 0 && facts.f_type == PROC_SUPER_MAGIC;
    close(directory);
    return in_proc;
}

// The descriptor of this process that a name in /proc stands for ("N" in a
// folder of descriptors, leading to what descriptor N holds), or -1.
int descriptor_named(int folder, const std::string& path)
{
    std::size_t slash = path.find_last_of('/');
    std::string last = slash == std::string::npos ? path : path.substr(slash + 1);
    if (last.empty() || last.size() > longest_descriptor_digits ||
        last.find_first_not_of("0123456789") != std::string::npos)
        return -1;
    int number = std::atoi(last.c_str());
    struct stat named { };
    struct stat own { };
    if (fstatat(at_folder(folder), path.c_str(), &named, 0) != 0 || fstat(number, &own) != 0)
        return -1;
    return named.st_dev == own.st_dev && named.st_ino == own.st_ino ? number : -1;
}

Output refused(int result)
{
    Output output;
    output.leads = Leads::refused;
    output.result = result;
    return output;
}

// Follows the links from `linux_path` to what it stands for. A relative link
// is taken in the folder of the link.
Output find_output(int folder, const std::string& linux_path)
{
    std::string path = linux_path;
    for (int followed = 0; followed <= most_links_followed; ++followed) {
        Output output;
        output.path = path;
        if (lies_in_proc(folder, path)) {
            output.descriptor = descriptor_named(folder, path);
            output.leads = output.descriptor >= 0 ? Leads::descriptor : Leads::straight;
            return output;
        }
        struct stat status { };
        if (fstatat(at_folder(folder), path.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0)
            return errno == ENOENT ? output : refused(dos_result_from_errno(errno));  // a new name
        if (!S_ISLNK(status.st_mode)) {
            if (S_ISREG(status.st_mode))
                return output;
            if (S_ISDIR(status.st_mode) || S_ISBLK(status.st_mode))
                return refused(dos_access_denied);
            output.leads = Leads::straight;  // a character device, a pipe or a socket
            return output;
        }
        char link[PATH_MAX];
        ssize_t length = readlinkat(at_folder(folder), path.c_str(), link, sizeof link - 1);
        if (length < 0)
            return refused(dos_result_from_errno(errno));
        std::string named(link, static_cast<std::size_t>(length));
        std::size_t slash = path.find_last_of('/');
        if (!named.empty() && named.front() != '/' && slash != std::string::npos)
            named.insert(0, path, 0, slash + 1);
        path = named;
    }
    return refused(dos_path_not_found);
}

// A descriptor for writing straight to what `output` stands for, or -1 with
// the code in `result`.
int open_straight(int folder, const Output& output, int& result)
{
    int descriptor = -1;
    if (output.leads == Leads::descriptor) {
        int flags = fcntl(output.descriptor, F_GETFL);
        if (flags < 0 || (flags & O_ACCMODE) == O_RDONLY) {
            result = dos_access_denied;
            return -1;
        }
        descriptor = fcntl(output.descriptor, F_DUPFD_CLOEXEC, 0);
    } else {
        descriptor = openat(at_folder(folder), output.path.c_str(), O_WRONLY | O_TRUNC | O_NOCTTY | O_CLOEXEC);
    }
    if (descriptor < 0) {
        result = errno == ENOENT ? dos_file_not_found : dos_result_from_errno(errno);
        return -1;
    }
    struct stat status { };
    if (fstat(descriptor, &status) != 0 || S_ISDIR(status.st_mode) || S_ISBLK(status.st_mode)) {
        close(descriptor);
        result = dos_access_denied;
        return -1;
    }
    return descriptor;
}

}  // namespace

int create_output_file(TextFile& file)
{
    start_text_file_anew(file);
    int result = dos_ok;
    std::string path = linux_path_from_dos(file.name, dos_name_length, result);
    if (result != dos_ok)
        return fail_file(file, result);
    Output output = find_output(file.folder, path);
    if (output.leads == Leads::replaced)
        return create_text_file(file);
    if (output.leads == Leads::refused)
        return fail_file(file, output.result);
    int descriptor = open_straight(file.folder, output, result);
    if (descriptor < 0)
        return fail_file(file, result);
    file.descriptor = descriptor;
    file.mode = TextFileMode::writing;
    return dos_ok;
}

bool output_is_a_terminal(const TextFile& file)
{
    return file.mode == TextFileMode::writing && file.temporary_path.empty() && !file.in_place &&
           isatty(file.descriptor) == 1;
}
