// Requests to a CardDAV server: the password sent only to the origin
// (scheme, host and port) of the URL the user gave, plain http refused
// except to this machine (or when the user allows it), redirects followed by
// hand with the same method and body (to another origin only while the
// address book is looked for, and then without the password), and the
// multistatus answers read as they arrive, each within its bound.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "ktk/carddav/multistatus_reader.h"
#include "platform/http/http_client.h"

struct DavClient {
    HttpSession http;
    std::string user;      // empty: the login of ~/.netrc, if any
    std::string password;  // empty: ~/.netrc, if it has one
    std::string origin;    // of the URL the user gave: the only one told the password
    bool insecure_http = false;
    std::uint64_t requests = 0;  // requests sent, redirects counted
    std::string error;           // what went wrong, for a message
};

enum DavResult : int {
    dav_ok = 0,
    dav_unreachable = 1,    // no connection, or it broke off
    dav_login_refused = 2,  // 401
    dav_refused_url = 3,    // plain http elsewhere than here, or no URL at all
    dav_bad_answer = 4,     // a broken multistatus, too many redirects, an answer beyond its bounds
    dav_status = 5,         // an answer whose status the caller did not expect
    dav_outside = 6,        // a card's href outside the address book: nothing is sent
};

struct DavRequest {
    std::string method;
    std::string url;
    std::string depth;         // "0", "1", or empty for no Depth header
    std::string body;          // an XML body, sent as application/xml
    std::string content_type;  // for another body (a card)
    std::vector<HttpHeader> headers;
    BodySink take_body;  // takes the body of a 207 answer
    // A request that looks for the address book: a redirect to another
    // origin is followed, without the password. Any other request refuses it.
    bool discovery = false;
    std::uint64_t longest_body = 0;  // bytes; 0 for the HTTP layer's own bound
};

// A request with a Depth header (unless `depth` is empty) and an XML body.
DavRequest dav_request(std::string method, std::string url, std::string depth, std::string body = {});

// Prepares the client for the server at `url`; false after setting `error`.
bool open_dav_client(DavClient& client, const std::string& url, bool insecure_http);
void close_dav_client(DavClient& client);

// True when the client may send a request to `url` (https, or http to this
// machine, or with insecure_http; never with user information in it); false
// with `error` set otherwise.
bool dav_url_allowed(DavClient& client, const std::string& url);

// Sends the request, following up to 5 redirects. `answer` is the last
// answer and `final_url` the URL it came from (or was to come from). dav_ok
// for any answer that is not a redirect or a 401.
int send_dav_request(DavClient& client, const DavRequest& request, HttpAnswer& answer, std::string& final_url);

// Sends a PROPFIND or REPORT and reads its 207 answer, handing each response
// to `take`; `sync_token` gets the answer's token. dav_status (with the
// status in `answer`) for any answer other than 207.
int send_multistatus_request(DavClient& client, const DavRequest& request, const ResponseSink& take, HttpAnswer& answer,
                             std::string& final_url, std::string& sync_token);

// "the server answered 403 Forbidden", or the client's error for `result`.
std::string dav_failure_text(const DavClient& client, int result, const HttpAnswer& answer);
