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
void append_escaped(std::string& out, std::string_view cp852)
{
    static const ByteFormTable table = make_byte_form_table(
        [](unsigned char byte) { return escaped(capitals_from_cp852(std::string(1, static_cast<char>(byte)))); });
    append_byte_forms(out, cp852, table);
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

// Ends the content line that `out` holds from `start`: each line is put
// together where it ends up, and only one longer than 75 octets (few are)
// is taken out again to be folded.
void end_line(std::string& out, std::size_t start)
{
    if (out.size() - start <= longest_line) {
        out += "\r\n";
        return;
    }
    std::string line = out.substr(start);
    out.resize(start);
    append_line(out, line);
}

// A UID (UTF-8) added to `out` as its line holds it: a line break written
// as \n and any other control character left out, so that a UID taken from
// elsewhere (a server's card, kept in the sync state) can neither end the
// card nor start another.
void append_uid(std::string& out, const std::string& uid)
{
    for (char c : uid) {
        if (c == '\n')
            out += "\\n";
        else if (static_cast<unsigned char>(c) >= 0x20 && c != '\x7F')
            out.push_back(c);
    }
}

void append_property(std::string& out, std::string_view name, const std::string& value)
{
    if (value.empty())
        return;
    std::size_t start = out.size();
    out += name;
    out += ':';
    append_escaped(out, value);
    end_line(out, start);
}

// A telephone with its place, marked as a mobile one where it is.
void append_telephone(std::string& out, std::string_view place, const std::string& number)
{
    if (number.empty())
        return;
    std::size_t start = out.size();
    out += "TEL;TYPE=";
    out += place;
    out += is_mobile_number(number) ? ",cell:" : ":";
    append_escaped(out, number);
    end_line(out, start);
}

// A card needs a name to be shown by: the person's, else the employment,
// else the record's number.
void append_full_name(std::string& out, const std::array<std::string, field_count>& fields, const VcardForm& form)
{
    const std::string& first = fields[field_first_name];
    const std::string& surname = fields[field_surname];
    std::size_t start = out.size();
    out += "FN:";
    if (!first.empty() || !surname.empty()) {
        append_escaped(out, first);
        if (!first.empty() && !surname.empty())
            out += ' ';
        append_escaped(out, surname);
    } else if (!fields[field_employment].empty()) {
        append_escaped(out, fields[field_employment]);
    } else {
        out += form.fallback_name;
    }
    end_line(out, start);
}

void append_address(std::string& out, const std::array<std::string, field_count>& fields)
{
    if (fields[field_street].empty() && fields[field_town].empty() && fields[field_postal_code].empty() &&
        fields[field_country].empty())
        return;
    std::size_t start = out.size();
    out += "ADR;TYPE=home:;;";
    append_escaped(out, fields[field_street]);
    out += ';';
    append_escaped(out, fields[field_town]);
    out += ";;";
    append_escaped(out, fields[field_postal_code]);
    out += ';';
    append_escaped(out, fields[field_country]);
    end_line(out, start);
}

void append_birthday(std::string& out, const std::string& number, const VcardForm& form)
{
    BirthDate date;
    if (!birth_date_from_number(number, date))
        return;
    char text[16];
    // vCard 3.0 writes a date as ISO 8601's extended form, 4.0 as its basic one.
    std::snprintf(text, sizeof text, form.version == "3.0" ? "%04d-%02d-%02d" : "%04d%02d%02d", date.year, date.month,
                  date.day);
    std::size_t start = out.size();
    out += "BDAY:";
    out += text;
    end_line(out, start);
}

}  // namespace

void append_vcard(std::string& out, const std::array<std::string, field_count>& fields, const VcardForm& form)
{
    out += "BEGIN:VCARD\r\nVERSION:";
    out += form.version;
    out += "\r\nPRODID:";
    out += vcard_product;
    out += "\r\n";
    if (!form.uid.empty()) {
        std::size_t start = out.size();
        out += "UID:";
        append_uid(out, form.uid);
        end_line(out, start);
    }
    append_full_name(out, fields, form);
    std::size_t start = out.size();
    out += "N:";
    append_escaped(out, fields[field_surname]);
    out += ';';
    append_escaped(out, fields[field_first_name]);
    out += ";;;";
    end_line(out, start);
    append_address(out, fields);
    append_telephone(out, "home", fields[field_home_telephone]);
    append_telephone(out, "work", fields[field_work_telephone]);
    append_property(out, "TITLE", fields[field_employment]);
    append_birthday(out, fields[field_birth_number], form);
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
