// ---- HTTP requests through libcurl ---------------------------------------------------
#include "platform/http/http_client.h"

#include <cctype>

#include <curl/curl.h>

namespace {

struct Transfer {
    CURL* curl;
    const HttpRequest* request;
    HttpAnswer* answer;
    std::uint64_t received = 0;  // bytes of body so far
    bool refused = false;
    bool too_large = false;
};

std::string lower(std::string_view text)
{
    std::string out(text);
    for (char& c : out)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

std::string_view trimmed(std::string_view text)
{
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r' || text.back() == '\n'))
        text.remove_suffix(1);
    return text;
}

std::size_t take_header(char* data, std::size_t size, std::size_t count, void* user)
{
    auto* transfer = static_cast<Transfer*>(user);
    std::string_view line(data, size * count);
    // A status line starts the headers of an answer anew (after a 100 Continue).
    if (line.substr(0, 5) == "HTTP/") {
        transfer->answer->headers.clear();
        return size * count;
    }
    std::size_t colon = line.find(':');
    if (colon != std::string_view::npos)
        transfer->answer->headers.push_back(
            {lower(trimmed(line.substr(0, colon))), std::string(trimmed(line.substr(colon + 1)))});
    return size * count;
}

std::uint64_t longest_body_of(const HttpRequest& request)
{
    return request.longest_body != 0 ? request.longest_body : longest_gathered_body;
}

// "64 MiB", or the bytes where they are no whole MiB.
std::string size_text(std::uint64_t bytes)
{
    return bytes % (1u << 20) == 0 ? std::to_string(bytes >> 20) + " MiB" : std::to_string(bytes) + " bytes";
}

std::size_t take_body(char* data, std::size_t size, std::size_t count, void* user)
{
    auto* transfer = static_cast<Transfer*>(user);
    std::string_view piece(data, size * count);
    std::uint64_t longest = longest_body_of(*transfer->request);
    transfer->received += piece.size();
    if (transfer->received > longest) {
        transfer->too_large = true;
        return 0;
    }
    long status = 0;
    curl_easy_getinfo(transfer->curl, CURLINFO_RESPONSE_CODE, &status);
    if (transfer->request->take_body && status == transfer->request->sink_status) {
        if (!transfer->request->take_body(piece)) {
            transfer->refused = true;
            return 0;
        }
        return piece.size();
    }
    transfer->answer->body.append(piece);
    return piece.size();
}

int result_of(CURLcode code, const Transfer& transfer, const HttpSession& session)
{
    if (transfer.refused)
        return http_body_refused;
    if (transfer.too_large)
        return http_too_large;
    curl_off_t took = 0;
    if (code == CURLE_OPERATION_TIMEDOUT &&
        curl_easy_getinfo(transfer.curl, CURLINFO_TOTAL_TIME_T, &took) == CURLE_OK &&
        took >= static_cast<curl_off_t>(session.timeout_seconds) * 1000000 - 100000)
        return http_timed_out;
    switch (code) {
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
    case CURLE_COULDNT_CONNECT:
        return http_cannot_connect;
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_CACERT_BADFILE:
        return http_tls_failed;
    case CURLE_OPERATION_TIMEDOUT:
        return http_stalled;
    default:
        return http_failed;
    }
}

void set_method(CURL* curl, const HttpRequest& request)
{
    if (!request.body.empty() || request.method == "PUT" || request.method == "POST") {
        curl_easy_setopt(curl, CURLOPT_POSTFIELDS, request.body.data());
        curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body.size()));
    } else {
        curl_easy_setopt(curl, CURLOPT_HTTPGET, 1L);
    }
    if (request.method == "HEAD")
        curl_easy_setopt(curl, CURLOPT_NOBODY, 1L);
    else if (request.method != "GET" && request.method != "POST")
        curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, request.method.c_str());
}

// The URL with the user name in it: libcurl looks up that login's password
// in the netrc file for a user named in the URL, but not for one given
// through CURLOPT_USERNAME.
std::string url_with_user(const std::string& url, const std::string& user)
{
    CURLU* handle = curl_url();
    char* text = nullptr;
    std::string out = url;
    if (handle != nullptr && curl_url_set(handle, CURLUPART_URL, url.c_str(), 0) == CURLUE_OK &&
        curl_url_set(handle, CURLUPART_USER, user.c_str(), CURLU_URLENCODE) == CURLUE_OK &&
        curl_url_get(handle, CURLUPART_URL, &text, 0) == CURLUE_OK && text != nullptr)
        out = text;
    curl_free(text);
    curl_url_cleanup(handle);
    return out;
}

// Sets the URL and the credentials; `url` keeps the text libcurl was given.
void set_credentials(CURL* curl, const HttpSession& session, const HttpRequest& request, std::string& url)
{
    curl_easy_setopt(curl, CURLOPT_HTTPAUTH, static_cast<long>(CURLAUTH_BASIC));
    bool netrc = request.password.empty() && request.use_netrc && !session.netrc_file.empty();
    url = netrc && !request.user.empty() ? url_with_user(request.url, request.user) : request.url;
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    if (!request.user.empty() && !netrc)
        curl_easy_setopt(curl, CURLOPT_USERNAME, request.user.c_str());
    if (!request.password.empty()) {
        curl_easy_setopt(curl, CURLOPT_PASSWORD, request.password.c_str());
    } else if (netrc) {
        curl_easy_setopt(curl, CURLOPT_NETRC, static_cast<long>(CURL_NETRC_OPTIONAL));
        curl_easy_setopt(curl, CURLOPT_NETRC_FILE, session.netrc_file.c_str());
    }
}

}  // namespace

int open_http_session(HttpSession& session)
{
    static bool initialised = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
    if (!initialised) {
        session.error = "the HTTP library could not be started";
        return http_failed;
    }
    session.handle = curl_easy_init();
    if (session.handle == nullptr) {
        session.error = "the HTTP library could not be started";
        return http_failed;
    }
    return http_ok;
}

void close_http_session(HttpSession& session)
{
    if (session.handle != nullptr)
        curl_easy_cleanup(static_cast<CURL*>(session.handle));
    session.handle = nullptr;
}

int send_http_request(HttpSession& session, const HttpRequest& request, HttpAnswer& answer)
{
    answer = HttpAnswer{};
    auto* curl = static_cast<CURL*>(session.handle);
    if (curl == nullptr) {
        session.error = "no HTTP session";
        return http_failed;
    }
    // A reset keeps the open connection, but forgets the last request's options.
    curl_easy_reset(curl);
    Transfer transfer{curl, &request, &answer};
    char error[CURL_ERROR_SIZE] = "";
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, error);
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
    // The file takes the place of the system's bundle; the system's folder
    // of certificates is still looked in.
    if (!session.ca_file.empty())
        curl_easy_setopt(curl, CURLOPT_CAINFO, session.ca_file.c_str());
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, session.connect_timeout_seconds);
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, session.stall_seconds);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT, session.timeout_seconds);
    curl_easy_setopt(curl, CURLOPT_USERAGENT, "ktk");
    curl_easy_setopt(curl, CURLOPT_ACCEPT_ENCODING, "");
    curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, take_header);
    curl_easy_setopt(curl, CURLOPT_HEADERDATA, &transfer);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, take_body);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &transfer);
    set_method(curl, request);
    std::string url;
    set_credentials(curl, session, request, url);

    curl_slist* headers = nullptr;
    // No "Expect: 100-continue" round trip before a body.
    headers = curl_slist_append(headers, "Expect:");
    for (const HttpHeader& header : request.headers)
        headers = curl_slist_append(headers, (header.name + ": " + header.value).c_str());
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);

    CURLcode code = curl_easy_perform(curl);
    curl_slist_free_all(headers);
    // The password stays in libcurl's copy of the options no longer than the request.
    curl_easy_setopt(curl, CURLOPT_PASSWORD, nullptr);
    if (code != CURLE_OK) {
        session.error = error[0] != '\0' ? error : curl_easy_strerror(code);
        int result = result_of(code, transfer, session);
        if (result == http_too_large)
            session.error = "the answer is larger than " + size_text(longest_body_of(request));
        else if (result == http_timed_out)
            session.error = "no whole answer within " + std::to_string(session.timeout_seconds) + " s";
        return result;
    }
    long status = 0;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    answer.status = static_cast<int>(status);
    return http_ok;
}

std::string header_value(const HttpAnswer& answer, std::string_view name)
{
    std::string wanted = lower(name);
    for (const HttpHeader& header : answer.headers)
        if (header.name == wanted)
            return header.value;
    return {};
}
