// ---- URLs through libcurl's URL parser -------------------------------------------------
#include "platform/http/urls.h"

#include <cctype>

#include <curl/curl.h>

namespace {

std::string part_of(CURLU* url, CURLUPart part, unsigned flags)
{
    char* text = nullptr;
    if (curl_url_get(url, part, &text, flags) != CURLUE_OK || text == nullptr)
        return {};
    std::string out = text;
    curl_free(text);
    return out;
}

bool has_part(CURLU* url, CURLUPart part)
{
    char* text = nullptr;
    bool has = curl_url_get(url, part, &text, 0) == CURLUE_OK && text != nullptr;
    curl_free(text);
    return has;
}

std::string lower(std::string text)
{
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

}  // namespace

bool split_url(std::string_view url, UrlParts& parts)
{
    parts = UrlParts{};
    CURLU* handle = curl_url();
    if (handle == nullptr)
        return false;
    bool taken = curl_url_set(handle, CURLUPART_URL, std::string(url).c_str(), 0) == CURLUE_OK;
    if (taken) {
        parts.scheme = lower(part_of(handle, CURLUPART_SCHEME, 0));
        parts.host = lower(part_of(handle, CURLUPART_HOST, 0));
        parts.port = part_of(handle, CURLUPART_PORT, CURLU_DEFAULT_PORT);
        parts.path = part_of(handle, CURLUPART_PATH, 0);
        if (parts.path.empty())
            parts.path = "/";
        parts.user = part_of(handle, CURLUPART_USER, CURLU_URLDECODE);
        parts.has_password = has_part(handle, CURLUPART_PASSWORD);
        parts.has_query = has_part(handle, CURLUPART_QUERY) || has_part(handle, CURLUPART_FRAGMENT);
    }
    curl_url_cleanup(handle);
    return taken && (parts.scheme == "http" || parts.scheme == "https") && !parts.host.empty();
}

std::string origin_of(std::string_view url)
{
    UrlParts parts;
    if (!split_url(url, parts))
        return {};
    return parts.scheme + "://" + parts.host + ":" + parts.port;
}

bool url_without_user(std::string_view url, std::string& bare)
{
    bare.clear();
    CURLU* handle = curl_url();
    if (handle == nullptr)
        return false;
    bool taken = curl_url_set(handle, CURLUPART_URL, std::string(url).c_str(), 0) == CURLUE_OK &&
                 curl_url_set(handle, CURLUPART_USER, nullptr, 0) == CURLUE_OK &&
                 curl_url_set(handle, CURLUPART_PASSWORD, nullptr, 0) == CURLUE_OK;
    if (taken)
        bare = part_of(handle, CURLUPART_URL, 0);
    curl_url_cleanup(handle);
    UrlParts parts;
    return taken && split_url(bare, parts);
}

bool resolve_url(std::string_view base, std::string_view reference, std::string& resolved)
{
    resolved.clear();
    CURLU* handle = curl_url();
    if (handle == nullptr)
        return false;
    bool taken = curl_url_set(handle, CURLUPART_URL, std::string(base).c_str(), 0) == CURLUE_OK &&
                 curl_url_set(handle, CURLUPART_URL, std::string(reference).c_str(), 0) == CURLUE_OK &&
                 curl_url_set(handle, CURLUPART_USER, nullptr, 0) == CURLUE_OK &&
                 curl_url_set(handle, CURLUPART_PASSWORD, nullptr, 0) == CURLUE_OK;
    if (taken)
        resolved = part_of(handle, CURLUPART_URL, 0);
    curl_url_cleanup(handle);
    return taken && !resolved.empty();
}

bool decoded_path(std::string_view path, std::string& decoded)
{
    decoded.clear();
    for (std::size_t i = 0; i < path.size(); ++i)
        if (path[i] == '%' && (i + 2 >= path.size() || !std::isxdigit(static_cast<unsigned char>(path[i + 1])) ||
                               !std::isxdigit(static_cast<unsigned char>(path[i + 2]))))
            return false;
    int length = 0;
    char* text = curl_easy_unescape(nullptr, path.data(), static_cast<int>(path.size()), &length);
    if (text == nullptr)
        return false;
    decoded.assign(text, static_cast<std::size_t>(length));
    curl_free(text);
    return true;
}

std::string encoded_segment(std::string_view segment)
{
    char* text = curl_easy_escape(nullptr, segment.data(), static_cast<int>(segment.size()));
    if (text == nullptr)
        return {};
    std::string out = text;
    curl_free(text);
    return out;
}
