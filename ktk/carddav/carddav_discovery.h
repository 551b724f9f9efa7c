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
// client's error set ("no CardDAV service at ..."). With `home`, the
// user's address book home (where a new book is made), or empty where the
// URL given is a book itself.
int discover_address_books(DavClient& client, const std::string& url, std::vector<AddressBook>& books,
                           std::string* home = nullptr);

// The books in an address book home (PROPFIND of depth 1).
int read_address_books(DavClient& client, const std::string& home, std::vector<AddressBook>& books);

// The place in `books` of the one that `wanted` names (its displayname, the
// last segment of its path, its path or its URL), or -1.
long find_address_book(const std::vector<AddressBook>& books, const std::string& wanted);

// The book that `wanted` names, or the only one when `wanted` is empty.
// False with `why` otherwise: the books there, one a line, and what to do
// ("choose one with --book").
bool choose_address_book(const std::vector<AddressBook>& books, const std::string& wanted, AddressBook& chosen,
                         std::string& why);
