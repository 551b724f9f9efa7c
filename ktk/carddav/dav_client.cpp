// ---- Requests to a CardDAV server ----------------------------------------------------------
#include "ktk/carddav/dav_client.h"

#include <cstdlib>
#include <filesystem>

#include "platform/http/urls.h"

namespace {

// Sends requests to a CardDAV server and turns each outcome into a DavResult, leaving a readable
// reason in client.error for most failures. open_dav_client must come first, since it fixes the
// origin that later requests are compared with. send_dav_request checks each URL with
// dav_url_allowed, sends, and follows redirects itself, deciding at each hop whether the login
// goes along. send_multistatus_request wraps it, feeding the body to a MultistatusReader while it
// arrives and sorting reader failures from network failures.
constexpr int most_redirects = 5;

bool is_redirect(int status)
{
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

bool is_this_machine(const std::string& host)
{
    // The suffix test needs more than the ten characters of ".localhost", so "a.localhost" passes
    // while ".localhost" alone does not. Its dot keeps out names such as "notlocalhost".
    return host == "localhost" || host == "127.0.0.1" || host == "::1" || host == "[::1]" ||
           (host.size() > 10 && host.compare(host.size() - 10, 10, ".localhost") == 0);
}

std::string home_netrc()
{
    const char* home = std::getenv("HOME");
    // An empty result stands for no file; refused_login_text tests for it.
    return home != nullptr && home[0] != '\0' ? std::string(home) + "/.netrc" : std::string();
}

int result_of_http(DavClient& client, int result, const std::string& url)
{
    client.error = url + ": " + client.http.error;
    if (result == http_tls_failed && client.http.ca_file.empty())
        client.error += " (a server whose certificate comes from a CA of its own needs that CA's certificate "
                        "with --ca-file)";
    if (result == http_timed_out)
        client.error += " (--timeout SECONDS gives a slow server longer)";
    if (result == http_too_large)
        client.error += ", more than an address book of 65,535 cards needs";
    // Everything but an oversized body counts as unreachable, even a transfer that the body sink
    // broke off. send_multistatus_request therefore looks at its reader before it believes that
    // result.
    return result == http_too_large ? dav_bad_answer : dav_unreachable;
}

// A redirect elsewhere than the origin the password is for.
std::string elsewhere_text(const DavClient& client, const std::string& url, const std::string& next)
{
    return url + " sends ktk on to " + origin_of(next) + "/, another server than " + client.origin +
           "/, to which alone ktk sends the password and the cards (give --url " + next + " if that server is yours)";
}

// Why the server asked for a password again (401): the one given was
// refused, or none was found where ktk looks for one.
std::string refused_login_text(const DavClient& client, const std::string& url)
{
    if (!client.password.empty())
        return "the server refused the user name or password (401)";
    UrlParts parts;
    split_url(url, parts);
    std::string places = "give it in a file of yours alone with --password-file FILE (its first line), in "
                         "KTK_PASSWORD, or on a line \"machine " +
                         parts.host + " login " + (client.user.empty() ? std::string("NAME") : client.user) +
                         " password ...\" of ~/.netrc";
    std::error_code failure;
    // The overload with an error code does not throw; a path that cannot be examined counts as no
    // file.
    if (client.http.netrc_file.empty() || !std::filesystem::exists(client.http.netrc_file, failure))
        return "the server asks for a password (401), and none was found: " + places;
    return "the server asks for a password (401): none was given with --password-file or KTK_PASSWORD, and " +
           client.http.netrc_file + " gave none for " + parts.host + " or one that the server refused; " + places;
}

}  // namespace

DavRequest dav_request(std::string method, std::string url, std::string depth, std::string body)
{
    DavRequest request;
    request.method = std::move(method);
    request.url = std::move(url);
    request.depth = std::move(depth);
    request.body = std::move(body);
    return request;
}

bool open_dav_client(DavClient& client, const std::string& url, bool insecure_http)
{
    client.insecure_http = insecure_http;
    UrlParts parts;
    if (!split_url(url, parts)) {
        client.error = "\"" + url + "\" is no http or https URL";
        return false;
    }
    client.origin = origin_of(url);
    if (open_http_session(client.http) != http_ok) {
        client.error = client.http.error;
        return false;
    }
    client.http.netrc_file = home_netrc();
    return true;
}

void close_dav_client(DavClient& client)
{
    close_http_session(client.http);
}

bool dav_url_allowed(DavClient& client, const std::string& url)
{
    UrlParts parts;
    if (!split_url(url, parts)) {
        client.error = "\"" + url + "\" is no http or https URL";
        return false;
    }
    // This holds even with insecure_http, which relaxes only the scheme test below.
    // send_dav_request calls this function for each hop, so a redirect to plain http is held to
    // the same rules.
    if (!parts.user.empty() || parts.has_password) {
        client.error = "a URL with a user name or password in it is not sent";
        return false;
    }
    if (parts.scheme == "http" && !is_this_machine(parts.host) && !client.insecure_http) {
        client.error = url + ": plain http would show the password and the contacts to the network; use https "
                             "(or --insecure-http where that is no concern)";
        return false;
    }
    return true;
}

int send_dav_request(DavClient& client, const DavRequest& request, HttpAnswer& answer, std::string& final_url)
{
    std::string url = request.url;
    bool elsewhere = false;  // a redirect of discovery took the request to another origin
    // The first request is not a redirect, so up to six are sent: the original and five more. A
    // sixth redirect answer ends the loop.
    for (int redirect = 0; redirect <= most_redirects; ++redirect) {
        // Set before sending, because the sink runs during the transfer and read_address_books
        // resolves hrefs against this value from within it.
        final_url = url;
        if (!dav_url_allowed(client, url))
            return dav_refused_url;
        HttpRequest http;
        http.method = request.method;
        http.url = url;
        http.headers = request.headers;
        if (!request.depth.empty())
            http.headers.push_back({"Depth", request.depth});
        if (!request.body.empty())
            http.headers.push_back({"Content-Type", request.content_type.empty() ? "application/xml; charset=utf-8"
                                                                                 : request.content_type});
        http.body = request.body;
        http.take_body = request.take_body;
        // Keeps the bodies of redirects and error answers away from the sink, which expects
        // multistatus XML.
        http.sink_status = 207;
        http.longest_body = request.longest_body;
        // The password goes to the origin the user named, and nowhere else.
        if (origin_of(url) == client.origin) {
            // HttpRequest is built anew for each hop, so a login set for one hop does not carry
            // over to the next. The netrc file is consulted only when no password was given.
            http.user = client.user;
            http.password = client.password;
            http.use_netrc = client.password.empty();
        }
        ++client.requests;
        int result = send_http_request(client.http, http, answer);
        if (result != http_ok)
            return result_of_http(client, result, url);
        if (answer.status == 401) {
            client.error = elsewhere ? elsewhere_text(client, request.url, url) + "; it asks for a password (401)"
                                     : url + ": " + refused_login_text(client, url);
            return dav_login_refused;
        }
        if (!is_redirect(answer.status))
            return dav_ok;
        std::string location = header_value(answer, "location");
        std::string next;
        // A relative Location is taken against the URL of this hop, not against the first one
        // requested.
        if (location.empty() || !resolve_url(url, location, next)) {
            client.error = url + ": a redirect without a usable Location";
            return dav_bad_answer;
        }
        if (origin_of(next) != client.origin) {
            // Checked before the next hop is sent, so a request that carries a card goes no
            // further than the client's origin.
            if (!request.discovery) {
                client.error = elsewhere_text(client, url, next) + "; nothing was sent there";
                return dav_refused_url;
            }
            elsewhere = true;
        }
        url = next;
    }
    client.error = request.url + ": more than 5 redirects";
    return dav_bad_answer;
}

int send_multistatus_request(DavClient& client, const DavRequest& request, const ResponseSink& take, HttpAnswer& answer,
                             std::string& final_url, std::string& sync_token)
{
    MultistatusReader reader;
    if (!start_multistatus(reader, take)) {
        client.error = reader.error;
        return dav_bad_answer;
    }
    // A copy, so that the sink can be set without changing the caller's request. The sink refers
    // to the local reader, which outlives the call below.
    DavRequest streamed = request;
    streamed.take_body = [&reader](std::string_view piece) { return feed_multistatus(reader, piece); };
    int result = send_dav_request(client, streamed, answer, final_url);
    if (result == dav_unreachable && (reader.stopped || !reader.error.empty())) {
        // The reader stopped the transfer: the answer, not the network, failed.
        if (reader.stopped)
            return dav_ok;
        client.error = final_url + ": the server's answer is no valid multistatus: " + reader.error;
        return dav_bad_answer;
    }
    if (result != dav_ok)
        return result;
    // Tested before finish_multistatus: for another status the reader was fed nothing and would
    // report broken XML instead of the status.
    if (answer.status != 207)
        return dav_status;
    if (!finish_multistatus(reader)) {
        client.error = final_url + ": the server's answer is no valid multistatus: " + reader.error;
        return dav_bad_answer;
    }
    sync_token = reader.sync_token;
    return dav_ok;
}

std::string dav_failure_text(const DavClient& client, int result, const HttpAnswer& answer)
{
    // send_multistatus_request sets no error text for this result, so the message is made from the
    // status.
    if (result == dav_status)
        return "the server answered " + std::to_string(answer.status);
    return client.error;
}
