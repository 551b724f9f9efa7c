// ---- The password for a server ----------------------------------------------------------
#include "ktk/carddav/password_source.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>

bool find_password(const std::string& password_file, std::string& password, std::string& why)
{
    password.clear();
    if (!password_file.empty()) {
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
    return true;
}
