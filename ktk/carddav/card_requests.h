// What ktk asks of one address book: the ETags of its cards (a listing, or
// the changes since a sync token), the cards themselves in batches, and
// writes that succeed only on the card version they were meant for.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "ktk/carddav/dav_client.h"

// The most cards one addressbook-multiget asks for.
constexpr std::size_t multiget_batch = 100;

// The most hrefs one listing may name: the 65,535 records a database holds,
// and room for group cards and cards no record can hold. A listing that
// names more is not read further.
constexpr std::size_t most_listed_hrefs = 70000;

// The most bytes of a listing's answer: some 200 bytes a card, for a book
// of most_listed_hrefs, and room for servers that write more.
constexpr std::uint64_t longest_listing = 64u << 20;

// The most bytes of a multiget's answer: each card of a batch at its bound.
constexpr std::uint64_t longest_multiget = multiget_batch * longest_property_text + longest_listing;

struct CardVersion {
    std::string href;  // the card's path in the book (see book_members.h)
    std::string etag;  // with its quotes, as the server gives it
};

// Takes an href of a listing that is no card of the book (as shown_href shows it).
using OutsideTaker = std::function<void(const std::string& shown)>;

struct FetchedCard {
    std::string href;
    std::string etag;
    std::string text;        // the vCard
    bool missing = false;    // the server has no card there (any more)
    bool too_large = false;  // larger than ktk takes
};

// The path of `href` taken against the book's URL, with its escapes decoded:
// two forms of the same href give the same key (see book_members.h).
std::string card_key(const std::string& book_url, const std::string& href);

// The href of a new card named `name` ("UID.vcf") right inside the book:
// the book's path and the name.
std::string card_href_in_book(const std::string& book_url, const std::string& name);

// Every card of the book with its ETag (PROPFIND of depth 1); each href that
// is no card of the book goes to `outside`, when given.
int list_cards(DavClient& client, const std::string& book_url, const std::function<void(const CardVersion&)>& take,
               const OutsideTaker& outside = nullptr);

// What changed since `token` (sync-collection): each card added or changed
// with its ETag, each removed href; `new_token` for the next time. With an
// empty token every card comes as added and removals are ignored (some
// servers list cards removed long ago). dav_status when the server will not
// answer for this token (expired, or no sync-collection at all).
int read_changes(DavClient& client, const std::string& book_url, const std::string& token,
                 const std::function<void(const CardVersion&)>& changed,
                 const std::function<void(const std::string& href)>& removed, std::string& new_token,
                 const OutsideTaker& outside = nullptr);

// The cards at `hrefs` (at most multiget_batch), each handed to `take`;
// those the server does not return come as missing.
int fetch_cards(DavClient& client, const std::string& book_url, const std::vector<std::string>& hrefs,
                const std::function<void(const FetchedCard&)>& take);

enum class WriteOutcome { done, precondition_failed };

// Writes the card at `href` (dav_outside, sending nothing, for an href that
// is no card of the book; so for delete_card and fetch_etag): with `etag` empty only where no card is yet
// (If-None-Match: *), else only over that version (If-Match). `new_etag`
// gets the card's ETag afterwards, asked for with a PROPFIND when the answer
// gives none.
int put_card(DavClient& client, const std::string& book_url, const std::string& href, const std::string& card,
             const std::string& etag, WriteOutcome& outcome, std::string& new_etag);

// Deletes the card at `href` only in the version `etag` (If-Match); a card
// that is gone already counts as deleted.
int delete_card(DavClient& client, const std::string& book_url, const std::string& href, const std::string& etag,
                WriteOutcome& outcome);

// The card's ETag now (PROPFIND of depth 0); empty when there is no card.
int fetch_etag(DavClient& client, const std::string& book_url, const std::string& href, std::string& etag);
