// ---- Separator lines, stored values, backups and the end of the database file -----------
#include "book_files/database_format.h"

#include "book_files/counter_text.h"
#include "platform/dos_files/dos_files.h"

std::string separator_line(std::int16_t number)
{
    return "--" + text_from_count(number);
}

bool parse_separator_line(std::string_view line, std::int16_t& number)
{
    if (line.size() < 3 || line.substr(0, 2) != "--")
        return false;
    std::string_view digits = line.substr(2);
    std::int16_t value = count_from_text(digits);
    if (text_from_count(value) != digits)
        return false;
    number = value;
    return true;
}

bool is_separator_form(std::string_view line)
{
    return line.size() > 2 && line.substr(0, 2) == "--" && is_count_text(line.substr(2));
}

std::string_view separator_number_text(std::string_view line)
{
    return line.size() > 2 ? line.substr(2, 6) : std::string_view{};
}

bool record_number_from_separator(std::string_view line, std::int16_t& number)
{
    std::int16_t count = 0;
    if (!count_unless_out_of_range(separator_number_text(line), count))
        return false;
    number = static_cast<std::int16_t>(count - 1);
    return true;
}

std::int16_t last_number_in_sequence(std::uint64_t records)
{
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(records + 1));
}

void upper_case_stored(std::string& value)
{
    for (char& c : value)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
}

// ---- Backups ----------------------------------------------------------------------

namespace {
// Enough names for any folder a person keeps; past this the names are
// probably cut to the same text and can never be free.
constexpr int max_backup_candidates = 1000;
}  // namespace

std::string backup_name_for(std::string_view name, int candidate)
{
    std::string backup = std::string(name) + ".bak";
    if (candidate > 1)
        backup += std::to_string(candidate);
    return backup;
}

int keep_under_backup_name(std::string_view name, const KeepOperation& keep, std::string& kept_as)
{
    return keep_under_first_free_name(
        name, [name](int candidate) { return backup_name_for(name, candidate); }, max_backup_candidates, keep, kept_as);
}

int keep_under_first_free_name(std::string_view name, const BackupNaming& naming, int candidates,
                               const KeepOperation& keep, std::string& kept_as)
{
    kept_as.clear();
    for (int candidate = 1; candidate <= candidates; ++candidate) {
        std::string backup = naming(candidate);
        int result = keep(name, backup);
        if (result == dos_ok) {
            kept_as = backup;
            return dos_ok;
        }
        if (result == dos_file_not_found || result == dos_path_not_found)
            return dos_ok;  // nothing to keep
        if (result != dos_file_exists)
            return result;
    }
    return dos_file_exists;
}

// ---- The end of the file --------------------------------------------------------------

namespace {
// A separator is at most 8 characters; the tail holds it with its line ends
// and the line end before it.
constexpr std::size_t tail_length = 16;
}  // namespace

DatabaseEnding read_database_ending(std::string_view name, const FileFolder& folder)
{
    DatabaseEnding ending;
    KeptTail kept;
    if (read_tail_kept_by_appending(name, tail_length, kept, folder) != 0)
        return ending;
    ending.text_length = kept.length;
    if (kept.bytes.empty())
        return ending;

    std::string_view rest = kept.bytes;
    if (rest.ends_with("\r\n"))
        rest.remove_suffix(2);
    else if (rest.ends_with('\r'))
        rest.remove_suffix(1);
    else
        ending.needs_line_end = true;

    std::size_t line_start = rest.rfind('\r');
    if (line_start == std::string_view::npos) {
        if (!kept.whole)
            return ending;  // the last line is longer than any separator
        line_start = 0;
    } else {
        ++line_start;
        if (line_start < rest.size() && rest[line_start] == '\n')
            ++line_start;
    }
    std::int16_t number = 0;
    if (parse_separator_line(rest.substr(line_start), number)) {
        ending.ends_with_separator = true;
        ending.last_number = number;
    }
    return ending;
}
