// XML written through libxml2's text writer: elements in namespaces with the
// prefixes the caller chooses, text escaped by the library.
#pragma once

#include <string>
#include <string_view>

struct XmlWriter {
    void* writer = nullptr;  // libxml2's text writer
    void* buffer = nullptr;  // the memory it writes into
    bool failed = false;

    XmlWriter() = default;
    XmlWriter(const XmlWriter&) = delete;
    XmlWriter& operator=(const XmlWriter&) = delete;
    ~XmlWriter();
};

// Begins a UTF-8 document. False when libxml2 cannot.
bool start_xml_writer(XmlWriter& writer);

// Opens the element `prefix:name`; with a `space`, declares the prefix for
// that namespace URI on it (a prefix declared further out is used without).
void open_xml_element(XmlWriter& writer, std::string_view prefix, std::string_view name, std::string_view space = {});

// Declares `prefix` for the namespace `space` on the element just opened, for
// the elements inside it.
void declare_xml_namespace(XmlWriter& writer, std::string_view prefix, std::string_view space);

void write_xml_text(XmlWriter& writer, std::string_view text);

void close_xml_element(XmlWriter& writer);

// Closes what is open and gives the document; false when a step failed.
bool finish_xml_writer(XmlWriter& writer, std::string& document);
