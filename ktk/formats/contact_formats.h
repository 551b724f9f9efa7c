// The formats that ktk writes and reads, in one table: each with its name
// (as --to and --from take it), what it is, its writer and its reader.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "book_files/record_framing.h"
#include "ktk/formats/contact_files.h"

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

// Reads the file `path` (named `shown` in messages) as `format` ("vcard" or
// "csv") and hands each contact, as it is to be stored, to `take`. False
// after reporting a file that cannot be read, a broken file, a value that
// cannot be stored, or when `take` gives false.
bool for_each_contact(const std::string& format, const std::string& path, const std::string& shown,
                      const std::function<bool(const StoredRecord&)>& take);
