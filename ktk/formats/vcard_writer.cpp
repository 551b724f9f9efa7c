// ---- Writing vCards ------------------------------------------------------------------------
#include "ktk/formats/vcard_writer.h"

#include <cstdio>
#include <string_view>

#include "ktk/formats/birth_number.h"
#include "ktk/formats/phone_numbers.h"
#include "ktk/text/accent_folding.h"
#include "ktk/text/byte_forms.h"
#include "ktk/text/text_codes.h"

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

// Appends a value escaped: each byte's UTF-8 form, its letters in capitals
// (the address book stores only a to z upper-cased: "JáN" goes as "JÁN"),
// escaped where the vCard asks for it.
void append_escaped(std::string& line, std::string_view cp852)
{
    static const ByteFormTable table = make_byte_form_table(
        [](unsigned char byte) { return escaped(capitals_from_cp852(std::string(1, static_cast<char>(byte)))); });
    append_byte_forms(line, cp852, table);
}

// Appends a content line, folded so that no line is longer than 75 octets
// and no character is split.
void append_line(std::string& out, std::string_view line)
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

// A UID (UTF-8) added to `line` as its line holds it: a line break written
// as \n and any other control character left out, so that a UID taken from
// elsewhere (a server's card, kept in the sync state) can neither end the
// card nor start another.
void append_uid(std::string& line, const std::string& uid)
{
    for (char c : uid) {
        if (c == '\n')
            line += "\\n";
        else if (static_cast<unsigned char>(c) >= 0x20 && c != '\x7F')
            line.push_back(c);
    }
}

// The content lines are put together in `line`, whose room serves the
// next one.
void append_property(std::string& out, std::string& line, std::string_view name, const std::string& value)
{
    if (value.empty())
        return;
    line.assign(name);
    line += ':';
    append_escaped(line, value);
    append_line(out, line);
}

// A telephone with its place, marked as a mobile one where it is.
void append_telephone(std::string& out, std::string& line, std::string_view place, const std::string& number)
{
    if (number.empty())
        return;
    line = "TEL;TYPE=";
    line += place;
    line += is_mobile_number(number) ? ",cell:" : ":";
    append_escaped(line, number);
    append_line(out, line);
}

// A card needs a name to be shown by: the person's, else the employment,
// else the record's number.
void append_full_name(std::string& out, std::string& line, const std::array<std::string, field_count>& fields,
                      const VcardForm& form)
{
    const std::string& first = fields[field_first_name];
    const std::string& surname = fields[field_surname];
    line = "FN:";
    if (!first.empty() || !surname.empty()) {
        append_escaped(line, first);
        if (!first.empty() && !surname.empty())
            line += ' ';
        append_escaped(line, surname);
    } else if (!fields[field_employment].empty()) {
        append_escaped(line, fields[field_employment]);
    } else {
        line += form.fallback_name;
    }
    append_line(out, line);
}

}  // namespace

void append_vcard(std::string& out, const std::array<std::string, field_count>& fields, const VcardForm& form)
{
    out += "BEGIN:VCARD\r\nVERSION:";
    out += form.version;
    out += "\r\n";
    std::string line = "PRODID:";
    line += vcard_product;
    append_line(out, line);
    if (!form.uid.empty()) {
        line = "UID:";
        append_uid(line, form.uid);
        append_line(out, line);
    }
    append_full_name(out, line, fields, form);
    line = "N:";
    append_escaped(line, fields[field_surname]);
    line += ';';
    append_escaped(line, fields[field_first_name]);
    line += ";;;";
    append_line(out, line);
    if (!fields[field_street].empty() || !fields[field_town].empty() || !fields[field_postal_code].empty() ||
        !fields[field_country].empty()) {
        line = "ADR;TYPE=home:;;";
        append_escaped(line, fields[field_street]);
        line += ';';
        append_escaped(line, fields[field_town]);
        line += ";;";
        append_escaped(line, fields[field_postal_code]);
        line += ';';
        append_escaped(line, fields[field_country]);
        append_line(out, line);
    }
    append_telephone(out, line, "home", fields[field_home_telephone]);
    append_telephone(out, line, "work", fields[field_work_telephone]);
    append_property(out, line, "TITLE", fields[field_employment]);
    BirthDate date;
    if (birth_date_from_number(fields[field_birth_number], date)) {
        char text[16];
        // vCard 3.0 writes a date as ISO 8601's extended form, 4.0 as its basic one.
        std::snprintf(text, sizeof text, form.version == "3.0" ? "%04d-%02d-%02d" : "%04d%02d%02d", date.year,
                      date.month, date.day);
        line = "BDAY:";
        line += text;
        append_line(out, line);
    }
    append_property(out, line, "X-BIRTH-NUMBER", fields[field_birth_number]);
    append_property(out, line, "NOTE", fields[field_notes]);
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
