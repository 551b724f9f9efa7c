// Finding the user's address books as CardDAV clients do (RFC 6352 section
// 7, RFC 6764): the URL given (an address book's URL is that book), else
// /.well-known/carddav, then current-user-principal, its
// addressbook-home-set, and the address books under that.
#pragma once

#include <string>
#include <vector>

#include "ktk/carddav/dav_client.h"

struct AddressBook {
    std::string url;   // absolute, ending with "/"
    std::string name;  // its displayname; may be empty
};

// Every address book the user has; dav_ok, or a DavResult with the
// client's error set ("no CardDAV service at ...").
int discover_address_books(DavClient& client, const std::string& url, std::vector<AddressBook>& books);

// The book that `wanted` names (its displayname, the last segment of its
// path, its path or its URL), or the only one when `wanted` is empty. False
// with `why` ("2 address books: ...; choose one with --book") otherwise.
bool choose_address_book(const std::vector<AddressBook>& books, const std::string& wanted, AddressBook& chosen,
                         std::string& why);
