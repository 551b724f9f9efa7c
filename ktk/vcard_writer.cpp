// ---- Writing vCards ------------------------------------------------------------------------
#include "ktk/vcard_writer.h"

#include <cstdio>

#include "ktk/birth_number.h"
#include "ktk/phone_numbers.h"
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

// A UID (UTF-8) as its line holds it: a line break written as \n and any
// other control character left out, so that a UID taken from elsewhere (a
// server's card, kept in the sync state) can neither end the card nor start
// another.
std::string uid_text(const std::string& uid)
{
    std::string out;
    for (char c : uid) {
        if (c == '\n')
            out += "\\n";
        else if (static_cast<unsigned char>(c) >= 0x20 && c != '\x7F')
            out.push_back(c);
    }
    return out;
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

// A telephone with its place, marked as a mobile one where it is.
void append_telephone(std::string& out, const char* place, const std::string& number)
{
    if (!number.empty())
        append_line(out, std::string("TEL;TYPE=") + place + (is_mobile_number(number) ? ",cell:" : ":") + escaped(number));
}

}  // namespace

void append_vcard(std::string& out, const std::array<std::string, field_count>& fields, const VcardForm& form)
{
    out += "BEGIN:VCARD\r\nVERSION:" + form.version + "\r\n";
    append_line(out, std::string("PRODID:") + vcard_product);
    if (!form.uid.empty())
        append_line(out, "UID:" + uid_text(form.uid));
    // A card needs a name to be shown by: the person's, else the employment,
    // else the record's number.
    std::string name = full_name(fields);
    if (name.empty())
        name = fields[field_employment];
    append_line(out, "FN:" + (name.empty() ? form.fallback_name : escaped(name)));
    append_line(out, "N:" + escaped(fields[field_surname]) + ";" + escaped(fields[field_first_name]) + ";;;");
    if (!fields[field_street].empty() || !fields[field_town].empty() || !fields[field_postal_code].empty() ||
        !fields[field_country].empty())
        append_line(out, "ADR;TYPE=home:;;" + escaped(fields[field_street]) + ";" + escaped(fields[field_town]) +
                             ";;" + escaped(fields[field_postal_code]) + ";" + escaped(fields[field_country]));
    append_telephone(out, "home", fields[field_home_telephone]);
    append_telephone(out, "work", fields[field_work_telephone]);
    append_property(out, "TITLE", fields[field_employment]);
    BirthDate date;
    if (birth_date_from_number(fields[field_birth_number], date)) {
        char text[16];
        // vCard 3.0 writes a date as ISO 8601's extended form, 4.0 as its basic one.
        std::snprintf(text, sizeof text, form.version == "3.0" ? "%04d-%02d-%02d" : "%04d%02d%02d", date.year,
                      date.month, date.day);
        append_line(out, std::string("BDAY:") + text);
    }
    append_property(out, "X-BIRTH-NUMBER", fields[field_birth_number]);
    append_property(out, "NOTE", fields[field_notes]);
    out += "END:VCARD\r\n";
}

void append_vcard(std::string& out, const std::array<std::string, field_count>& fields)
{
    append_vcard(out, fields, VcardForm{});
}

void append_vcard_line(std::string& out, const std::string& line)
{
    append_line(out, line);
}
