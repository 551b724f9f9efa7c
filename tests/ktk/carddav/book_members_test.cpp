// Which hrefs of a server's answer are cards of the address book: the
// forms a server may write one card's href in, and the hrefs that lead
// anywhere else (another origin, beside or above the book, a folder in it).
#include <gtest/gtest.h>

#include <string>

#include "ktk/carddav/book_members.h"

namespace {

// The slash at the end matters: a relative reference such as "a%20b.vcf" takes the place of
// whatever follows the last slash, so without it the card would resolve to /anna/a%20b.vcf, beside
// the book.
const std::string book = "https://dav.example.sk/anna/kontakty%201/";

// The name becomes the last part of the test's name, so it must be unique among the cases and hold
// only letters, digits and underscores.
struct HrefCase {
    const char* name;
    const char* href;
    HrefPlace place;
    // Compared in every case, so a case that is no member gives "" and not a null pointer. The
    // escapes stay as the server wrote them: "%62" is kept here, though the key has a plain "b"
    // for it.
    const char* path;  // of a member, as it is sent; empty otherwise
};

class BookHrefs : public testing::TestWithParam<HrefCase> { };

// Each href is resolved against the book, then its place, path and url are checked. The key is
// checked for members alone.
TEST_P(BookHrefs, ArePlacedAsTheServerMeantThem)
{
    const HrefCase& c = GetParam();
    BookHref found = place_of_href(book, c.href);
    EXPECT_EQ(found.place, c.place) << c.href << " -> " << found.url;
    EXPECT_EQ(found.path, c.path);
    // One key is expected of every member, so each member case must be a form of the same card, "a
    // b.vcf". A case for a different card needs its own expected key.
    if (found.place == HrefPlace::member) {
        // Every form of the card has one key, and its path gives it again.
        EXPECT_EQ(found.key, "/anna/kontakty 1/a b.vcf");
        EXPECT_EQ(place_of_href(book, found.path).key, found.key);
    }
    // Checked for every place, not just members: user information must not survive in the url, and
    // the mailto case must not bring its address there either.
    EXPECT_EQ(found.url.find('@'), std::string::npos) << found.url;
}

// The cases go from forms of the one card, through forms of the book itself, to hrefs that lead
// elsewhere. Port 443 is the default of https, so "full_url" stays in the book's origin while 8443
// leaves it. An escaped "%2e%2e" counts as "..", and "%2F" does not pass as part of a card's name.
INSTANTIATE_TEST_SUITE_P(
    Forms, BookHrefs,
    testing::Values(
        HrefCase{"absolute_path", "/anna/kontakty%201/a%20b.vcf", HrefPlace::member, "/anna/kontakty%201/a%20b.vcf"},
        HrefCase{"relative", "a%20b.vcf", HrefPlace::member, "/anna/kontakty%201/a%20b.vcf"},
        HrefCase{"escapes_in_other_case", "/anna/kontakty%201/a%20%62.vcf", HrefPlace::member,
                 "/anna/kontakty%201/a%20%62.vcf"},
        HrefCase{"full_url", "https://DAV.example.sk:443/anna/kontakty%201/a%20b.vcf", HrefPlace::member,
                 "/anna/kontakty%201/a%20b.vcf"},
        HrefCase{"dot_segments", "/anna/./x/../kontakty%201/a%20b.vcf", HrefPlace::member,
                 "/anna/kontakty%201/a%20b.vcf"},
        HrefCase{"user_information_dropped", "https://eve:x@dav.example.sk/anna/kontakty%201/a%20b.vcf",
                 HrefPlace::member, "/anna/kontakty%201/a%20b.vcf"},
        HrefCase{"the_book", "/anna/kontakty%201/", HrefPlace::book, ""},
        HrefCase{"the_book_without_its_slash", "/anna/kontakty%201", HrefPlace::book, ""},
        HrefCase{"the_book_as_empty_reference", "", HrefPlace::book, ""},
        HrefCase{"above_the_book", "/anna/kontakty%201/../evil/a.vcf", HrefPlace::outside, ""},
        HrefCase{"escaped_dots", "/anna/kontakty%201/%2e%2e/a.vcf", HrefPlace::outside, ""},
        HrefCase{"escaped_dots_as_a_name", "/anna/kontakty%201/%2E%2E", HrefPlace::outside, ""},
        HrefCase{"escaped_slash", "/anna/kontakty%201/a%2Fb.vcf", HrefPlace::outside, ""},
        HrefCase{"escaped_control", "/anna/kontakty%201/a%0Ab.vcf", HrefPlace::outside, ""},
        HrefCase{"a_folder_inside", "/anna/kontakty%201/sub/a.vcf", HrefPlace::outside, ""},
        HrefCase{"beside_the_book", "/anna/kontakty%202/a.vcf", HrefPlace::outside, ""},
        HrefCase{"another_port", "https://dav.example.sk:8443/anna/kontakty%201/a.vcf", HrefPlace::outside, ""},
        HrefCase{"plain_http", "http://dav.example.sk/anna/kontakty%201/a.vcf", HrefPlace::outside, ""},
        HrefCase{"another_host", "//evil.example.sk/anna/kontakty%201/a.vcf", HrefPlace::outside, ""},
        HrefCase{"a_query", "/anna/kontakty%201/a.vcf?delete=all", HrefPlace::outside, ""},
        HrefCase{"a_fragment", "a.vcf#x", HrefPlace::outside, ""},
        HrefCase{"another_scheme", "mailto:anna@example.sk", HrefPlace::outside, ""},
        HrefCase{"broken_escape", "/anna/kontakty%201/a%zz.vcf", HrefPlace::outside, ""}),
    [](const testing::TestParamInfo<HrefCase>& each) { return std::string(each.param.name); });

}  // namespace
