// ---- Listing, fetching and writing the cards of one address book -----------------------------
#include "ktk/carddav/card_requests.h"

#include <unordered_set>

#include "ktk/carddav/book_members.h"
#include "ktk/carddav/dav_bodies.h"
#include "platform/http/urls.h"

namespace {

std::string status_text(const std::string& url, const HttpAnswer& answer)
{
    return url + ": the server answered " + std::to_string(answer.status);
}

// The URL of a card of the book; false, with the client's error, for an
// href that is none: nothing is sent there.
bool member_url(DavClient& client, const std::string& book_url, const std::string& href, std::string& url)
{
    // put_card, delete_card and fetch_etag all pass through here before they build a request.
    // `url` gets the resolved absolute URL, and stays as it was when the href is refused.
    BookHref place = place_of_href(book_url, href);
    if (place.place != HrefPlace::member) {
        client.error = shown_href(place, href) + ": no card of the address book " + book_url + "; nothing was sent";
        return false;
    }
    url = place.url;
    return true;
}

const DavProperty* found_property(const DavResponse& response, std::string_view space, std::string_view name)
{
    const DavProperty* property = find_property(response, space, name);
    // A server can name a property and give it a status such as 404 when it has no value for it.
    // That counts as not found here, so callers need only test for null.
    return property != nullptr && property->status == 200 ? property : nullptr;
}

bool is_collection(const DavResponse& response)
{
    // An answer without a resourcetype at status 200 counts as no collection.
    const DavProperty* type = found_property(response, dav_space, "resourcetype");
    return type != nullptr && has_child(*type, dav_space, "collection");
}

// Counts the hrefs of a listing; false once there are more than a listing may have.
bool count_href(std::size_t& hrefs)
{
    // Counts first, then compares: href 70,000 still passes and href 70,001 gives false. Every
    // href counts, the book's own and repeated ones too.
    return ++hrefs <= most_listed_hrefs;
}

// Hands an href of a listing on: a card of the book to `member` (as its
// path in the book), anything else but the book and the folders in it to
// `outside`.
void sort_href(const std::string& book_url, const std::string& href, const DavResponse& response,
               const std::function<void(const std::string& path)>& member, const OutsideTaker& outside)
{
    // Folders need the test in both branches, because their place depends on how the server writes
    // them. In the book "/dav/book/", "/dav/book/sub" has one segment past the book and looks like
    // a member, while "/dav/book/sub/" has two, the last one empty, and comes out as outside. The
    // book itself matches neither branch.
    BookHref place = place_of_href(book_url, href);
    if (place.place == HrefPlace::member && !is_collection(response))
        member(place.path);
    else if (place.place == HrefPlace::outside && !is_collection(response) && outside)
        outside(shown_href(place, href));
}

// The listing's answer, read to its end, or the failure: dav_bad_answer
// once it named too many hrefs.
int read_listing(DavClient& client, DavRequest& request, const std::string& book_url, const ResponseSink& each,
                 const bool& too_many, std::string& token)
{
    // Bounds the bytes of the answer; the count of hrefs is bounded apart from that, by the
    // caller's sink.
    request.longest_body = longest_listing;
    HttpAnswer answer;
    std::string answered;
    int result = send_multistatus_request(client, request, each, answer, answered, token);
    // `too_many` refers to the caller's flag, which its sink sets while the request runs, so it
    // means something only after the call above. It is tested before `result`, so that this
    // message wins over whatever the stopped reading gave.
    if (too_many) {
        client.error = book_url + ": the server lists more than " + std::to_string(most_listed_hrefs) +
                       " cards, more than a database of 65,535 records can be in step with; the listing was not "
                       "read further";
        return dav_bad_answer;
    }
    if (result == dav_status)
        client.error = status_text(book_url, answer);
    return result;
}

std::string etag_of(const DavResponse& response)
{
    const DavProperty* etag = found_property(response, dav_space, "getetag");
    return etag != nullptr ? etag->text : std::string();
}

}  // namespace

std::string card_key(const std::string& book_url, const std::string& href)
{
    // Two spellings of one card meet in the same key: "/dav/book/a%2Dz.vcf" and
    // "/dav/book/a-z.vcf" both give "/dav/book/a-z.vcf".
    BookHref place = place_of_href(book_url, href);
    // No path begins with a blank: an href outside never meets a card's key.
    return place.place == HrefPlace::outside ? " " + href : place.key;
}

std::string card_href_in_book(const std::string& book_url, const std::string& name)
{
    UrlParts parts;
    // The name is added as it stands, without escaping, so it must already be fit for a URL path.
    // The book's path brings the "/" between them. A book URL that does not split leaves the bare
    // name.
    return (split_url(book_url, parts) ? parts.path : std::string()) + name;
}

int list_cards(DavClient& client, const std::string& book_url, const std::function<void(const CardVersion&)>& take,
               const OutsideTaker& outside)
{
    DavRequest request =
        dav_request("PROPFIND", book_url, "1", propfind_body({{dav_space, "getetag"}, {dav_space, "resourcetype"}}));
    std::size_t hrefs = 0;
    bool too_many = false;
    // One response may name several hrefs, and its properties then hold for each of them, so the
    // ETag is read once, ahead of the loop.
    auto each = [&](const DavResponse& response) {
        std::string etag = etag_of(response);
        for (const std::string& href : response.hrefs) {
            too_many = !count_href(hrefs);
            if (too_many)
                return false;
            sort_href(
                book_url, href, response,
                [&](const std::string& path) {
                    // A card listed without an ETag is passed over silently: it goes neither to
                    // `take` nor to `outside`.
                    if (!etag.empty())
                        take({path, etag});
                },
                outside);
        }
        return true;
    };
    // A plain listing has no use for a sync token; this only fills the parameter read_listing
    // shares with read_changes.
    std::string token;
    return read_listing(client, request, book_url, each, too_many, token);
}

int read_changes(DavClient& client, const std::string& book_url, const std::string& token,
                 const std::function<void(const CardVersion&)>& changed,
                 const std::function<void(const std::string& href)>& removed, std::string& new_token,
                 const OutsideTaker& outside)
{
    DavRequest request = dav_request("REPORT", book_url, "0", sync_collection_body(token, {{dav_space, "getetag"}}));
    std::size_t hrefs = 0;
    bool too_many = false;
    auto each = [&](const DavResponse& response) {
        std::string etag = etag_of(response);
        for (const std::string& href : response.hrefs) {
            too_many = !count_href(hrefs);
            if (too_many)
                return false;
            auto member = [&](const std::string& path) {
                // A status of 404 on the response itself marks a removed card. Any other response
                // counts as a change, and is dropped when it carries no ETag, as there would be no
                // version to record.
                if (response.status == 404) {
                    if (!token.empty())
                        removed(path);
                } else if (!etag.empty()) {
                    changed({path, etag});
                }
            };
            // A removed href outside the book says nothing of it.
            sort_href(book_url, href, response, member, response.status == 404 ? OutsideTaker() : outside);
        }
        return true;
    };
    // `token` and `new_token` must be different strings: the sink still looks at `token` while the
    // answer is read, and if this emptied it, removals would be ignored.
    new_token.clear();
    return read_listing(client, request, book_url, each, too_many, new_token);
}

int fetch_cards(DavClient& client, const std::string& book_url, const std::vector<std::string>& hrefs,
                const std::function<void(const FetchedCard&)>& take)
{
    // Holds the keys of the cards not answered yet. Keys are used because the server may escape an
    // href differently from the caller. An href given twice makes one key, so its answer is handed
    // on once.
    std::unordered_set<std::string> waiting;
    for (const std::string& href : hrefs)
        waiting.insert(card_key(book_url, href));
    auto each = [&](const DavResponse& response) {
        for (const std::string& href : response.hrefs) {
            auto place = waiting.find(card_key(book_url, href));
            // Skips cards nobody asked for, and a second answer for a card already handed on,
            // since its key is erased below.
            if (place == waiting.end())
                continue;
            waiting.erase(place);
            FetchedCard card;
            // This is the href as the server wrote it, which may differ from the caller's
            // spelling; card_key brings the two together.
            card.href = href;
            const DavProperty* data = found_property(response, carddav_space, "address-data");
            card.too_large = response.too_large;
            // A card without data at status 200 counts as missing, except when it was too large,
            // so the two flags are never both set.
            card.missing = data == nullptr && !card.too_large;
            if (data != nullptr)
                card.text = data->text;
            card.etag = etag_of(response);
            take(card);
        }
        return true;
    };
    std::vector<std::string> paths;
    paths.reserve(hrefs.size());
    for (const std::string& href : hrefs) {
        BookHref place = place_of_href(book_url, href);
        // Only cards of the book are asked for. Other hrefs stay in `waiting` and end up in the
        // last loop, and when no path is left no request is sent.
        if (place.place == HrefPlace::member)
            paths.push_back(place.path);
    }
    if (!paths.empty()) {
        DavRequest request = dav_request("REPORT", book_url, "1", multiget_body(paths));
        request.longest_body = longest_multiget;
        HttpAnswer answer;
        std::string answered, token;
        int result = send_multistatus_request(client, request, each, answer, answered, token);
        if (result == dav_status)
            client.error = status_text(book_url, answer);
        // Leaves before the last loop: after a failed request, a card without an answer must not
        // be taken for one the server lacks. Some cards may have gone to `take` by then.
        if (result != dav_ok)
            return result;
    }
    // What is still waiting got no answer. These cards carry the caller's own spelling of the
    // href.
    for (const std::string& href : hrefs) {
        if (waiting.count(card_key(book_url, href)) == 0)
            continue;
        FetchedCard card;
        card.href = href;
        card.missing = true;
        take(card);
    }
    return dav_ok;
}

int fetch_etag(DavClient& client, const std::string& book_url, const std::string& href, std::string& etag)
{
    // Emptied first, so that an old value cannot pass for the card's present ETag when the call
    // fails or finds no card.
    etag.clear();
    std::string url;
    if (!member_url(client, book_url, href, url))
        return dav_outside;
    DavRequest request = dav_request("PROPFIND", url, "0", propfind_body({{dav_space, "getetag"}}));
    auto each = [&](const DavResponse& response) {
        // The first ETag found stays; later responses do not replace it.
        if (etag.empty())
            etag = etag_of(response);
        return true;
    };
    HttpAnswer answer;
    std::string answered, token;
    int result = send_multistatus_request(client, request, each, answer, answered, token);
    // No card there is an answer and not a failure: the caller sees dav_ok with an empty `etag`.
    if (result == dav_status && answer.status == 404)
        return dav_ok;
    if (result == dav_status)
        client.error = status_text(url, answer);
    return result;
}

int put_card(DavClient& client, const std::string& book_url, const std::string& href, const std::string& card,
             const std::string& etag, WriteOutcome& outcome, std::string& new_etag)
{
    std::string url;
    if (!member_url(client, book_url, href, url))
        return dav_outside;
    DavRequest request = dav_request("PUT", url, "", card);
    request.content_type = "text/vcard; charset=utf-8";
    // The server tests the condition as part of the write, so a card made or changed there since
    // it was last read gives a 412 and is not overwritten.
    if (etag.empty())
        request.headers.push_back({"If-None-Match", "*"});
    else
        request.headers.push_back({"If-Match", etag});
    HttpAnswer answer;
    std::string answered;
    int result = send_dav_request(client, request, answer, answered);
    if (result != dav_ok)
        return result;
    // A failed condition is an outcome, not an error: the call returns dav_ok, so callers must
    // look at `outcome` too. `new_etag` is left as it was.
    if (answer.status == 412) {
        outcome = WriteOutcome::precondition_failed;
        return dav_ok;
    }
    if (answer.status != 200 && answer.status != 201 && answer.status != 204) {
        client.error = status_text(url, answer);
        // Adds the server's own words when they are short and hold no "<", which would point to
        // HTML or XML. Line ends and blanks at the end are cut: in "quota full\r\n" the last other
        // character is at 9, so 10 characters stay. For a body of blanks only, npos + 1 wraps to 0
        // and nothing stays between the brackets.
        if (!answer.body.empty() && answer.body.size() < 200 && answer.body.find('<') == std::string::npos)
            client.error += " (" + answer.body.substr(0, answer.body.find_last_not_of("\r\n ") + 1) + ")";
        return dav_status;
    }
    // Set before the ETag is asked for: if fetch_etag then fails, its error is returned although
    // the card is written, and `outcome` still says done.
    outcome = WriteOutcome::done;
    // If-Match compares strongly, so a weak tag kept from here would not match in a later write.
    new_etag = header_value(answer, "etag");
    // A weak ETag, or none, says nothing about the bytes stored: ask.
    if (new_etag.empty() || new_etag.compare(0, 2, "W/") == 0)
        return fetch_etag(client, book_url, href, new_etag);
    return dav_ok;
}

int delete_card(DavClient& client, const std::string& book_url, const std::string& href, const std::string& etag,
                WriteOutcome& outcome)
{
    std::string url;
    if (!member_url(client, book_url, href, url))
        return dav_outside;
    DavRequest request = dav_request("DELETE", url, "");
    // Sent as it stands, with no branch for an empty ETag as put_card has, so the caller must pass
    // the one it holds for this card.
    request.headers.push_back({"If-Match", etag});
    HttpAnswer answer;
    std::string answered;
    int result = send_dav_request(client, request, answer, answered);
    if (result != dav_ok)
        return result;
    // The card on the server is no longer the version meant, and it stays there. As in put_card,
    // only `outcome` tells this from a card deleted.
    if (answer.status == 412) {
        outcome = WriteOutcome::precondition_failed;
        return dav_ok;
    }
    if (answer.status != 200 && answer.status != 204 && answer.status != 404) {
        client.error = status_text(url, answer);
        return dav_status;
    }
    outcome = WriteOutcome::done;
    return dav_ok;
}
