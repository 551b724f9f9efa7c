// ---- Numbered backups of a database, the newest few kept ------------------------------------
#include "ktk/database/database_backups.h"

#include <algorithm>
#include <vector>

#include "book_files/database_format.h"
#include "platform/dos_files/file_copies.h"
#include "platform/dos_files/folder_entries.h"

namespace {

// More digits than any count of rewrites reaches; a longer number is no
// backup of ours.
constexpr std::size_t longest_number = 18;
// Names tried above the highest, past entries of that name that are no
// plain file (a folder called so).
constexpr int names_tried = 100;

std::string number_suffix(std::uint64_t number)
{
    return ".~" + std::to_string(number) + "~";
}

// The part of `name` that a backup with a suffix of `suffix_length`
// characters repeats.
std::string_view name_part(std::string_view name, std::size_t suffix_length)
{
    std::size_t room = dos_name_length > suffix_length ? dos_name_length - suffix_length : 0;
    return name.substr(0, room);
}

// The numbers of the numbered backups of `name` in `folder`, in order.
std::vector<std::uint64_t> backup_numbers(const std::string& name, const FileFolder& folder)
{
    std::vector<std::string> entries;
    std::vector<std::uint64_t> numbers;
    if (list_folder_files(folder, "~", entries) != dos_ok)
        return numbers;
    for (const std::string& entry : entries)
        if (std::uint64_t number = numbered_backup_number(entry, name); number != 0)
            numbers.push_back(number);
    std::sort(numbers.begin(), numbers.end());
    return numbers;
}

}  // namespace

std::string numbered_backup_name(std::string_view name, std::uint64_t number)
{
    std::string suffix = number_suffix(number);
    return std::string(name_part(name, suffix.size())) + suffix;
}

std::uint64_t numbered_backup_number(std::string_view entry, std::string_view name)
{
    std::size_t mark = entry.rfind(".~");
    if (mark == std::string_view::npos || entry.size() < mark + 4 || entry.back() != '~')
        return 0;
    std::string_view digits = entry.substr(mark + 2, entry.size() - mark - 3);
    if (digits.size() > longest_number || digits.front() == '0' ||
        !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return 0;
    if (entry.substr(0, mark) != name_part(name, entry.size() - mark))
        return 0;
    std::uint64_t number = 0;
    for (char digit : digits)
        number = number * 10 + static_cast<std::uint64_t>(digit - '0');
    return number;
}

int keep_numbered_backup(const std::string& name, const FileFolder& folder, std::string& kept_as)
{
    std::vector<std::uint64_t> numbers = backup_numbers(name, folder);
    std::uint64_t highest = numbers.empty() ? 0 : numbers.back();
    return keep_under_first_free_name(
        name,
        [&name, highest](int candidate) {
            return numbered_backup_name(name, highest + static_cast<std::uint64_t>(candidate));
        },
        names_tried,
        [&folder](std::string_view from, std::string_view to) { return copy_file_without_replacing(from, to, folder); },
        kept_as);
}

void drop_old_backups(const std::string& name, const FileFolder& folder)
{
    std::vector<std::uint64_t> numbers = backup_numbers(name, folder);
    if (numbers.size() <= static_cast<std::size_t>(numbered_backups_kept))
        return;
    numbers.resize(numbers.size() - numbered_backups_kept);
    for (std::uint64_t number : numbers)
        remove_folder_file(folder, numbered_backup_name(name, number));
}
