// The settings of ktk sync for one database, FILE.ktk.sync-settings beside
// it: the server's URL, the user, the address book and the certificates
// trusted beside the system's, as last given. They are kept apart from the
// state that pairs records with cards, so that removing the state (the
// next run pairs equal ones again) needs no --url again. No password is
// ever in it.
//
//   ktk-sync-settings 1
//   url     URL                     the URL the user gave
//   user    NAME                    (when one was given)
//   book    URL                     the address book chosen
//   ca-file PATH                    (when given)
//
// Fields are escaped as in the state file; lines end in CR LF. The file is
// private to its owner (0600), replaced whole and atomically.
#pragma once

#include <string>
#include <vector>

#include "platform/dos_files/dos_files.h"

struct SyncSettings {
    std::string url;
    std::string user;
    std::string book;
    std::string ca_file;  // an absolute path

    bool operator==(const SyncSettings&) const = default;
};

// Reads the settings file `name` in `folder` (`shown` in messages). A
// missing file gives empty settings with `exists` false. False after
// reporting a file that cannot be read or is damaged.
bool read_sync_settings(const std::string& name, const FileFolder& folder, const std::string& shown,
                        SyncSettings& settings, bool& exists);

// Replaces the settings file atomically, private to its owner. Gives 0 or
// the file layer's code.
int write_sync_settings(const std::string& name, const FileFolder& folder, const SyncSettings& settings);

// The settings as the file holds them, and back (for the tests and the reader).
std::string sync_settings_text(const SyncSettings& settings);
bool sync_settings_from_lines(const std::vector<std::string>& lines, SyncSettings& settings, std::string& why,
                              std::uint64_t& bad_line);

// The first line of a settings file.
extern const char sync_settings_header[];
