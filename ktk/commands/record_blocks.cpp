// ---- Records as blocks of labelled lines -------------------------------------------------
#include "ktk/commands/record_blocks.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstring>
#include <string_view>

#include "ktk/text/text_codes.h"

namespace {

constexpr std::size_t indent = 2;
constexpr std::size_t label_width = 24;  // "Telefon do zamestnania: "
constexpr std::size_t narrowest_value = 16;

// The start of each field's first line, the indent and the label padded to
// its width, and last one of blanks for the lines that continue a value.
using LineStart = std::array<char, indent + label_width>;
constexpr std::array<LineStart, field_count + 1> line_starts = [] {
    std::array<LineStart, field_count + 1> starts{};
    for (std::size_t field = 0; field <= field_count; ++field) {
        starts[field].fill(' ');
        if (field < field_count)
            std::copy(field_labels[field].begin(), field_labels[field].end(), starts[field].begin() + indent);
    }
    return starts;
}();
constexpr const LineStart& continued_line = line_starts[field_count];

// Writes one line of the block at `at` and gives its end: its start (the
// label, or blanks on the lines that continue a value), then the piece of
// the value. A line with no value ends at its label's colon.
char* write_line(char* at, const LineStart& start, std::string_view piece)
{
    std::memcpy(at, start.data(), start.size());
    char* end = write_display_from_cp852(at + start.size(), piece);
    if (piece.empty()) {
        while (end > at && end[-1] == ' ')
            --end;
    }
    *end++ = '\n';
    return end;
}

// Whether a value of `length` characters goes on more than one line.
bool is_wrapped(std::size_t length, std::size_t width)
{
    return width != 0 && length > width;
}

// Room for the lines of a value at their longest: each piece on a line of
// its own (there are at most as many pieces as characters).
std::size_t room_for_value(std::size_t length, std::size_t width)
{
    std::size_t lines = is_wrapped(length, width) ? length : 1;
    return lines * (indent + label_width + 1) + length * longest_display_form;
}

// Splits a value into lines of at most `width` characters, at blanks where
// it can. Values are code page 852, one byte to a character on the screen.
char* write_value(char* at, const LineStart& first, std::string_view value, std::size_t width)
{
    if (!is_wrapped(value.size(), width))
        return write_line(at, first, value);
    const LineStart* start_of_line = &first;
    std::size_t start = 0;
    while (value.size() - start > width) {
        std::size_t cut = value.rfind(' ', start + width);
        if (cut == std::string_view::npos || cut <= start)
            cut = start + width;
        at = write_line(at, *start_of_line, value.substr(start, cut - start));
        start_of_line = &continued_line;
        start = cut;
        while (start < value.size() && value[start] == ' ')
            ++start;
    }
    if (start < value.size())
        at = write_line(at, *start_of_line, value.substr(start));
    return at;
}

}  // namespace

void append_record_block(std::string& out, const FramedRecord& record, int columns)
{
    char heading[16] = "Record ";
    char* heading_end = heading + 7;
    if (record.number_known)
        heading_end = std::to_chars(heading_end, heading + sizeof heading, record.number).ptr;
    else
        *heading_end++ = '?';
    *heading_end++ = '\n';
    out.append(heading, heading_end);
    std::size_t width = 0;
    if (columns > 0) {
        std::size_t room = static_cast<std::size_t>(columns) - 1;  // the last column moves some terminals on
        width = room > indent + label_width + narrowest_value ? room - indent - label_width : narrowest_value;
    }
    // The fields are written in place, in room made once for their longest
    // form, and the block is then cut to what they took.
    std::size_t room = 1;
    for (const std::string& value : record.fields)
        room += room_for_value(value.size(), width);
    std::size_t start = out.size();
    out.resize(start + room);
    char* end = out.data() + start;
    for (int field = 0; field < field_count; ++field)
        end = write_value(end, line_starts[field], record.fields[field], width);
    *end++ = '\n';
    out.resize(static_cast<std::size_t>(end - out.data()));
}

std::string record_block(const FramedRecord& record, int columns)
{
    std::string block;
    append_record_block(block, record, columns);
    return block;
}
