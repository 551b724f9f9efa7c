// Where the password for a server comes from: a file the user names, the
// environment (KTK_PASSWORD), or else ~/.netrc, which the HTTP library reads
// itself. Never the command line, and ktk writes it into no file.
#pragma once

#include <string>

// The password of `password_file` (its first line) when one is named, else
// of KTK_PASSWORD; empty when neither gives one (then ~/.netrc is asked,
// with a warning when others may read it). False, with `why`, for a file
// that cannot be read, holds no password, or that others may read (group
// or others have any permission on it, as ssh refuses a key).
bool find_password(const std::string& password_file, std::string& password, std::string& why);
