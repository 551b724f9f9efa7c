// ---- Discovering the address books ---------------------------------------------------------
#include "ktk/carddav/carddav_discovery.h"

#include "ktk/carddav/dav_bodies.h"
#include "ktk/text/text_codes.h"
#include "platform/http/urls.h"

namespace {

// Walks from the URL a user gives to the address books behind it, then picks one by name, path or
// URL. discover_address_books asks the URL, the well-known place and the principal in turn through
// ask_about, which gathers what it learns into a Found, and goes on only while it knows neither a
// book nor a home. read_address_books then lists that home. Book URLs are stored with a closing
// slash, and find_address_book relies on this when it cuts out the last path segment.
struct Found {
    std::string principal;  // absolute URLs, empty when not given
    std::string home;
    bool is_book = false;
    std::string name;
};

std::string with_slash(std::string url)
{
    if (url.empty() || url.back() != '/')
        url.push_back('/');
    return url;
}

// The href of a property, taken against the URL that answered.
std::string first_href(const DavResponse& response, std::string_view space, std::string_view name,
                       const std::string& answered)
{
    const DavProperty* property = find_property(response, space, name);
    std::string resolved;
    // A server may list a property it lacks under another status, such as 404, so only 200 counts.
    // Each failure gives an empty string, which ask_about takes as not given.
    if (property == nullptr || property->status != 200 || property->hrefs.empty() ||
        !resolve_url(answered, property->hrefs.front(), resolved))
        return {};
    return resolved;
}

bool is_address_book(const DavResponse& response)
{
    const DavProperty* type = find_property(response, dav_space, "resourcetype");
    return type != nullptr && type->status == 200 && has_child(*type, carddav_space, "addressbook");
}

std::string display_name(const DavResponse& response)
{
    const DavProperty* name = find_property(response, dav_space, "displayname");
    return name != nullptr && name->status == 200 ? name->text : std::string();
}

// What a PROPFIND of depth 0 at `url` says about it. dav_status when the
// server has nothing to say there (404, 405, ...).
int ask_about(DavClient& client, const std::string& url, Found& found)
{
    // One request asks for all four properties, so a single answer tells whether the URL is a
    // book, names a home or leads to a principal.
    DavRequest request = dav_request("PROPFIND", url, "0",
                                     propfind_body({{dav_space, "current-user-principal"},
                                                    {carddav_space, "addressbook-home-set"},
                                                    {dav_space, "resourcetype"},
                                                    {dav_space, "displayname"}}));
    request.discovery = true;
    HttpAnswer answer;
    std::string answered, token;
    std::vector<DavResponse> responses;
    // Responses past the limit are dropped without ending the transfer. The rest are kept until
    // the request has succeeded, and only then resolved against `answered`.
    auto take = [&responses](const DavResponse& response) {
        if (responses.size() < most_response_items)
            responses.push_back(response);
        return true;
    };
    int result = send_multistatus_request(client, request, take, answer, answered, token);
    if (result != dav_ok)
        return result;
    for (const DavResponse& response : responses) {
        if (found.principal.empty())
            found.principal = first_href(response, dav_space, "current-user-principal", answered);
        if (found.home.empty())
            found.home = first_href(response, carddav_space, "addressbook-home-set", answered);
        if (is_address_book(response)) {
            found.is_book = true;
            found.name = display_name(response);
        }
    }
    return dav_ok;
}

bool says_anything(const Found& found)
{
    return !found.principal.empty() || !found.home.empty() || found.is_book;
}

}  // namespace

// Appends to `books` without clearing it. With depth 1 the server also reports the home itself and
// other collections, so is_address_book filters the responses.
int read_address_books(DavClient& client, const std::string& home, std::vector<AddressBook>& books)
{
    DavRequest request =
        dav_request("PROPFIND", home, "1", propfind_body({{dav_space, "resourcetype"}, {dav_space, "displayname"}}));
    request.discovery = true;
    HttpAnswer answer;
    std::string answered, token;
    auto take = [&](const DavResponse& response) {
        std::string url;
        if (is_address_book(response) && !response.hrefs.empty() &&
            resolve_url(answered.empty() ? home : answered, response.hrefs.front(), url))
            books.push_back({with_slash(url), display_name(response)});
        // The 10,000th book makes this false and stops the transfer; send_multistatus_request
        // gives dav_ok for a transfer stopped this way, so the list is simply cut there.
        return books.size() < 10000;
    };
    // The answer's hrefs are taken against the URL that answers; a redirect
    // changes it before the first response arrives.
    answered = home;
    int result = send_multistatus_request(client, request, take, answer, answered, token);
    if (result == dav_status)
        client.error = home + ": the address book home answered " + std::to_string(answer.status);
    return result;
}

int discover_address_books(DavClient& client, const std::string& url, std::vector<AddressBook>& books,
                           std::string* home)
{
    books.clear();
    if (home != nullptr)
        home->clear();
    UrlParts parts;
    if (!split_url(url, parts)) {
        client.error = "\"" + url + "\" is no http or https URL";
        return dav_refused_url;
    }
    Found found;
    int result = dav_status;
    // A URL with a path of its own is asked first; a bare host, and a URL
    // that says nothing, send us to the well-known place.
    if (parts.path != "/") {
        result = ask_about(client, url, found);
        // An unexpected status such as 404 only means that this is the wrong place to ask, so the
        // search goes on. A network failure or a refused login ends it.
        if (result != dav_ok && result != dav_status)
            return result;
    }
    if (!says_anything(found)) {
        std::string well_known;
        // The leading slash replaces the whole path: a URL with the path /dav/anna/ is asked at
        // /.well-known/carddav on the same host.
        resolve_url(url, "/.well-known/carddav", well_known);
        found = Found{};
        result = ask_about(client, well_known, found);
        if (result != dav_ok && result != dav_status)
            return result;
        if (!says_anything(found)) {
            client.error = url + ": no CardDAV service there (nor at /.well-known/carddav)";
            return dav_status;
        }
    }
    // The URL of an address book is that book.
    if (found.is_book) {
        books.push_back({with_slash(url), found.name});
        return dav_ok;
    }
    if (found.home.empty()) {
        // With no home and no book found, says_anything has made sure that there is a principal to
        // ask. Its answer goes into a second Found because the error text still needs
        // found.principal.
        Found principal;
        result = ask_about(client, found.principal, principal);
        if (result != dav_ok && result != dav_status)
            return result;
        found.home = principal.home;
        if (found.home.empty()) {
            client.error = found.principal + ": the principal names no address book home";
            return dav_status;
        }
    }
    if (home != nullptr)
        *home = with_slash(found.home);
    return read_address_books(client, with_slash(found.home), books);
}

long find_address_book(const std::vector<AddressBook>& books, const std::string& wanted)
{
    // An empty `wanted` matches nothing; without this test it would equal the name of a book that
    // has no displayname.
    for (std::size_t b = 0; b < books.size() && !wanted.empty(); ++b) {
        const AddressBook& book = books[b];
        UrlParts parts;
        split_url(book.url, parts);
        std::string path = parts.path;
        // The closing slash goes first: /dav/anna/work/ becomes /dav/anna/work, and what follows
        // the last slash is "work".
        std::string segment = path.substr(0, path.size() - 1);
        segment = segment.substr(segment.rfind('/') + 1);
        std::string decoded;
        decoded_path(segment, decoded);
        // Each form is tried on one book before the next book is looked at, so where two books
        // match, even by different forms, the earlier one is returned.
        if (wanted == book.name || wanted == segment || wanted == decoded || with_slash(wanted) == path ||
            with_slash(wanted) == book.url)
            return static_cast<long>(b);
    }
    return -1;
}

bool choose_address_book(const std::vector<AddressBook>& books, const std::string& wanted, AddressBook& chosen,
                         std::string& why)
{
    // With an empty `wanted` and several books, find_address_book gives -1, so the user gets the
    // listing below instead of an arbitrary book.
    long found = wanted.empty() && books.size() == 1 ? 0 : find_address_book(books, wanted);
    if (found >= 0) {
        chosen = books[static_cast<std::size_t>(found)];
        return true;
    }
    if (books.empty()) {
        why = "the server holds no address book for this user";
        return false;
    }
    why = "the server holds " + std::to_string(books.size()) +
          (books.size() == 1 ? " address book" : " address books") + " for this user:";
    for (const AddressBook& book : books) {
        UrlParts parts;
        split_url(book.url, parts);
        // What the server names a book may hold anything: shown so that it steers no terminal.
        why += "\n  ";
        append_visible_text(why, parts.path);
        if (!book.name.empty()) {
            why += " (";
            append_visible_text(why, book.name);
            why += ")";
        }
    }
    why += wanted.empty() ? "\nchoose one with --book" : "\nnone is \"" + wanted + "\"";
    return false;
}
