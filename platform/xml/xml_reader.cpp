// ---- XML through libxml2's push parser and its SAX2 events ---------------------------------
#include "platform/xml/xml_reader.h"

#include <cstring>

#include <libxml/parser.h>
#include <libxml/xmlerror.h>

namespace {

// Feeds a document to libxml2 in pieces and turns its SAX2 events into calls of the reader's
// handlers. The callbacks get the XmlReader back through libxml2's user pointer. Its `failed` flag
// is the shared state: the first fault sets it together with the message, later faults change
// neither, and no further events reach the handlers. The order is start_xml_reader,
// feed_xml_reader for the pieces, then finish_xml_reader, which alone can tell that the document
// is whole.
XmlReader& reader_of(void* user)
{
    return *static_cast<XmlReader*>(user);
}

// The view borrows libxml2's memory, so a handler that keeps a name must copy it. Null, as for an
// element in no namespace, becomes an empty view.
std::string_view text_of(const xmlChar* text)
{
    return text == nullptr ? std::string_view{} : std::string_view(reinterpret_cast<const char*>(text));
}

void on_start(void* user, const xmlChar* name, const xmlChar*, const xmlChar* uri, int, const xmlChar**, int, int,
              const xmlChar**)
{
    XmlReader& reader = reader_of(user);
    if (!reader.failed && reader.handlers.start_element)
        reader.handlers.start_element(text_of(uri), text_of(name));
}

void on_end(void* user, const xmlChar*, const xmlChar*, const xmlChar*)
{
    XmlReader& reader = reader_of(user);
    if (!reader.failed && reader.handlers.end_element)
        reader.handlers.end_element();
}

// Serves plain text and CDATA alike. The characters are not zero-terminated, so the view is built
// from the length.
void on_text(void* user, const xmlChar* text, int length)
{
    XmlReader& reader = reader_of(user);
    if (!reader.failed && reader.handlers.text && length > 0)
        reader.handlers.text(std::string_view(reinterpret_cast<const char*>(text), static_cast<std::size_t>(length)));
}

void on_document_type(void* user, const xmlChar*, const xmlChar*, const xmlChar*)
{
    stop_xml_reader(reader_of(user), "the document has a document type declaration, which is not taken");
}

void on_error(void* user, xmlErrorPtr error)
{
    XmlReader& reader = reader_of(user);
    // Warnings rank below XML_ERR_ERROR and do not fail the document.
    if (error == nullptr || error->level < XML_ERR_ERROR || reader.failed)
        return;
    reader.failed = true;
    std::string message = error->message != nullptr ? error->message : "not well-formed XML";
    // libxml2 ends its messages with a newline. Without one, find gives npos and the whole message
    // stays.
    message = message.substr(0, message.find('\n'));
    while (!message.empty() && message.back() == ' ')
        message.pop_back();
    reader.error = "line " + std::to_string(error->line) + ": " + message;
}

// libxml2 tells some faults (of the character encoding) only through its
// generic channel, as text on standard error: they are kept quiet here and
// found in the parser's error number instead.
void ignore_message(void*, const char*, ...)
{
}

// A fault the parser noted without calling our handler, as a failure.
void take_noted_fault(XmlReader& reader)
{
    auto* context = static_cast<xmlParserCtxtPtr>(reader.context);
    if (!reader.failed && context->errNo != XML_ERR_OK) {
        reader.failed = true;
        reader.error = "not well-formed XML (libxml2 error " + std::to_string(context->errNo) + ")";
    }
}

void free_context(XmlReader& reader)
{
    if (reader.context == nullptr)
        return;
    auto* context = static_cast<xmlParserCtxtPtr>(reader.context);
    // xmlFreeParserCtxt leaves the document tree alone, so the tree goes first, while the context
    // still points to it.
    if (context->myDoc != nullptr)
        xmlFreeDoc(context->myDoc);
    xmlFreeParserCtxt(context);
    reader.context = nullptr;
}

}  // namespace

XmlReader::~XmlReader()
{
    free_context(*this);
}

bool start_xml_reader(XmlReader& reader, XmlHandlers handlers)
{
    static bool initialised = (xmlInitParser(), xmlSetGenericErrorFunc(nullptr, ignore_message), true);
    (void)initialised;
    free_context(reader);
    reader.handlers = std::move(handlers);
    reader.failed = false;
    reader.error.clear();
    xmlSAXHandler sax;
    // Events left null are skipped by the parser. XML_SAX2_MAGIC makes it use the namespace-aware
    // and structured-error callbacks.
    std::memset(&sax, 0, sizeof sax);
    sax.initialized = XML_SAX2_MAGIC;
    sax.startElementNs = on_start;
    sax.endElementNs = on_end;
    sax.characters = on_text;
    sax.cdataBlock = on_text;
    sax.internalSubset = on_document_type;
    sax.serror = on_error;
    // libxml2 keeps the reader's address for the callbacks, so the reader must stay in place while
    // the context lives.
    xmlParserCtxtPtr context = xmlCreatePushParserCtxt(&sax, &reader, nullptr, 0, nullptr);
    if (context == nullptr) {
        reader.failed = true;
        reader.error = "the XML library could not be started";
        return false;
    }
    // The answer is taken as UTF-8 whatever its declaration says: servers write
    // UTF-8, and libxml2 switching encodings part way reads a piece differently
    // depending on where the network cut it.
    xmlCtxtUseOptions(context, XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING | XML_PARSE_IGNORE_ENC);
    reader.context = context;
    return true;
}

bool feed_xml_reader(XmlReader& reader, std::string_view piece)
{
    if (reader.failed || reader.context == nullptr)
        return false;
    auto* context = static_cast<xmlParserCtxtPtr>(reader.context);
    // libxml2 takes an int length: long pieces go in parts.
    constexpr std::size_t largest_part = 1 << 20;
    // 2,500,000 bytes go as 1,048,576, again 1,048,576, and 402,848. A fault or a handler's stop
    // ends the loop before the next part.
    while (!piece.empty() && !reader.failed) {
        std::size_t part = piece.size() < largest_part ? piece.size() : largest_part;
        xmlParseChunk(context, piece.data(), static_cast<int>(part), 0);
        take_noted_fault(reader);
        piece.remove_prefix(part);
    }
    return !reader.failed;
}

bool finish_xml_reader(XmlReader& reader)
{
    if (reader.failed || reader.context == nullptr)
        return false;
    auto* context = static_cast<xmlParserCtxtPtr>(reader.context);
    // The final 1 tells libxml2 that no more input comes, which brings out faults such as an
    // element left open.
    xmlParseChunk(context, nullptr, 0, 1);
    take_noted_fault(reader);
    if (context->wellFormed == 0 && !reader.failed) {
        reader.failed = true;
        reader.error = "the XML document is not whole";
    }
    return !reader.failed;
}

void stop_xml_reader(XmlReader& reader, const std::string& why)
{
    if (!reader.failed) {
        reader.failed = true;
        reader.error = why;
    }
    // The context is stopped but not freed, because libxml2 may still be running in it beneath the
    // handler that called.
    if (reader.context != nullptr)
        xmlStopParser(static_cast<xmlParserCtxtPtr>(reader.context));
}
