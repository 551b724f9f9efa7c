// HTTP requests through libcurl. One session keeps its connection open from
// request to request; HTTPS is checked against the system's certificates
// (and those of a file the user names);
// Basic authentication only; no redirect is followed (the caller sees the
// 3xx answer and decides); every transfer gives up when it stalls, when it
// takes longer than the session allows, or when its body grows beyond the
// request's bound.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

struct HttpHeader {
    std::string name;  // in lower case in an answer
    std::string value;
};

// Takes the next piece of an answer's body; false stops the transfer.
using BodySink = std::function<bool(std::string_view piece)>;

struct HttpRequest {
    std::string method;  // GET, PUT, PROPFIND, REPORT, ...
    std::string url;
    std::vector<HttpHeader> headers;  // beside those libcurl writes itself
    std::string body;                 // sent when not empty
    std::string user;                 // with `password`, Basic authentication
    std::string password;
    bool use_netrc = false;  // take a password the request lacks from the session's netrc file
    BodySink take_body;      // takes the body of an answer of `sink_status`; any
    int sink_status = 200;   // other body, or every body without a sink, gathers
                             // in the answer
    // The most bytes of body the answer may have, taken by the sink or
    // gathered (as decoded, when it comes compressed); 0 for longest_gathered_body.
    std::uint64_t longest_body = 0;
};

struct HttpAnswer {
    int status = 0;
    std::vector<HttpHeader> headers;
    std::string body;  // what the sink did not take
};

enum HttpResult : int {
    http_ok = 0,
    http_cannot_connect = 1,  // no such host, refused, unreachable
    http_tls_failed = 2,      // the certificate or the TLS handshake
    http_stalled = 3,         // the server stopped answering, or took too long to connect
    http_body_refused = 4,    // the sink stopped the transfer
    http_too_large = 5,       // the body grew beyond the request's longest_body
    http_failed = 6,          // anything else
    http_timed_out = 7,       // the whole answer took longer than timeout_seconds
};

// The most bytes an answer's body may gather in memory.
constexpr std::size_t longest_gathered_body = 64u << 20;

struct HttpSession {
    void* handle = nullptr;  // the CURL easy handle
    std::string netrc_file;  // where use_netrc looks; empty for none
    std::string ca_file;     // certificates trusted beside the system's (PEM); empty for none
    long connect_timeout_seconds = 10;
    long stall_seconds = 30;     // a transfer that moves no byte for this long fails
    long timeout_seconds = 300;  // a request not answered whole in this time fails
    std::string error;           // words for the last failure
};

// Gives 0 or http_failed.
int open_http_session(HttpSession& session);

// Sends the request and waits for the whole answer. Gives 0 when an answer
// came (of any status), else one of the codes above with `session.error`.
int send_http_request(HttpSession& session, const HttpRequest& request, HttpAnswer& answer);

void close_http_session(HttpSession& session);

// The value of the answer's header `name` (any case); empty without one.
std::string header_value(const HttpAnswer& answer, std::string_view name);
