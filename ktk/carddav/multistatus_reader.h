// The WebDAV multistatus answer (RFC 4918, section 13) that PROPFIND,
// sync-collection (RFC 6578) and addressbook-multiget (RFC 6352) give: one
// response after another, each handed on as soon as it is read, so that a
// listing of thousands of cards never sits in memory whole. Elements are
// known by their namespace, whatever prefix the server gives them.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/xml/xml_reader.h"

inline constexpr std::string_view dav_space = "DAV:";
inline constexpr std::string_view carddav_space = "urn:ietf:params:xml:ns:carddav";

// The most bytes of text one property may hold (a card with its photo); a
// longer one is dropped and its response marked.
constexpr std::size_t longest_property_text = 4u << 20;
// The most properties, hrefs or child elements one response may hold.
constexpr std::size_t most_response_items = 64;

struct DavProperty {
    std::string space;                  // namespace URI
    std::string name;                   // local name
    int status = 0;                     // of its propstat: 200, 404, ...
    std::string text;                   // its text (an ETag, a card, a name)
    std::vector<std::string> hrefs;     // the hrefs inside it (a principal, a home set)
    std::vector<std::string> children;  // other elements inside it, as "space name"
};

struct DavResponse {
    std::vector<std::string> hrefs;  // one, or several for a shared status
    int status = 0;                  // the response's own status (a removed card); 0 without
    std::vector<DavProperty> properties;
    bool too_large = false;  // something was dropped for its size or number
};

// Takes one response; false stops reading.
using ResponseSink = std::function<bool(const DavResponse& response)>;

struct MultistatusReader {
    XmlReader xml;
    ResponseSink take;
    std::string sync_token;       // the multistatus's own sync-token, when it gives one
    bool is_multistatus = false;  // the document's root was DAV:multistatus
    bool stopped = false;         // the sink said stop
    std::string error;            // why reading failed

    // Where reading is: the role of each open element, and what is being gathered.
    std::string roles;
    DavResponse response;
    std::vector<DavProperty> propstat;  // the properties of the open propstat
    int propstat_status = 0;
    std::string text;  // text of the innermost element being gathered
    bool text_dropped = false;
};

// Prepares to read an answer, handing each response to `take`.
bool start_multistatus(MultistatusReader& reader, ResponseSink take);

// Reads the next piece of the answer; false once it is known to be broken
// (`error`) or the sink said stop.
bool feed_multistatus(MultistatusReader& reader, std::string_view piece);

// False when the answer was not a whole multistatus document (`error`).
bool finish_multistatus(MultistatusReader& reader);

// The code of an HTTP status line ("HTTP/1.1 404 Not Found" gives 404); 0
// for a line that is none.
int status_code_of(std::string_view line);

// The property `name` of `space`, or null.
const DavProperty* find_property(const DavResponse& response, std::string_view space, std::string_view name);

// True when the property holds the child element `name` of `space`.
bool has_child(const DavProperty& property, std::string_view space, std::string_view name);
