// ---- The cards of an address book among a server's hrefs ---------------------------------------
#include "ktk/carddav/book_members.h"

#include <vector>

#include "ktk/text/messages.h"
#include "platform/http/urls.h"

namespace {

// The segments of a percent-encoded path, as written and decoded. False
// for a path whose escapes are no bytes.
bool split_path(const std::string& path, std::vector<std::string>& raw, std::vector<std::string>& decoded)
{
    raw.clear();
    decoded.clear();
    std::size_t start = 1;  // past the leading "/"
    while (start <= path.size()) {
        std::size_t slash = path.find('/', start);
        std::string segment = path.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
        std::string plain;
        if (!decoded_path(segment, plain))
            return false;
        raw.push_back(segment);
        decoded.push_back(plain);
        if (slash == std::string::npos)
            break;
        start = slash + 1;
    }
    return true;
}

// A decoded segment that can name a card: not empty, no "." or "..", no
// "/" or "\\" (an escaped separator the server may take as one), no byte
// that is a control character.
bool is_plain_segment(const std::string& segment)
{
    if (segment.empty() || segment == "." || segment == "..")
        return false;
    for (char c : segment) {
        auto byte = static_cast<unsigned char>(c);
        if (c == '/' || c == '\\' || byte < 0x20 || byte == 0x7F)
            return false;
    }
    return true;
}

// A segment as written, with the bytes that a URL must not hold raw (a
// blank, a control character, a byte of UTF-8) escaped: the path a request
// names is plain ASCII, however the server wrote it.
std::string escaped_segment(const std::string& segment)
{
    static const char digits[] = "0123456789ABCDEF";
    std::string out;
    for (char c : segment) {
        auto byte = static_cast<unsigned char>(c);
        if (byte > 0x20 && byte < 0x7F) {
            out.push_back(c);
        } else {
            out.push_back('%');
            out.push_back(digits[byte >> 4]);
            out.push_back(digits[byte & 15]);
        }
    }
    return out;
}

std::string joined(const std::vector<std::string>& segments, std::size_t count)
{
    std::string out;
    for (std::size_t i = 0; i < count; ++i)
        out += "/" + segments[i];
    return out;
}

}  // namespace

BookHref place_of_href(const std::string& book_url, const std::string& href)
{
    BookHref found;
    UrlParts book, parts;
    if (!split_url(book_url, book) || !resolve_url(book_url, href, found.url) || !split_url(found.url, parts))
        return found;
    std::vector<std::string> book_raw, book_plain, raw, plain;
    if (origin_of(found.url) != origin_of(book_url) || parts.has_query ||
        !split_path(book.path, book_raw, book_plain) || !split_path(parts.path, raw, plain))
        return found;
    // The book's path ends with "/": its last segment is empty.
    std::size_t depth = book_plain.size() - 1;
    if (raw.size() < depth || raw.size() > depth + 1)
        return found;
    for (std::size_t i = 0; i < depth; ++i)
        if (plain[i] != book_plain[i])
            return found;
    // The book itself: its path, with its "/" or without.
    if (raw.size() == depth || plain[depth].empty()) {
        found.place = HrefPlace::book;
        found.key = joined(book_plain, depth) + "/";
    } else if (is_plain_segment(plain[depth])) {
        found.place = HrefPlace::member;
        found.path = book.path + escaped_segment(raw[depth]);
        found.key = joined(book_plain, depth) + "/" + plain[depth];
    }
    return found;
}

std::string shown_href(const BookHref& place, const std::string& href)
{
    return place.url.empty() ? quoted_input(href) : place.url;
}
