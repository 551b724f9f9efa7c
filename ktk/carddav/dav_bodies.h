// The XML bodies of the requests ktk sends a CardDAV server, written by the
// XML library: PROPFIND (RFC 4918), sync-collection (RFC 6578) and
// addressbook-multiget (RFC 6352), extended MKCOL (RFC 5689).
#pragma once

#include <string>
#include <string_view>
#include <vector>

struct PropertyName {
    std::string_view space;
    std::string_view name;
};

// <propfind><prop>...</prop></propfind>
std::string propfind_body(const std::vector<PropertyName>& properties);

// <sync-collection> with the token (empty for a first listing), sync-level 1
// and the properties.
std::string sync_collection_body(const std::string& token, const std::vector<PropertyName>& properties);

// <addressbook-multiget> of the hrefs, asking for the ETag and the card.
std::string multiget_body(const std::vector<std::string>& hrefs);

// <mkcol><set><prop> an address book collection's resource type and its
// displayname </prop></set></mkcol>: the body that makes an address book
// (RFC 6352 section 6.3.1).
std::string mkcol_book_body(const std::string& displayname);
