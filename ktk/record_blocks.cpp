// ---- Records as blocks of labelled lines -------------------------------------------------
#include "ktk/record_blocks.h"

#include <vector>

#include "ktk/text_codes.h"

namespace {

constexpr std::size_t indent = 2;
constexpr std::size_t label_width = 24;  // "Telefon do zamestnania: "
constexpr std::size_t narrowest_value = 16;

// Splits a value into lines of at most `width` characters, at blanks where
// it can. Values are code page 852, one byte to a character on the screen.
std::vector<std::string> wrapped(const std::string& value, std::size_t width)
{
    std::vector<std::string> lines;
    if (width == 0 || value.size() <= width) {
        lines.push_back(value);
        return lines;
    }
    std::size_t start = 0;
    while (value.size() - start > width) {
        std::size_t cut = value.rfind(' ', start + width);
        if (cut == std::string::npos || cut <= start)
            cut = start + width;
        lines.push_back(value.substr(start, cut - start));
        start = cut;
        while (start < value.size() && value[start] == ' ')
            ++start;
    }
    if (start < value.size())
        lines.push_back(value.substr(start));
    return lines;
}

}  // namespace

std::string record_block(const FramedRecord& record, int columns)
{
    std::string block = record.number_known ? "Record " + std::to_string(record.number) : "Record ?";
    block += "\n";
    std::size_t width = 0;
    if (columns > 0) {
        std::size_t room = static_cast<std::size_t>(columns) - 1;  // the last column moves some terminals on
        width = room > indent + label_width + narrowest_value ? room - indent - label_width : narrowest_value;
    }
    for (int field = 0; field < field_count; ++field) {
        std::string label(field_labels[field]);
        label.resize(label_width, ' ');
        bool first = true;
        for (const std::string& piece : wrapped(record.fields[field], width)) {
            block += std::string(indent, ' ') + (first ? label : std::string(label_width, ' '));
            append_display_from_cp852(block, piece);
            while (!block.empty() && block.back() == ' ' && piece.empty())
                block.pop_back();
            block += "\n";
            first = false;
        }
    }
    block += "\n";
    return block;
}
