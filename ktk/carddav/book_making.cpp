// ---- Making an address book ----------------------------------------------------------------
#include "ktk/carddav/book_making.h"

#include "ktk/carddav/dav_bodies.h"
#include "ktk/text/text_codes.h"
#include "platform/http/urls.h"

namespace {

// Why the server did not make the book, by the status it answered.
std::string refusal_text(int status)
{
    switch (status) {
    case 403:
        return "the server does not let this user make an address book there (403)";
    case 405:
        return "something is at that place on the server already (405)";
    case 409:
        return "the folder it would go in is not there (409)";
    case 415:
        return "the server does not take the extended MKCOL that makes an address book (415); make the book on "
               "the server (its web page, say) and give its name with --book";
    case 507:
        return "the server has no room for it (507)";
    default:
        return "the server did not make it: it answered " + std::to_string(status);
    }
}

// The path of a URL with its escapes decoded, for comparing two forms of it.
std::string plain_path(const std::string& url)
{
    UrlParts parts;
    std::string decoded;
    // A URL that does not split and a path whose escapes do not decode both give an empty string.
    if (!split_url(url, parts) || !decoded_path(parts.path, decoded))
        return {};
    return decoded;
}

}  // namespace

std::string new_book_name_problem(const std::string& name)
{
    if (name.empty())
        return "a new address book needs a name";
    // In a URL these two are dot segments: resolving the path would turn them into the home itself
    // or the folder above it.
    if (name == "." || name == "..")
        return "\".\" and \"..\" name no new address book";
    if (name.find('/') != std::string::npos)
        return "a new address book's name is one folder, without \"/\"";
    std::size_t at = 0;
    // Nothing else here moves `at`, so the loop relies on next_utf8 to step past each character it
    // reads.
    while (at < name.size()) {
        char32_t character = 0;
        if (!next_utf8(name, at, character))
            return "the name is no UTF-8";
        if (is_control_character(character))
            return "the name holds the control character " + describe_character(character);
    }
    return {};
}

std::string new_book_url(const std::string& home, const std::string& name)
{
    // Nothing is put between the two, so `home` must end with "/": "/dav/home/" and "Friends" give
    // "/dav/home/Friends/". The closing "/" is the form place_of_href needs of a book's URL.
    return home + encoded_segment(name) + "/";
}

int make_address_book(DavClient& client, const std::string& home, const std::string& name, AddressBook& made)
{
    std::string url = new_book_url(home, name);
    DavRequest request = dav_request("MKCOL", url, "", mkcol_book_body(name));
    HttpAnswer answer;
    std::string answered;
    int result = send_dav_request(client, request, answer, answered);
    if (result != dav_ok)
        return result;
    // Only 201 counts as made. Another success status, such as 200, would end here too, with the
    // default text of refusal_text.
    if (answer.status != 201) {
        client.error = url + ": " + refusal_text(answer.status);
        return dav_status;
    }
    // The book as the home lists it now: an address book indeed, under the
    // URL the server gives it.
    std::vector<AddressBook> books;
    result = read_address_books(client, home, books);
    if (result != dav_ok)
        return result;
    // Both sides are compared decoded, since the server may escape the name in its own way:
    // "%7Efriends" and "~friends" are the same book.
    std::string wanted = plain_path(url);
    for (const AddressBook& book : books)
        if (plain_path(book.url) == wanted) {
            // The caller gets the entry from the listing, so `made.url` is the server's form of
            // the URL and not the one built above.
            made = book;
            return dav_ok;
        }
    client.error = url + ": the server answered 201 to the MKCOL, but its address book home lists no address "
                         "book there";
    return dav_status;
}
