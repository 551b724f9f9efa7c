// The formats that ktk writes and reads, in one table: each with its name
// (as --to and --from take it), what it is, its writer and its reader.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "ktk/contacts.h"
#include "book_files/record_framing.h"

// A record as an export writes it.
struct ExportedRecord {
    const FramedRecord& record;
    std::string uid;
    std::uint64_t position = 0;  // from 1, in the order of the file
    std::string vcard_version;   // "4.0" or "3.0"
};

using StartWriting = void (*)(std::string& out);
using WriteRecord = void (*)(std::string& out, const ExportedRecord& record, bool first);
using EndWriting = void (*)(std::string& out, bool empty);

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

struct ContactFormat {
    const char* name;
    const char* description;
    StartWriting start;  // each may be null
    WriteRecord record;  // null: not written
    EndWriting end;
    bool one_file_per_record;  // written as a folder of files (-o FOLDER)
    bool carries_uid;          // each record written with its UID
    ReadContacts read;         // null: not read
};

// Every format, in the order --help lists them.
const std::vector<ContactFormat>& contact_formats();

// The format of that name, or null.
const ContactFormat* find_contact_format(std::string_view name);

// The names of the formats written (or, without `written`, read).
std::vector<std::string> contact_format_names(bool written);
