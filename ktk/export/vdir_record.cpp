// ---- The record of what a vdir export wrote -------------------------------------------------
#include "ktk/export/vdir_record.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <string_view>
#include <vector>

#include "ktk/database/stored_record.h"

namespace {

constexpr std::string_view record_heading = "ktk-export 1";
// More lines than any export writes (a database holds 65,535 records): the
// rest of a longer file is not read.
constexpr std::uint64_t most_lines_read = 1 << 20;

template <typename Number> bool take_number(std::string_view& line, Number& number, int base = 10)
{
    auto [end, error] = std::from_chars(line.data(), line.data() + line.size(), number, base);
    if (error != std::errc() || end == line.data() + line.size() || *end != ' ')
        return false;
    line.remove_prefix(static_cast<std::size_t>(end - line.data()) + 1);
    return true;
}

// "HASH SIZE INODE MODIFIED CHANGED NAME", the hash in 16 hexadecimal
// digits, the times in nanoseconds; false for a line of another form, and
// for one as long as a read keeps, which may have been cut.
bool read_line(std::string_view line, RecordedCard& card)
{
    constexpr std::size_t hash_digits = 16;
    if (line.size() <= hash_digits || line.size() >= text_line_length_kept || line[hash_digits] != ' ' ||
        !std::all_of(line.begin(), line.begin() + hash_digits,
                     [](char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; }) ||
        !take_number(line, card.hash, 16) || !take_number(line, card.stamp.size) ||
        !take_number(line, card.stamp.inode) || !take_number(line, card.stamp.modified) ||
        !take_number(line, card.stamp.changed) || line.empty())
        return false;
    card.name.assign(line);
    card.stamp.settled = true;
    return true;
}

void put_hex(std::string& line, std::uint64_t value)
{
    static constexpr char digits[] = "0123456789abcdef";
    for (int shift = 60; shift >= 0; shift -= 4)
        line += digits[(value >> shift) & 15];
}

template <typename Number> void put_number(std::string& line, Number number)
{
    char text[24];
    line.append(text, std::to_chars(text, text + sizeof text, number).ptr);
    line += ' ';
}

}  // namespace

std::uint64_t hash_of_card(const std::string& bytes)
{
    return add_to_fnv1a(fnv1a_start, bytes);
}

void read_vdir_record(const FileFolder& folder, std::vector<RecordedCard>& cards)
{
    cards.clear();
    TextFile text;
    assign_text_file(text, vdir_record_name, folder);
    if (open_text_file_for_reading(text) != dos_ok)
        return;
    std::vector<std::string_view> lines;
    std::uint64_t read = 0;
    bool taken = true;
    RecordedCard card;
    while (taken && read < most_lines_read) {
        read_block_lines(text, lines);
        if (lines.empty())
            break;
        for (std::string_view line : lines) {
            // A file of another kind under this name gives nothing.
            if (read++ == 0)
                taken = line == record_heading;
            else if (taken && read_line(line, card))
                cards.push_back(card);
        }
    }
    close_text_file(text);
}

int write_vdir_record(const FileFolder& folder, const std::vector<RecordedCard>& cards)
{
    TextFile text;
    assign_text_file(text, vdir_record_name, folder);
    int result = create_text_file(text);
    write_file_line(text, record_heading);
    std::string line;
    for (const RecordedCard& card : cards) {
        if (!card.stamp.settled)
            continue;
        line.clear();
        put_hex(line, card.hash);
        line += ' ';
        put_number(line, card.stamp.size);
        put_number(line, card.stamp.inode);
        put_number(line, card.stamp.modified);
        put_number(line, card.stamp.changed);
        line += card.name;
        if (line.size() < text_line_length_kept)  // else it would be read cut: left out
            write_file_line(text, line);
    }
    int closed = close_text_file(text);
    return result != dos_ok ? result : closed;
}
