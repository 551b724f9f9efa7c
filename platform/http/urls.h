// URLs taken apart and put together by libcurl's URL parser, so that every
// form a server may answer with (a path, a full URL, dot segments) means
// what it means to libcurl when it sends the request.
#pragma once

#include <string>
#include <string_view>

struct UrlParts {
    std::string scheme;         // lower case: "http" or "https"
    std::string host;           // lower case
    std::string port;           // as given, or the scheme's own ("80", "443")
    std::string path;           // percent-encoded as given, "/" at least
    std::string user;           // the user information's name, decoded; empty without
    bool has_password = false;  // the user information holds a password
    bool has_query = false;     // a "?" part or a "#" part follows the path
};

// False for a text that is no absolute http or https URL.
bool split_url(std::string_view url, UrlParts& parts);

// "scheme://host:port" of an absolute URL (the port always written): two
// URLs are of the same origin when these are equal. Empty for a text that
// is no http or https URL.
std::string origin_of(std::string_view url);

// The URL without its user information ("anna:heslo@"); false for a text
// that is no http or https URL.
bool url_without_user(std::string_view url, std::string& bare);

// `reference` (an absolute URL, an absolute path or a relative one) taken
// against `base`, with its dot segments removed and without user
// information: a server's URL never brings credentials of its own. False
// when it cannot be.
bool resolve_url(std::string_view base, std::string_view reference, std::string& resolved);

// The path with its percent escapes decoded, for comparing two forms of a
// path; false when it holds an escape that is no byte.
bool decoded_path(std::string_view path, std::string& decoded);

// A path segment with every byte outside the unreserved ones (letters,
// digits, "-", ".", "_", "~") percent-encoded.
std::string encoded_segment(std::string_view segment);
