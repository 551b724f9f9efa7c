// The backups that ktk's rewrites of a database keep (sync, edit, delete):
// a copy of the old file of its own under a numbered name, FILE.~1~,
// FILE.~2~, ... (as cp --backup=numbered names them: the highest is the
// newest), of which only the last few are kept, so that a sync run every
// quarter of an hour leaves no pile of copies. The backups of repair and of
// the address book's creation (FILE.bak, FILE.bak2, ...) are never rotated.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/dos_files/dos_files.h"

// How many numbered backups a rewrite leaves, the one it made among them.
inline constexpr int numbered_backups_kept = 3;

// The numbered backup `number` (from 1) of the file `name`: "name.~N~", the
// name cut short where the whole would be longer than the file layer takes.
std::string numbered_backup_name(std::string_view name, std::uint64_t number);

// The number of the numbered backup `entry` of the file `name`, or 0 when
// `entry` is no such name.
std::uint64_t numbered_backup_number(std::string_view entry, std::string_view name);

// Keeps the file `name` in `folder` under the next numbered name (one above
// the highest there). Gives 0 with that name in `kept_as` (empty when there
// was no file to keep), or the DOS code of the failure.
int keep_numbered_backup(const std::string& name, const FileFolder& folder, std::string& kept_as);

// Once the new file has taken the old one's place: removes the numbered
// backups of `name` but the newest numbered_backups_kept. A backup that
// cannot be removed stays, for the next rewrite to try again.
void drop_old_backups(const std::string& name, const FileFolder& folder);
