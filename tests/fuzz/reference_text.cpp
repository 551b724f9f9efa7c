// ---- Reference models of the text rules ------------------------------------------------
#include "tests/fuzz/reference_text.h"

#include <algorithm>

namespace {
constexpr char end_mark = 26;
constexpr std::size_t end_mark_window = 128;
constexpr long number_cap = 100000;
}  // namespace

// ---- Text lines ----------------------------------------------------------------

std::vector<std::string> reference_lines(std::string_view bytes)
{
    std::string_view data = bytes.substr(0, bytes.find(end_mark));
    std::vector<std::string> lines;
    while (!data.empty()) {
        std::size_t line_end = data.find('\r');
        std::string_view text = data.substr(0, line_end);
        lines.emplace_back(text.substr(0, reference_line_limit));
        if (line_end == std::string_view::npos)
            break;
        data.remove_prefix(line_end + 1);
        if (!data.empty() && data.front() == '\n')
            data.remove_prefix(1);
    }
    return lines;
}

std::string reference_line(const std::vector<std::string>& lines, std::size_t index)
{
    return index < lines.size() ? lines[index] : std::string();
}

std::string reference_append_cut(std::string_view bytes)
{
    std::size_t window_start = bytes.size() > end_mark_window ? bytes.size() - end_mark_window : 0;
    std::size_t mark = bytes.find(end_mark, window_start);
    return std::string(bytes.substr(0, mark));
}

StoredEnding reference_stored_ending(std::string_view bytes)
{
    StoredEnding ending;
    std::string_view rest = bytes;
    if (rest.ends_with("\r\n"))
        rest.remove_suffix(2);
    else if (rest.ends_with('\r'))
        rest.remove_suffix(1);
    ending.has_line_end = rest.size() != bytes.size();
    std::size_t last_cr = rest.rfind('\r');
    if (last_cr != std::string_view::npos) {
        rest.remove_prefix(last_cr + 1);
        if (rest.starts_with('\n'))
            rest.remove_prefix(1);
    }
    ending.last_line = std::string(rest);
    return ending;
}

// ---- Numbers -------------------------------------------------------------------

std::optional<long> reference_number(std::string_view text)
{
    std::size_t first = text.find_first_not_of(' ');
    if (first == std::string_view::npos)
        return std::nullopt;
    text.remove_prefix(first);
    long sign = 1;
    if (text.starts_with('+') || text.starts_with('-')) {
        sign = text.front() == '-' ? -1 : 1;
        text.remove_prefix(1);
    }
    const std::string_view decimal = "0123456789";
    const std::string_view hexadecimal = "0123456789abcdef";
    long base = 10;
    if (text.starts_with('$')) {
        base = 16;
        text.remove_prefix(1);
    }
    if (text.empty())
        return std::nullopt;
    long value = 0;
    for (char c : text) {
        char lower = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
        std::size_t digit = (base == 10 ? decimal : hexadecimal).find(lower);
        if (digit == std::string_view::npos)
            return std::nullopt;
        value = std::min(number_cap, value * base + static_cast<long>(digit));
    }
    return sign * value;
}

bool fits_counter(long value)
{
    return value >= -32768 && value <= 32767;
}

std::int16_t wrapped_counter(long value)
{
    long wrapped = ((value + 32768) % 65536 + 65536) % 65536 - 32768;
    return static_cast<std::int16_t>(wrapped);
}

std::optional<std::int16_t> reference_separator_number(std::string_view line)
{
    if (!line.starts_with("--"))
        return std::nullopt;
    std::string_view digits = line.substr(2);
    bool negative = digits.starts_with('-');
    if (negative)
        digits.remove_prefix(1);
    if (digits.empty() || digits.size() > 5 || (digits.size() > 1 && digits.front() == '0'))
        return std::nullopt;
    if (!std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    long value = std::stol(std::string(digits));
    if (negative)
        value = -value;
    if (!fits_counter(value) || (negative && value == 0))
        return std::nullopt;
    return static_cast<std::int16_t>(value);
}

std::string reference_separator(std::int16_t number)
{
    long value = number;
    std::string digits;
    long magnitude = value < 0 ? -value : value;
    do {
        digits.insert(digits.begin(), static_cast<char>('0' + magnitude % 10));
        magnitude /= 10;
    } while (magnitude > 0);
    return "--" + std::string(value < 0 ? "-" : "") + digits;
}

// ---- Characters and paths -------------------------------------------------------

std::string reference_upper_case(std::string_view text)
{
    std::string upper(text);
    for (char& c : upper) {
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - ('a' - 'A'));
    }
    return upper;
}

bool moves_the_cursor(char c)
{
    return c == 7 || c == 8 || c == 10 || c == 13;
}

std::optional<SystemPath> reference_system_path(std::string_view dos_path, std::size_t max_length)
{
    std::string path(dos_path.substr(0, max_length));
    char drive = static_cast<char>(path.empty() ? 0 : path[0] | 0x20);
    if (path.size() >= 2 && path[1] == ':' && drive >= 'a' && drive <= 'z') {
        if (drive != 'c')
            return std::nullopt;
        path.erase(0, 2);
        if (path.empty())
            path = ".";
    }
    std::replace(path.begin(), path.end(), '\\', '/');
    SystemPath system;
    system.was_empty = path.empty();
    system.path = path.substr(0, path.find('\0'));
    return system;
}
