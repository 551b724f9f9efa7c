// The server's URL as the user gives it and ktk keeps it: a user name in it
// is the user, a password in it is refused, so that it is never sent, stored
// or shown; and the password goes only to the origin of the URL given.
#pragma once

#include <string>

// The URL given without its user information: a user name in it is the
// user (as --user names one; the two must agree), a password in it is
// refused. False with `why`.
bool take_user_from_url(const std::string& given, std::string& url, std::string& user, std::string& why);

// A URL kept with user information (by an earlier version), made the URL
// without it: a password in it is dropped, never used, and its user name
// becomes `user` when that is empty. Any other URL stays as it is.
void drop_user_from_url(std::string& url, std::string& user);

// Whether two URLs have the same origin (scheme, host and port).
bool same_origin(const std::string& first, const std::string& second);
