// XML read as it arrives, piece by piece, through libxml2's push parser:
// every element's start with its namespace resolved (whatever prefix the
// document gives it), its end, and the text between. Nothing is loaded from
// the network or from files, and a document type declaration is refused, so
// no entity of the document's own can grow it. Memory stays bounded by the
// pieces fed and libxml2's own limits on one name or text.
#pragma once

#include <functional>
#include <string>
#include <string_view>

struct XmlHandlers {
    // The namespace's URI ("DAV:", "urn:ietf:params:xml:ns:carddav"; empty
    // for none) and the element's local name.
    std::function<void(std::string_view space, std::string_view name)> start_element;
    std::function<void()> end_element;
    // A piece of character data (text and CDATA, entities resolved); one
    // element's text may come in several pieces.
    std::function<void(std::string_view text)> text;
};

struct XmlReader {
    void* context = nullptr;  // libxml2's parser context
    XmlHandlers handlers;
    bool failed = false;
    std::string error;  // libxml2's words for the first fault

    XmlReader() = default;
    XmlReader(const XmlReader&) = delete;
    XmlReader& operator=(const XmlReader&) = delete;
    ~XmlReader();
};

// Prepares the reader for a new document. False when libxml2 cannot.
bool start_xml_reader(XmlReader& reader, XmlHandlers handlers);

// Reads the next piece of the document; false once the document is known to
// be no well-formed XML (then `failed` and `error` are set).
bool feed_xml_reader(XmlReader& reader, std::string_view piece);

// Ends the document; false when it was not whole and well formed.
bool finish_xml_reader(XmlReader& reader);

// Makes the reader stop at once, as if the document had failed with `why`
// (called from a handler that has seen enough).
void stop_xml_reader(XmlReader& reader, const std::string& why);
