// Which hrefs of a server's answer are cards of the address book: an href
// is taken against the book's URL (a path, a relative reference, or an
// absolute URL, with dot segments and percent escapes as the server wrote
// them) and is a member only where it names one file right inside the
// book, on the book's own origin. Anything else (another host or port, a
// path beside or above the book, a folder inside it, a query) is no card of
// this book, and nothing is ever sent to it.
#pragma once

#include <string>

enum class HrefPlace {
    member,   // a card's place right inside the book
    book,     // the book itself
    outside,  // anywhere else, or no URL at all
};

struct BookHref {
    HrefPlace place = HrefPlace::outside;
    std::string url;   // absolute, without user information (empty when it cannot be resolved)
    std::string path;  // of a member: the book's path and its segment as the server escaped it, in ASCII
    std::string key;   // of a member or the book: its path with its escapes decoded, for comparing
};

// Where `href` leads from the book at `book_url` (absolute, ending with "/").
BookHref place_of_href(const std::string& book_url, const std::string& href);

// `href` as a message shows it: its URL where it has one, else the text as given.
std::string shown_href(const BookHref& place, const std::string& href);
