// The contacts of vCard and CSV files, one at a time.
#pragma once

#include <array>
#include <functional>
#include <string>

#include "ktk/formats/contacts.h"

// The file to read contacts from.
struct ContactInput {
    std::string path;     // "-" for standard input
    std::string shown;    // for messages
    std::string charset;  // empty: UTF-8
};

// Hands each contact read to `take`; false from it stops the reading.
using ContactTake = std::function<bool(Contact& contact)>;
// False after reporting a file that cannot be read or is broken, or when
// `take` gave false.
using ReadContacts = bool (*)(const ContactInput& input, const ContactTake& take);

// The readers of the table of formats: each contact as read, with what no
// field holds.
bool read_vcard_contacts(const ContactInput& input, const ContactTake& take);
bool read_csv_contacts(const ContactInput& input, const ContactTake& take);
