// Making an address book for the user, as RFC 6352 section 6.3.1 says: an
// extended MKCOL (RFC 5689) in the user's address book home, setting the
// CardDAV resource type and, as its displayname, the name the user gave.
#pragma once

#include <string>

#include "ktk/carddav/carddav_discovery.h"
#include "ktk/carddav/dav_client.h"

// Why `name` cannot name a new address book (empty, a "/", "." or "..", a
// control character, no UTF-8); empty when it can.
std::string new_book_name_problem(const std::string& name);

// The URL a new book named `name` gets in the home: the name as one path
// segment of its own.
std::string new_book_url(const std::string& home, const std::string& name);

// Makes the book `name` in `home` and finds it among the home's books
// again. dav_ok with `made`; else a DavResult with the client's error
// saying why (a server that takes no extended MKCOL answers 415).
int make_address_book(DavClient& client, const std::string& home, const std::string& name, AddressBook& made);
