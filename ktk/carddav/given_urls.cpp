// ---- The server's URL as the user gives it ----------------------------------------------------
#include "ktk/carddav/given_urls.h"

#include "platform/http/urls.h"

// Separates the user name from a server URL, so that the URL can be kept and compared without it.
// take_user_from_url handles fresh input and refuses what it cannot accept, while
// drop_user_from_url repairs a URL already kept and cannot fail.
bool take_user_from_url(const std::string& given, std::string& url, std::string& user, std::string& why)
{
    UrlParts parts;
    url = given;
    if (!split_url(given, parts)) {
        if (given.find('@') == std::string::npos)
            return true;  // refused with its reason when it is used
        why = "the URL given is no http or https URL (not shown here: it may hold a password); nothing was sent";
        return false;
    }
    if (parts.has_password) {
        why = "the URL holds a password; ktk takes the password from --password-file, KTK_PASSWORD or ~/.netrc "
              "only, and nothing was stored or sent";
        return false;
    }
    // Naming the same user in both places is accepted.
    if (!parts.user.empty() && !user.empty() && user != parts.user) {
        why = "the URL names the user \"" + parts.user + "\" and --user \"" + user + "\"; give one of them";
        return false;
    }
    if (!parts.user.empty())
        user = parts.user;
    url_without_user(given, url);
    return true;
}

void drop_user_from_url(std::string& url, std::string& user)
{
    UrlParts parts;
    if (!split_url(url, parts) || (parts.user.empty() && !parts.has_password))
        return;
    if (user.empty())
        user = parts.user;
    // `url` is both source and target here, so the source is copied first.
    std::string given = url;
    url_without_user(given, url);
}

bool same_origin(const std::string& first, const std::string& second)
{
    // Paths do not matter: two URLs that differ only after the host and port are equal here.
    return origin_of(first) == origin_of(second);
}
