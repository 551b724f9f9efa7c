// ---- Listing, fetching and writing the cards of one address book -----------------------------
#include "ktk/card_requests.h"

#include <unordered_set>

#include "ktk/dav_bodies.h"
#include "platform/http/urls.h"

namespace {

std::string url_of(const std::string& book_url, const std::string& href)
{
    std::string url;
    resolve_url(book_url, href, url);
    return url;
}

// The absolute path of `href`, as a multiget names a card.
std::string path_of(const std::string& book_url, const std::string& href)
{
    UrlParts parts;
    // An href that gives no URL is passed on as it came. Escapes stay as they are here, unlike in
    // card_key, because this path is sent to the server.
    return split_url(url_of(book_url, href), parts) ? parts.path : href;
}

// In a multistatus answer a property that the server lacks can be listed too, with a status such
// as 404 of its own; only one with 200 counts as found.
const DavProperty* found_property(const DavResponse& response, std::string_view space, std::string_view name)
{
    const DavProperty* property = find_property(response, space, name);
    return property != nullptr && property->status == 200 ? property : nullptr;
}

bool is_collection(const DavResponse& response)
{
    // A response without a found resourcetype counts as no collection, so a card is not lost
    // because the server left the property out.
    const DavProperty* type = found_property(response, dav_space, "resourcetype");
    return type != nullptr && has_child(*type, dav_space, "collection");
}

// A member card of the listing: not the book itself, nor a collection in it.
bool is_member(const std::string& book_key, const std::string& key, const DavResponse& response)
{
    // The second test catches the book named without its final slash: for the book "/dav/book/"
    // the key "/dav/book" plus "/" is equal to it.
    return key != book_key && key + "/" != book_key && !is_collection(response);
}

// An empty text stands for no ETag, and the callers test for that.
std::string etag_of(const DavResponse& response)
{
    const DavProperty* etag = found_property(response, dav_space, "getetag");
    return etag != nullptr ? etag->text : std::string();
}

std::string status_text(const std::string& url, const HttpAnswer& answer)
{
    return url + ": the server answered " + std::to_string(answer.status);
}

}  // namespace

std::string card_key(const std::string& book_url, const std::string& href)
{
    UrlParts parts;
    if (!split_url(url_of(book_url, href), parts))
        return href;
    std::string decoded;
    return decoded_path(parts.path, decoded) ? decoded : parts.path;
}

// `take` runs inside send_multistatus_request, before the result is known. Cards handed over
// therefore do not mean that the listing is complete; only dav_ok does.
int list_cards(DavClient& client, const std::string& book_url, const std::function<void(const CardVersion&)>& take)
{
    DavRequest request =
        dav_request("PROPFIND", book_url, "1", propfind_body({{dav_space, "getetag"}, {dav_space, "resourcetype"}}));
    std::string book_key = card_key(book_url, book_url);
    auto each = [&](const DavResponse& response) {
        // One response may name several hrefs, which then share its properties. An entry without
        // an ETag is left out, since there would be no version to compare or to write over.
        for (const std::string& href : response.hrefs)
            if (is_member(book_key, card_key(book_url, href), response) && !etag_of(response).empty())
                take({href, etag_of(response)});
        return true;
    };
    HttpAnswer answer;
    std::string answered, token;
    int result = send_multistatus_request(client, request, each, answer, answered, token);
    // Only dav_status gets its message here, from the HTTP status; for other results client.error
    // is left as it is.
    if (result == dav_status)
        client.error = status_text(book_url, answer);
    return result;
}

// `token` and `new_token` must be two different strings: `new_token` is cleared before the answer
// is read, and the callback still looks at `token` then to decide whether removals count.
int read_changes(DavClient& client, const std::string& book_url, const std::string& token,
                 const std::function<void(const CardVersion&)>& changed,
                 const std::function<void(const std::string& href)>& removed, std::string& new_token)
{
    // Depth is 0 because a sync-collection report gives its reach in the body, not in this header.
    DavRequest request = dav_request("REPORT", book_url, "0", sync_collection_body(token, {{dav_space, "getetag"}}));
    std::string book_key = card_key(book_url, book_url);
    auto each = [&](const DavResponse& response) {
        for (const std::string& href : response.hrefs) {
            std::string key = card_key(book_url, href);
            if (!is_member(book_key, key, response))
                continue;
            // This is the status of the response as a whole, which marks a removed card; a 404 on
            // a single property is sorted out by found_property.
            if (response.status == 404) {
                if (!token.empty())
                    removed(href);
            } else if (!etag_of(response).empty()) {
                changed({href, etag_of(response)});
            }
        }
        return true;
    };
    HttpAnswer answer;
    std::string answered;
    new_token.clear();
    int result = send_multistatus_request(client, request, each, answer, answered, new_token);
    if (result == dav_status)
        client.error = status_text(book_url, answer);
    return result;
}

int fetch_cards(DavClient& client, const std::string& book_url, const std::vector<std::string>& hrefs,
                const std::function<void(const FetchedCard&)>& take)
{
    // The keys of the cards not yet answered. Each is taken out when its card arrives, so a
    // returned card is handed over once, even when it was asked for twice or the server repeats
    // it.
    std::unordered_set<std::string> waiting;
    for (const std::string& href : hrefs)
        waiting.insert(card_key(book_url, href));
    auto each = [&](const DavResponse& response) {
        for (const std::string& href : response.hrefs) {
            auto place = waiting.find(card_key(book_url, href));
            if (place == waiting.end())
                continue;
            waiting.erase(place);
            FetchedCard card;
            // This is the server's spelling of the href, which may differ from the one asked for;
            // callers should match the two through card_key.
            card.href = href;
            const DavProperty* data = found_property(response, carddav_space, "address-data");
            card.too_large = response.too_large;
            // A card that is too large is there all the same, so it must not pass for one that is
            // missing.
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
    for (const std::string& href : hrefs)
        paths.push_back(path_of(book_url, href));
    DavRequest request = dav_request("REPORT", book_url, "1", multiget_body(paths));
    HttpAnswer answer;
    std::string answered, token;
    int result = send_multistatus_request(client, request, each, answer, answered, token);
    if (result == dav_status)
        client.error = status_text(book_url, answer);
    // After a failure the hrefs still waiting are not reported: the answer may have broken off
    // before them, and calling them missing would make existing cards look deleted.
    if (result != dav_ok)
        return result;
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
    // Cleared first, so that an old value cannot pass for the card's ETag when the answer brings
    // none.
    etag.clear();
    std::string url = url_of(book_url, href);
    DavRequest request = dav_request("PROPFIND", url, "0", propfind_body({{dav_space, "getetag"}}));
    auto each = [&](const DavResponse& response) {
        if (etag.empty())
            etag = etag_of(response);
        return true;
    };
    HttpAnswer answer;
    std::string answered, token;
    int result = send_multistatus_request(client, request, each, answer, answered, token);
    // No card at this URL is a valid answer to the question, given as dav_ok with an empty `etag`.
    if (result == dav_status && answer.status == 404)
        return dav_ok;
    if (result == dav_status)
        client.error = status_text(url, answer);
    return result;
}

int put_card(DavClient& client, const std::string& book_url, const std::string& href, const std::string& card,
             const std::string& etag, WriteOutcome& outcome, std::string& new_etag)
{
    std::string url = url_of(book_url, href);
    DavRequest request = dav_request("PUT", url, "", card);
    request.content_type = "text/vcard; charset=utf-8";
    if (etag.empty())
        request.headers.push_back({"If-None-Match", "*"});
    else
        request.headers.push_back({"If-Match", etag});
    HttpAnswer answer;
    std::string answered;
    int result = send_dav_request(client, request, answer, answered);
    // dav_ok means only that an answer came; whether the server did the write is judged by its
    // status below.
    if (result != dav_ok)
        return result;
    // A failed precondition is a result for the caller to settle, not an error: it gives dav_ok,
    // and `new_etag` is left untouched.
    if (answer.status == 412) {
        outcome = WriteOutcome::precondition_failed;
        return dav_ok;
    }
    if (answer.status != 200 && answer.status != 201 && answer.status != 204) {
        client.error = status_text(url, answer);
        // Only a short plain text is quoted; a "<" hints at an HTML or XML page. Line ends and
        // spaces at its end are cut: in "Quota exceeded\r\n" the last other character is at 13, so
        // 14 characters stay. In a body of blanks alone, npos + 1 wraps to 0 and nothing stays.
        if (!answer.body.empty() && answer.body.size() < 200 && answer.body.find('<') == std::string::npos)
            client.error += " (" + answer.body.substr(0, answer.body.find_last_not_of("\r\n ") + 1) + ")";
        return dav_status;
    }
    // Set before the ETag is asked for: if fetch_etag then fails, the caller gets an error result
    // although the card has been written, and `outcome` tells so.
    outcome = WriteOutcome::done;
    new_etag = header_value(answer, "etag");
    // A weak ETag, or none, says nothing about the bytes stored: ask.
    if (new_etag.empty() || new_etag.compare(0, 2, "W/") == 0)
        return fetch_etag(client, book_url, href, new_etag);
    return dav_ok;
}

int delete_card(DavClient& client, const std::string& book_url, const std::string& href, const std::string& etag,
                WriteOutcome& outcome)
{
    std::string url = url_of(book_url, href);
    DavRequest request = dav_request("DELETE", url, "");
    request.headers.push_back({"If-Match", etag});
    HttpAnswer answer;
    std::string answered;
    int result = send_dav_request(client, request, answer, answered);
    if (result != dav_ok)
        return result;
    // `outcome` is set only on the paths that give dav_ok; after another result it still holds
    // what the caller had in it.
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
