// ---- Request bodies for a CardDAV server ---------------------------------------------------
#include "ktk/carddav/dav_bodies.h"

#include "ktk/carddav/multistatus_reader.h"
#include "platform/xml/xml_writer.h"

namespace {

// The prefix each namespace is written with; servers read namespaces, not prefixes.
std::string_view prefix_of(std::string_view space)
{
    // Any namespace but carddav_space gets "d", so callers may pass only the two namespaces that
    // start_document declares. A third would need its own prefix here and its own declaration
    // there.
    return space == carddav_space ? "card" : "d";
}

// The root element, with both namespaces declared on it for every element inside.
void start_document(XmlWriter& writer, std::string_view space, std::string_view root)
{
    start_xml_writer(writer);
    // The root is opened first because the declarations are attributes of its start tag; they must
    // be written before any child element or text.
    open_xml_element(writer, prefix_of(space), root);
    declare_xml_namespace(writer, "d", dav_space);
    declare_xml_namespace(writer, "card", carddav_space);
}

void write_empty(XmlWriter& writer, std::string_view space, std::string_view name)
{
    open_xml_element(writer, prefix_of(space), name);
    close_xml_element(writer);
}

void write_text_element(XmlWriter& writer, std::string_view name, std::string_view text)
{
    open_xml_element(writer, "d", name);
    write_xml_text(writer, text);
    close_xml_element(writer);
}

void write_properties(XmlWriter& writer, const std::vector<PropertyName>& properties)
{
    open_xml_element(writer, "d", "prop");
    for (const PropertyName& property : properties)
        write_empty(writer, property.space, property.name);
    close_xml_element(writer);
}

std::string finished(XmlWriter& writer)
{
    std::string document;
    // The body functions close what they open inside the root but not the root itself, so the
    // document is complete only after this call.
    finish_xml_writer(writer, document);
    return document;
}

}  // namespace

std::string propfind_body(const std::vector<PropertyName>& properties)
{
    XmlWriter writer;
    start_document(writer, dav_space, "propfind");
    write_properties(writer, properties);
    return finished(writer);
}

std::string sync_collection_body(const std::string& token, const std::vector<PropertyName>& properties)
{
    XmlWriter writer;
    start_document(writer, dav_space, "sync-collection");
    // The element is written even when the token is empty: an empty sync-token is how the protocol
    // asks for a first, full listing.
    write_text_element(writer, "sync-token", token);
    write_text_element(writer, "sync-level", "1");
    write_properties(writer, properties);
    return finished(writer);
}

std::string multiget_body(const std::vector<std::string>& hrefs)
{
    XmlWriter writer;
    start_document(writer, carddav_space, "addressbook-multiget");
    // The properties come once, ahead of the hrefs, and apply to all of them: two hrefs give one
    // prop followed by two href elements.
    write_properties(writer, {{dav_space, "getetag"}, {carddav_space, "address-data"}});
    for (const std::string& href : hrefs)
        write_text_element(writer, "href", href);
    return finished(writer);
}

std::string mkcol_book_body(const std::string& displayname)
{
    XmlWriter writer;
    start_document(writer, dav_space, "mkcol");
    open_xml_element(writer, "d", "set");
    open_xml_element(writer, "d", "prop");
    open_xml_element(writer, "d", "resourcetype");
    // An address book is a collection with an extra type, so both elements go into resourcetype.
    // The three bare closes below end resourcetype, prop and set, in that order.
    write_empty(writer, dav_space, "collection");
    write_empty(writer, carddav_space, "addressbook");
    close_xml_element(writer);
    write_text_element(writer, "displayname", displayname);
    close_xml_element(writer);
    close_xml_element(writer);
    return finished(writer);
}
