// URLs taken apart and put together by libcurl's URL parser, so that every
// form a server may answer with (a path, a full URL, dot segments) means
// what it means to libcurl when it sends the request.
#pragma once

#include <string>
#include <string_view>

struct UrlParts {
    std::string scheme;  // lower case: "http" or "https"
    std::string host;    // lower case
    std::string port;    // as given, or the scheme's own ("80", "443")
    std::string path;    // percent-encoded as given, "/" at least
};

// False for a text that is no absolute http or https URL.
bool split_url(std::string_view url, UrlParts& parts);

// `reference` (an absolute URL, an absolute path or a relative one) taken
// against `base`, with its dot segments removed. False when it cannot be.
bool resolve_url(std::string_view base, std::string_view reference, std::string& resolved);

// The path with its percent escapes decoded, for comparing two forms of a
// path; false when it holds an escape that is no byte.
bool decoded_path(std::string_view path, std::string& decoded);

// A path segment with every byte outside the unreserved ones (letters,
// digits, "-", ".", "_", "~") percent-encoded.
std::string encoded_segment(std::string_view segment);
