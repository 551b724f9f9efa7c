// ---- Handing a run to a helper program ---------------------------------------------------
#include "platform/helper_programs/helper_programs.h"

#include <cerrno>
#include <cstring>
#include <string>

#include <unistd.h>

namespace {

// The folder of the running program's file, symbolic links resolved, so
// that a program reached through a link finds the helpers installed with it.
bool own_folder(std::string& folder, std::string& failure)
{
    std::string path(4096, '\0');
    ssize_t length = readlink("/proc/self/exe", path.data(), path.size());
    if (length <= 0 || static_cast<std::size_t>(length) >= path.size()) {
        failure = length < 0 ? std::strerror(errno) : "its path is too long";
        return false;
    }
    path.resize(static_cast<std::size_t>(length));
    folder = path.substr(0, path.rfind('/') + 1);
    return true;
}

}  // namespace

void become_helper_program(const char* name, char** argv, std::string& path, std::string& failure)
{
    path.clear();
    std::string folder;
    if (!own_folder(folder, failure))
        return;
    path = folder + HELPER_FOLDER + "/" + name;
    execv(path.c_str(), argv);
    failure = std::strerror(errno);
}
