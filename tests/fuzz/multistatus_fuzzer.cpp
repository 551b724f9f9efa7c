// Fuzz target: the multistatus reader of ktk sync on any bytes.
//
// Input: one byte, then the bytes of a server's answer. The byte (plus one)
// is the size of the pieces the answer is fed in the second time; the first
// time it is fed whole. Both readings must agree: the same responses in the
// same order, the same sync token, the same verdict, since what the network
// cuts where must not matter. Every response must keep to the reader's
// bounds (its items, one property's text). Every href is placed against an
// address book's URL as ktk sync places the hrefs of a listing: a card of
// the book lies on the book's origin right inside its path, and its path
// placed again is the same card.
#include <cstdint>
#include <string>
#include <vector>

#include "ktk/carddav/book_members.h"
#include "ktk/carddav/multistatus_reader.h"
#include "platform/http/urls.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

const std::string book_url = "https://dav.example.sk:8443/anna/k%C3%A1rty/";
const std::string book_path = "/anna/k%C3%A1rty/";
const std::string book_key = "/anna/k\xC3\xA1rty/";

// An href placed against the book: a member is on the book's origin, right
// inside its path, and its path leads to the same member again.
void check_placing(const std::string& href)
{
    BookHref found = place_of_href(book_url, href);
    if (found.place == HrefPlace::outside)
        return;
    check(found.key.compare(0, book_key.size(), book_key) == 0, "a card's key outside the book's");
    if (found.place == HrefPlace::book) {
        check(found.key == book_key, "the book under another key");
        return;
    }
    UrlParts parts;
    check(split_url(found.url, parts) && origin_of(found.url) == origin_of(book_url), "a card on another origin");
    check(parts.user.empty() && !parts.has_password && !parts.has_query, "a card's URL with more than a path");
    check(found.path.compare(0, book_path.size(), book_path) == 0 &&
              found.path.find('/', book_path.size()) == std::string::npos,
          "a card's path not right inside the book's");
    check(found.key.find('/', book_key.size()) == std::string::npos && found.key.size() > book_key.size(),
          "a card's key not right inside the book's");
    BookHref again = place_of_href(book_url, found.path);
    check(again.place == HrefPlace::member && again.key == found.key && again.path == found.path,
          "a card's path placed again is another card");
}

// Everything a response holds, written out for comparing.
void describe(std::string& out, const DavResponse& response)
{
    check(response.hrefs.size() <= most_response_items, "too many hrefs kept");
    check(response.properties.size() <= most_response_items, "too many properties kept");
    out += "response " + std::to_string(response.status) + (response.too_large ? " large\n" : "\n");
    for (const std::string& href : response.hrefs) {
        check_placing(href);
        out += " href " + href + "\n";
    }
    for (const DavProperty& property : response.properties) {
        check(property.text.size() <= longest_property_text, "a property's text beyond its bound");
        check(property.hrefs.size() <= most_response_items, "too many hrefs in a property");
        check(property.children.size() <= most_response_items, "too many children in a property");
        out += " property " + property.space + " " + property.name + " " + std::to_string(property.status) + " [" +
               property.text + "]\n";
        for (const std::string& href : property.hrefs)
            out += "  href " + href + "\n";
        for (const std::string& child : property.children)
            out += "  child " + child + "\n";
    }
}

std::string read_answer(std::string_view answer, std::size_t piece)
{
    std::string out;
    MultistatusReader reader;
    check(start_multistatus(reader,
                            [&out](const DavResponse& response) {
                                describe(out, response);
                                return true;
                            }),
          "the reader did not start");
    bool fed = true;
    for (std::size_t at = 0; at < answer.size() && fed; at += piece)
        fed = feed_multistatus(reader, answer.substr(at, piece));
    bool whole = fed && finish_multistatus(reader);
    check(whole || !reader.error.empty(), "a failure without its reason");
    return out + "token " + reader.sync_token + (whole ? "\nwhole\n" : "\nbroken\n");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    InputReader input(data, size);
    std::size_t piece = input.take_byte() + 1u;
    std::string_view answer = input.rest;
    std::string whole = read_answer(answer, answer.size() + 1);
    std::string pieces = read_answer(answer, piece);
    check_equal(whole, pieces, "the answer read whole and read in pieces");
    return 0;
}
