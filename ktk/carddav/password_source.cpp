// ---- The password for a server ----------------------------------------------------------
#include "ktk/carddav/password_source.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "ktk/text/messages.h"

namespace {

// The permission bits of group and others on the file, as "0644" would
// show them with the owner's; empty when group and others have none (or the
// file cannot be asked).
std::string open_to_others(const std::string& path)
{
    namespace fs = std::filesystem;
    std::error_code failure;
    fs::perms perms = fs::status(path, failure).permissions();
    if (failure || (perms & (fs::perms::group_all | fs::perms::others_all)) == fs::perms::none)
        return {};
    char mode[8];
    std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(perms & fs::perms::all));
    return mode;
}

// A ~/.netrc that others may read is told about, as ssh tells of a key.
void warn_of_open_netrc()
{
    const char* home = std::getenv("HOME");
    if (home == nullptr || home[0] == '\0')
        return;
    std::string netrc = std::string(home) + "/.netrc";
    std::string mode = open_to_others(netrc);
    if (!mode.empty())
        report_warning(netrc, "others may read it (mode " + mode +
                                  "), and with it the passwords it holds; make it yours alone: chmod 600 " + netrc);
}

}  // namespace

bool find_password(const std::string& password_file, std::string& password, std::string& why)
{
    password.clear();
    if (!password_file.empty()) {
        // As ssh with a key: a password that others may read is no secret any more.
        std::string mode = open_to_others(password_file);
        if (!mode.empty()) {
            why = password_file + ": others may read it (mode " + mode +
                  "); ktk takes a password only from a file of yours alone: chmod 600 " + password_file;
            return false;
        }
        std::ifstream file(password_file, std::ios::binary);
        if (!file.is_open()) {
            why = password_file + ": cannot be read: " + std::strerror(errno);
            return false;
        }
        std::getline(file, password);
        if (!password.empty() && password.back() == '\r')
            password.pop_back();
        if (password.empty()) {
            why = password_file + ": holds no password on its first line";
            return false;
        }
        return true;
    }
    const char* from_environment = std::getenv("KTK_PASSWORD");
    if (from_environment != nullptr)
        password = from_environment;
    else
        warn_of_open_netrc();
    return true;
}
