// ---- Records one line each -------------------------------------------------------------
#include "ktk/commands/brief_lines.h"

#include <algorithm>

#include "ktk/text/accent_folding.h"
#include "ktk/text/joined_text.h"
#include "ktk/text/text_codes.h"

namespace {

// Six columns hold the longest std::int16_t, "-32768", so the number column never has to cut a
// number.
constexpr std::size_t number_width = 6;  // "-32768"
constexpr std::size_t name_width = 28;
constexpr std::size_t town_width = 16;

// Pads or cuts a code page 852 value (one byte to a character) to `width`.
std::string in_column(const std::string& value, std::size_t width, bool cut)
{
    // One byte is one character here, so cutting by bytes cannot split a letter. Without `cut` a
    // longer value keeps its length and pushes the later columns right.
    std::string text = cut && value.size() > width ? value.substr(0, width) : value;
    if (text.size() < width)
        text.append(width - text.size(), ' ');
    return text;
}

}  // namespace

BriefLine brief_line_of(const FramedRecord& record, std::uint64_t position)
{
    BriefLine line;
    line.number_known = record.number_known;
    line.number = record.number;
    line.position = position;
    line.name = joined(record.fields[field_surname], record.fields[field_first_name], " ");
    if (line.name.empty())
        line.name = record.fields[field_employment];  // a firm's record
    line.town = record.fields[field_town];
    line.phones = joined(record.fields[field_home_telephone], record.fields[field_work_telephone], ", ");
    return line;
}

// Whatever isn't "town" gives the name as key, "number" too, so ordering by number is left to the
// caller.
void append_sort_key(std::string& key, const BriefLine& line, const std::string& by)
{
    key += folded_from_cp852(by == "town" ? line.town + '\x01' + line.name : line.name);
}

std::string brief_text(const BriefLine& line, int columns)
{
    std::string number = line.number_known ? std::to_string(line.number) : "?";
    std::string text(number_width > number.size() ? number_width - number.size() : 0, ' ');
    text += number + "  ";
    bool cut = columns > 0;
    std::size_t name = name_width;
    std::size_t town = town_width;
    std::size_t room = cut ? static_cast<std::size_t>(columns) - 1 : 0;  // the last column moves some terminals on
    // A narrow terminal shares what it has between name and town.
    if (cut && room < text.size() + name_width + town_width + 4 + 12) {
        // The 4 is the two gaps, the 12 what stays for telephones. With 60 columns room is 59 and
        // the number part 8, so left is 35: name 23, town 12. The fallback of 2 keeps the unsigned
        // subtraction from wrapping.
        std::size_t left = room > text.size() + 4 + 12 ? room - text.size() - 4 - 12 : 2;
        name = std::max<std::size_t>(1, left * 2 / 3);
        town = std::max<std::size_t>(1, left - name);
    }
    std::string cp852 = in_column(line.name, name, cut) + "  " + in_column(line.town, town, cut) + "  " + line.phones;
    // The cut comes before the conversion to UTF-8, while bytes still count columns; afterwards an
    // accented letter takes more than one byte.
    if (cut && text.size() + cp852.size() > room)
        cp852.resize(room > text.size() ? room - text.size() : 0);
    while (!cp852.empty() && cp852.back() == ' ')
        cp852.pop_back();
    append_display_from_cp852(text, cp852);
    return text + "\n";
}
