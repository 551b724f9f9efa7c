// The contacts of vCard and CSV files, one at a time.
#pragma once

#include <array>
#include <functional>
#include <string>

#include "book_files/field_table.h"
#include "ktk/contact_formats.h"

using StoredRecord = std::array<std::string, field_count>;

// The readers of the table of formats: each contact as read, with what no
// field holds.
bool read_vcard_contacts(const ContactInput& input, const ContactTake& take);
bool read_csv_contacts(const ContactInput& input, const ContactTake& take);

// Reads the file `path` (named `shown` in messages) as `format` ("vcard" or
// "csv") and hands each contact, as it is to be stored, to `take`. False
// after reporting a file that cannot be read, a broken file, a value that
// cannot be stored, or when `take` gives false.
bool for_each_contact(const std::string& format, const std::string& path, const std::string& shown,
                      const std::function<bool(const StoredRecord&)>& take);
