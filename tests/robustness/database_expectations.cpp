// ---- Database checks for robustness tests --------------------------------------------
#include "tests/robustness/database_expectations.h"

#include <fstream>
#include <sstream>

#include "addressbook/database_file.h"

namespace fs = std::filesystem;

// Only the pair "\r\n" ends a line; a lone "\n" stays inside it. Empty input gives no lines.
std::vector<std::string> split_dos_lines(const std::string& bytes)
{
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (;;) {
        std::size_t end = bytes.find("\r\n", start);
        if (end == std::string::npos)
            break;
        lines.push_back(bytes.substr(start, end - start));
        start = end + 2;
    }
    // A tail without a line end is kept but marked, so a line cut off there no longer compares
    // equal to its plain text.
    if (start < bytes.size())
        lines.push_back(bytes.substr(start) + " <no line end>");
    return lines;
}

// Returns an empty string when the database is whole, otherwise the first thing found wrong,
// worded for a test message.
std::string check_database_whole(const std::string& bytes)
{
    std::vector<std::string> lines = split_dos_lines(bytes);
    if (lines.empty() || lines[0] != "--1")
        return "does not start with --1";
    // The opening "--1" stands alone and each record adds 12 lines, eleven fields and a separator,
    // so 1, 13 and 25 lines are valid.
    if (lines.size() % 12 != 1)
        return "has " + std::to_string(lines.size()) + " lines, not 1 + 12 per record";
    std::int16_t previous = 1;
    for (std::size_t line = 12; line < lines.size(); line += 12) {
        std::int16_t number = 0;
        if (!parse_separator_line(lines[line], number))
            return "line " + std::to_string(line + 1) + " is no separator: " + lines[line];
        // The numbers run on from the opening 1. The cast keeps the expected number within 16
        // bits, so 32767 is followed by -32768.
        if (number != static_cast<std::int16_t>(previous + 1))
            return "separator " + lines[line] + " does not follow " + std::to_string(previous);
        previous = number;
    }
    return "";
}

// Searches every regular file below the folder, whatever its name, and needs only one full copy of
// the record.
bool record_is_stored(const fs::path& folder, const StoredRecord& record)
{
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        if (!entry.is_regular_file())
            continue;
        std::ifstream in(entry.path(), std::ios::binary);
        std::ostringstream bytes;
        bytes << in.rdbuf();
        std::vector<std::string> lines = split_dos_lines(bytes.str());
        // A record is the eleven lines after any line that starts with "--", whatever its number.
        // The bound keeps the last field in range, so files that are too short are passed over.
        for (std::size_t line = 1; line + 11 <= lines.size(); ++line) {
            if (lines[line - 1].rfind("--", 0) != 0)
                continue;
            bool same = true;
            for (std::size_t field = 0; field < 11 && same; ++field)
                same = lines[line + field] == record[field];
            if (same)
                return true;
        }
    }
    return false;
}
