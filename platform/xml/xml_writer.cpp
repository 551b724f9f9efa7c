// ---- XML through libxml2's text writer -----------------------------------------------------
#include "platform/xml/xml_writer.h"

#include <libxml/xmlwriter.h>

namespace {

// Builds an XML document in memory through libxml2's text writer. start_xml_writer makes the
// buffer and the writer, the calls after it add content, and finish_xml_writer copies the result
// out. A negative library result sets `failed`, after which the writing calls do nothing, so a
// caller may write a whole document and check only at the end.
const xmlChar* chars(const std::string& text)
{
    return reinterpret_cast<const xmlChar*>(text.c_str());
}

// The writer goes first: freeing it flushes what it still holds into the buffer, which must exist
// then. Nulling both pointers makes a second call harmless.
void free_writer(XmlWriter& writer)
{
    if (writer.writer != nullptr)
        xmlFreeTextWriter(static_cast<xmlTextWriterPtr>(writer.writer));
    if (writer.buffer != nullptr)
        xmlBufferFree(static_cast<xmlBufferPtr>(writer.buffer));
    writer.writer = nullptr;
    writer.buffer = nullptr;
}

void check(XmlWriter& writer, int result)
{
    if (result < 0)
        writer.failed = true;
}

}  // namespace

XmlWriter::~XmlWriter()
{
    free_writer(*this);
}

bool start_xml_writer(XmlWriter& writer)
{
    free_writer(writer);
    writer.failed = false;
    xmlBufferPtr buffer = xmlBufferCreate();
    if (buffer == nullptr)
        return writer.failed = true, false;
    writer.buffer = buffer;
    xmlTextWriterPtr text_writer = xmlNewTextWriterMemory(buffer, 0);
    // The buffer already belongs to `writer` here, so the next start or the destructor frees it.
    if (text_writer == nullptr)
        return writer.failed = true, false;
    writer.writer = text_writer;
    check(writer, xmlTextWriterStartDocument(text_writer, "1.0", "UTF-8", nullptr));
    return !writer.failed;
}

void open_xml_element(XmlWriter& writer, std::string_view prefix, std::string_view name, std::string_view space)
{
    if (writer.failed)
        return;
    // Views need not end in a zero byte, which libxml2 expects; these copies do, and they outlive
    // the call.
    std::string prefix_text(prefix), name_text(name), space_text(space);
    check(writer, xmlTextWriterStartElementNS(static_cast<xmlTextWriterPtr>(writer.writer),
                                              prefix.empty() ? nullptr : chars(prefix_text), chars(name_text),
                                              space.empty() ? nullptr : chars(space_text)));
}

void declare_xml_namespace(XmlWriter& writer, std::string_view prefix, std::string_view space)
{
    if (writer.failed)
        return;
    // Prefix `d` gives the attribute `xmlns:d`. libxml2 takes attributes only while the start tag
    // is open, so this must precede text and child elements.
    std::string attribute = "xmlns:" + std::string(prefix), value(space);
    check(writer,
          xmlTextWriterWriteAttribute(static_cast<xmlTextWriterPtr>(writer.writer), chars(attribute), chars(value)));
}

void write_xml_text(XmlWriter& writer, std::string_view text)
{
    if (writer.failed)
        return;
    std::string content(text);
    check(writer, xmlTextWriterWriteString(static_cast<xmlTextWriterPtr>(writer.writer), chars(content)));
}

void close_xml_element(XmlWriter& writer)
{
    if (!writer.failed)
        check(writer, xmlTextWriterEndElement(static_cast<xmlTextWriterPtr>(writer.writer)));
}

bool finish_xml_writer(XmlWriter& writer, std::string& document)
{
    document.clear();
    if (writer.failed || writer.writer == nullptr)
        return false;
    auto* text_writer = static_cast<xmlTextWriterPtr>(writer.writer);
    // Ending the document closes the elements still open. The flush has to follow, or the buffer
    // could lack the tail.
    check(writer, xmlTextWriterEndDocument(text_writer));
    check(writer, xmlTextWriterFlush(text_writer));
    if (writer.failed)
        return false;
    auto* buffer = static_cast<xmlBufferPtr>(writer.buffer);
    document.assign(reinterpret_cast<const char*>(xmlBufferContent(buffer)),
                    static_cast<std::size_t>(xmlBufferLength(buffer)));
    return true;
}
