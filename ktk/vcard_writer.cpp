// ---- Writing vCards ------------------------------------------------------------------------
#include "ktk/vcard_writer.h"

#include <cstdio>

#include "ktk/birth_number.h"
#include "ktk/text_codes.h"

namespace {

constexpr std::size_t longest_line = 75;

// A text value with its special characters escaped.
std::string escaped(const std::string& cp852)
{
    std::string out;
    for (char c : utf8_from_cp852(cp852)) {
        switch (c) {
        case '\\':
            out += "\\\\";
            break;
        case ',':
            out += "\\,";
            break;
        case ';':
            out += "\\;";
            break;
        case '\n':
            out += "\\n";
            break;
        default:
            out.push_back(c);
        }
    }
    return out;
}

// Appends a content line, folded so that no line is longer than 75 octets
// and no character is split.
void append_line(std::string& out, const std::string& line)
{
    std::size_t start = 0;
    std::size_t room = longest_line;
    while (line.size() - start > room) {
        std::size_t cut = start + room;
        while (cut > start && (static_cast<unsigned char>(line[cut]) & 0xC0) == 0x80)
            --cut;
        out.append(line, start, cut - start);
        out += "\r\n ";
        start = cut;
        room = longest_line - 1;  // the blank that starts a folded line counts
    }
    out.append(line, start, std::string::npos);
    out += "\r\n";
}

void append_property(std::string& out, const char* name, const std::string& value)
{
    if (!value.empty())
        append_line(out, std::string(name) + ":" + escaped(value));
}

std::string full_name(const std::array<std::string, field_count>& fields)
{
    const std::string& first = fields[field_first_name];
    const std::string& surname = fields[field_surname];
    if (first.empty() || surname.empty())
        return first + surname;
    return first + " " + surname;
}

}  // namespace

void append_vcard(std::string& out, const std::array<std::string, field_count>& fields)
{
    out += "BEGIN:VCARD\r\nVERSION:4.0\r\n";
    append_line(out, "FN:" + escaped(full_name(fields)));
    append_line(out, "N:" + escaped(fields[field_surname]) + ";" + escaped(fields[field_first_name]) + ";;;");
    if (!fields[field_street].empty() || !fields[field_town].empty() || !fields[field_postal_code].empty() ||
        !fields[field_country].empty())
        append_line(out, "ADR;TYPE=home:;;" + escaped(fields[field_street]) + ";" + escaped(fields[field_town]) +
                             ";;" + escaped(fields[field_postal_code]) + ";" + escaped(fields[field_country]));
    append_property(out, "TEL;TYPE=home", fields[field_home_telephone]);
    append_property(out, "TEL;TYPE=work", fields[field_work_telephone]);
    append_property(out, "TITLE", fields[field_employment]);
    BirthDate date;
    if (birth_date_from_number(fields[field_birth_number], date)) {
        char text[16];
        std::snprintf(text, sizeof text, "%04d%02d%02d", date.year, date.month, date.day);
        append_line(out, std::string("BDAY:") + text);
    }
    append_property(out, "X-BIRTH-NUMBER", fields[field_birth_number]);
    append_property(out, "NOTE", fields[field_notes]);
    out += "END:VCARD\r\n";
}

void append_vcard_line(std::string& out, const std::string& line)
{
    append_line(out, line);
}
