// ---- Reading a multistatus answer response by response -------------------------------------
//
//   multistatus = response* [sync-token]                   (DAV: elements, any prefix)
//   response    = href+ (status / propstat+)
//   propstat    = prop status
//   prop        = any property: its text, the hrefs in it, and the names of
//                 the other elements in it (resourcetype's collection, ...)
//
// The open elements are a stack of roles; an element that is no part of this
// grammar (another namespace, an extension) is skipped with all it holds.
#include "ktk/carddav/multistatus_reader.h"

#include <cctype>

namespace {

// Bytes of an href, a status line or a sync token taken at most.
constexpr std::size_t longest_short_text = 1 << 16;

// One character per open element, kept in reader.roles. An href directly in a response and one
// inside a property have different roles because they end up in different lists.
enum Role : char {
    role_other = 'o',
    role_root = 'r',
    role_response = 'R',
    role_href = 'h',
    role_status = 's',
    role_propstat = 'p',
    role_prop = 'P',
    role_property = 'y',
    role_property_href = 'H',
    role_property_child = 'c',
    role_token = 't',
};

// The parent decides what a name means: href is the response's own under response, a value under a
// property, and skipped under propstat. Under prop any namespace is accepted. Only direct children
// of a property get a role, so anything deeper falls to role_other.
Role role_of(Role parent, std::string_view space, std::string_view name, bool root)
{
    bool dav = space == dav_space;
    if (root)
        return dav && name == "multistatus" ? role_root : role_other;
    switch (parent) {
    case role_root:
        if (dav && name == "response")
            return role_response;
        return dav && name == "sync-token" ? role_token : role_other;
    case role_response:
        if (dav && name == "href")
            return role_href;
        if (dav && name == "status")
            return role_status;
        return dav && name == "propstat" ? role_propstat : role_other;
    case role_propstat:
        if (dav && name == "prop")
            return role_prop;
        return dav && name == "status" ? role_status : role_other;
    case role_prop:
        return role_property;
    case role_property:
        return dav && name == "href" ? role_property_href : role_property_child;
    default:
        return role_other;
    }
}

std::string trimmed(const std::string& text)
{
    std::size_t start = 0;
    std::size_t end = text.size();
    auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    while (start < end && blank(text[start]))
        ++start;
    while (end > start && blank(text[end - 1]))
        --end;
    return text.substr(start, end - start);
}

Role top_role(const MultistatusReader& reader)
{
    return reader.roles.empty() ? role_other : static_cast<Role>(reader.roles.back());
}

void add_text(MultistatusReader& reader, std::string& into, std::string_view piece, std::size_t limit)
{
    // A piece that does not fit is dropped whole, yet a shorter one after it may still be added.
    // The text may then have a gap, so text_dropped, not the length, tells end_element to discard
    // it.
    if (into.size() + piece.size() > limit) {
        reader.text_dropped = true;
        return;
    }
    into.append(piece);
}

void start_element(MultistatusReader& reader, std::string_view space, std::string_view name)
{
    // top_role gives role_other for an empty stack as well, so the root has to be told apart from
    // a child of a skipped element.
    bool root = reader.roles.empty();
    Role parent = top_role(reader);
    Role role = parent == role_other && !root ? role_other : role_of(parent, space, name, root);
    if (root)
        reader.is_multistatus = role == role_root;
    reader.roles.push_back(static_cast<char>(role));
    DavResponse& response = reader.response;
    switch (role) {
    case role_response:
        response = DavResponse{};
        break;
    case role_propstat:
        // The status usually follows the properties in a propstat, so they wait in reader.propstat
        // until the element ends and the status is known.
        reader.propstat.clear();
        reader.propstat_status = 0;
        break;
    case role_property:
        if (reader.propstat.size() >= most_response_items) {
            response.too_large = true;
            // With the role changed, everything inside this element is skipped. Otherwise its text
            // and children would be added to the last property that was kept.
            reader.roles.back() = role_other;
            break;
        }
        reader.propstat.emplace_back();
        reader.propstat.back().space = space;
        reader.propstat.back().name = name;
        break;
    case role_property_child:
        if (reader.propstat.back().children.size() < most_response_items)
            reader.propstat.back().children.push_back(std::string(space) + " " + std::string(name));
        else
            response.too_large = true;
        break;
    case role_href:
    case role_status:
    case role_token:
    case role_property_href:
        // One buffer serves all four roles. They cannot overlap, since any element inside one of
        // them gets role_other.
        reader.text.clear();
        reader.text_dropped = false;
        break;
    default:
        break;
    }
}

void end_element(MultistatusReader& reader)
{
    Role role = top_role(reader);
    // Popped before the switch, so top_role now gives the parent; the status case uses it to tell
    // a propstat's status from the response's own.
    reader.roles.pop_back();
    DavResponse& response = reader.response;
    switch (role) {
    case role_href:
        if (!reader.text_dropped && response.hrefs.size() < most_response_items)
            response.hrefs.push_back(trimmed(reader.text));
        else
            response.too_large = true;
        break;
    case role_status:
        if (top_role(reader) == role_propstat)
            reader.propstat_status = status_code_of(trimmed(reader.text));
        else
            response.status = status_code_of(trimmed(reader.text));
        break;
    case role_token:
        // An overlong token is left out rather than cut, and sync_token keeps the empty value from
        // start_multistatus.
        if (!reader.text_dropped)
            reader.sync_token = trimmed(reader.text);
        break;
    case role_property_href:
        if (!reader.text_dropped && reader.propstat.back().hrefs.size() < most_response_items)
            reader.propstat.back().hrefs.push_back(trimmed(reader.text));
        else
            response.too_large = true;
        break;
    case role_property:
        if (reader.text_dropped) {
            // Half a value could pass for a whole one, so the text is emptied and the response
            // marked.
            reader.propstat.back().text.clear();
            response.too_large = true;
        }
        reader.text_dropped = false;
        break;
    case role_propstat:
        for (DavProperty& property : reader.propstat) {
            if (response.properties.size() >= most_response_items) {
                response.too_large = true;
                break;
            }
            // Each property takes the status of its propstat, so one response can hold properties
            // with 200 beside others with 404.
            property.status = reader.propstat_status;
            response.properties.push_back(std::move(property));
        }
        reader.propstat.clear();
        break;
    case role_response:
        if (reader.take && !reader.take(response)) {
            // Set before the XML reader is stopped, so that feed_multistatus can tell this wanted
            // end from a parse error and leaves reader.error empty.
            reader.stopped = true;
            stop_xml_reader(reader.xml, "stopped");
        }
        response = DavResponse{};
        break;
    default:
        break;
    }
}

void take_text(MultistatusReader& reader, std::string_view piece)
{
    // Text inside a child of a property is not collected; only what stands directly in the
    // property is.
    switch (top_role(reader)) {
    case role_href:
    case role_status:
    case role_token:
    case role_property_href:
        add_text(reader, reader.text, piece, longest_short_text);
        break;
    case role_property:
        add_text(reader, reader.propstat.back().text, piece, longest_property_text);
        break;
    default:
        break;
    }
}

}  // namespace

bool start_multistatus(MultistatusReader& reader, ResponseSink take)
{
    reader.take = std::move(take);
    reader.sync_token.clear();
    reader.is_multistatus = false;
    reader.stopped = false;
    reader.error.clear();
    reader.roles.clear();
    reader.response = DavResponse{};
    reader.propstat.clear();
    reader.text.clear();
    reader.text_dropped = false;
    // The handlers keep this pointer, so the reader must stay at the same address, neither moved
    // nor destroyed, until reading has ended.
    MultistatusReader* self = &reader;
    XmlHandlers handlers;
    handlers.start_element = [self](std::string_view space, std::string_view name) {
        start_element(*self, space, name);
    };
    handlers.end_element = [self] { end_element(*self); };
    handlers.text = [self](std::string_view piece) { take_text(*self, piece); };
    if (!start_xml_reader(reader.xml, std::move(handlers))) {
        reader.error = reader.xml.error;
        return false;
    }
    return true;
}

bool feed_multistatus(MultistatusReader& reader, std::string_view piece)
{
    if (feed_xml_reader(reader.xml, piece))
        return true;
    if (!reader.stopped)
        reader.error = reader.xml.error;
    // False with an empty error means that the callback stopped the reading;
    // send_multistatus_request relies on this difference.
    return false;
}

bool finish_multistatus(MultistatusReader& reader)
{
    if (reader.stopped)
        return false;
    if (!finish_xml_reader(reader.xml)) {
        reader.error = reader.xml.error;
        return false;
    }
    // Well-formed XML with another root gets this far, because start_element skips its whole
    // content without an error.
    if (!reader.is_multistatus) {
        reader.error = "the answer is no WebDAV multistatus";
        return false;
    }
    return true;
}

int status_code_of(std::string_view line)
{
    // "HTTP/1.1 207 Multi-Status": the three digits after the first blank.
    std::size_t blank = line.find(' ');
    // In "HTTP/1.1 207 Multi-Status" the blank is at 8 and the digits at 9 to 11. "HTTP/1.1 20"
    // has 11 characters, fewer than the 12 needed, and gives 0.
    if (line.substr(0, 5) != "HTTP/" || blank == std::string_view::npos || blank + 4 > line.size())
        return 0;
    int code = 0;
    for (std::size_t i = blank + 1; i < blank + 4; ++i) {
        if (!std::isdigit(static_cast<unsigned char>(line[i])))
            return 0;
        code = code * 10 + (line[i] - '0');
    }
    // A fourth digit makes the line invalid: "HTTP/1.1 2070" gives 0, not 207.
    if (blank + 4 < line.size() && line[blank + 4] != ' ')
        return 0;
    return code;
}

// The pointer leads into `response` and is good only while that lives unchanged. The property may
// have any status, so callers must check for 200 before using its value.
const DavProperty* find_property(const DavResponse& response, std::string_view space, std::string_view name)
{
    for (const DavProperty& property : response.properties)
        if (property.space == space && property.name == name)
            return &property;
    return nullptr;
}

bool has_child(const DavProperty& property, std::string_view space, std::string_view name)
{
    std::string wanted = std::string(space) + " " + std::string(name);
    for (const std::string& child : property.children)
        if (child == wanted)
            return true;
    return false;
}
