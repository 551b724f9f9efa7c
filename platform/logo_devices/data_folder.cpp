// ---- The data folder beside the installed program ----
#include "platform/logo_devices/data_folder.h"

#include <sys/stat.h>
#include <unistd.h>

#include <climits>

std::string installed_data_folder()
{
    char program[PATH_MAX];
    ssize_t length = readlink("/proc/self/exe", program, sizeof program);
    if (length <= 0 || static_cast<std::size_t>(length) >= sizeof program)
        return {};
    std::string folder(program, static_cast<std::size_t>(length));
    std::size_t slash = folder.rfind('/');
    if (slash == std::string::npos)
        return {};
    folder.resize(slash + 1);
    folder += LOGO_DATA_FROM_BIN_FOLDER;
    struct stat info { };
    if (stat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode))
        return {};
    return folder;
}
