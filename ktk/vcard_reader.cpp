// ---- The vCard grammar ---------------------------------------------------------------------
//
//   file         = *(blank-line / vcard)
//   vcard        = "BEGIN:VCARD" EOL *contentline "END:VCARD" EOL   (names in any case)
//   contentline  = [group "."] name *(";" param) ":" value EOL
//   group, name  = 1*(ALPHA / DIGIT / "-")
//   param        = param-name "=" param-value *("," param-value)
//                / param-value                       ; 2.1: a bare TYPE such as HOME
//   param-value  = DQUOTE *(any but DQUOTE) DQUOTE / *(any but ";" ":" ",")
//                                                    ; in quotes ^n ^^ ^' stand for
//                                                    ; line feed, ^ and DQUOTE (RFC 6868)
//   EOL          = CRLF / LF
//
// Folding: a line that begins with a blank or a tab continues the one before,
// less that one character. Quoted-printable values (ENCODING=QUOTED-PRINTABLE,
// or 2.1's bare QUOTED-PRINTABLE) go on over lines that end with "=". A 2.1
// value in BASE64 goes on over the lines after it that hold no ":", up to an
// empty line. CHARSET names the value's character set; without it a value is
// UTF-8. Text escapes: \\ \n \N \, \; \:.
#include "ktk/vcard_reader.h"

#include <cctype>

#include "ktk/text_codes.h"
#include "platform/codepage/charsets.h"

namespace {

// Reads vCards one at a time from lines of input and turns each into a list of properties with
// upper-case names and, except for BASE64 ones, UTF-8 values. read_vcard looks for the BEGIN line,
// then calls read_property until END. That takes an unfolded line, has parse_content_line split it
// and adds the lines an encoded value runs over; decode_value then undoes quoted-printable and the
// character set. The reader carries one line read ahead and the error between these steps.
// Backslash escapes stay in the values until vcard_text or vcard_components resolves them.
std::string upper(std::string text)
{
    // Without the cast to unsigned char, a byte above 0x7F would be negative where char is signed,
    // and toupper is not defined for that.
    for (char& c : text)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

bool is_name_character(char c)
{
    return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '-';
}

// Gives false in every case, so that a caller can record the error and return in one statement.
bool fail(VcardReader& reader, std::uint64_t line, const std::string& why)
{
    reader.error = why;
    reader.error_line = line;
    return false;
}

// ---- Physical lines ----

bool take_physical_line(VcardReader& reader, std::string& line)
{
    // The line put back comes before any new input, or lines would change their order.
    if (reader.has_next) {
        reader.has_next = false;
        line = std::move(reader.next);
        return true;
    }
    return next_input_line(reader.input, line);
}

// There is room for one line only: a second one put back before the first is taken again would
// replace it.
void put_back(VcardReader& reader, std::string line)
{
    reader.next = std::move(line);
    reader.has_next = true;
}

// A logical line: the physical line with the folded lines after it.
bool take_unfolded_line(VcardReader& reader, std::string& line, std::uint64_t& number)
{
    if (!take_physical_line(reader, line))
        return false;
    // Noted before the loop below reads ahead, so an error names the line where the property
    // begins and not its last folded one.
    number = reader.input.line_number;
    std::string more;
    while (take_physical_line(reader, more)) {
        if (more.empty() || (more[0] != ' ' && more[0] != '\t')) {
            // The end of a logical line shows only in the line after it, which has to be kept for
            // the next call.
            put_back(reader, std::move(more));
            break;
        }
        // Only the first character goes; further blanks belong to the value. "NOTE:ab" followed by
        // "  cd" gives "NOTE:ab cd".
        line.append(more, 1, std::string::npos);
    }
    return true;
}

// ---- A content line ----

// Reads a parameter value at `at`: quoted, or up to ";" ":" ",".
std::string take_parameter_value(const std::string& line, std::size_t& at)
{
    std::string value;
    if (at < line.size() && line[at] == '"') {
        ++at;
        while (at < line.size() && line[at] != '"') {
            // Any other character after "^" leaves the "^" as it is, and the next round takes that
            // character as usual.
            if (line[at] == '^' && at + 1 < line.size()) {
                char next = line[at + 1];
                if (next == 'n' || next == '^' || next == '\'') {
                    value.push_back(next == 'n' ? '\n' : next == '^' ? '^' : '"');
                    at += 2;
                    continue;
                }
            }
            value.push_back(line[at++]);
        }
        if (at < line.size())
            ++at;  // the closing quote
        return value;
    }
    // The delimiter is left for the caller, which tells by it whether another value, another
    // parameter or the property's value follows.
    while (at < line.size() && line[at] != ';' && line[at] != ':' && line[at] != ',')
        value.push_back(line[at++]);
    return value;
}

bool parse_content_line(VcardReader& reader, const std::string& line, std::uint64_t number, VcardProperty& property)
{
    property = VcardProperty{};
    property.line = number;
    std::size_t at = 0;
    while (at < line.size() && is_name_character(line[at]))
        ++at;
    // The group is dropped: "item1.TEL:123" gives the name TEL. A line that starts with "." has no
    // group before it, so its name stays empty and it is refused below.
    if (at < line.size() && line[at] == '.' && at > 0) {  // a group
        std::size_t name_start = ++at;
        while (at < line.size() && is_name_character(line[at]))
            ++at;
        property.name = upper(line.substr(name_start, at - name_start));
    } else {
        property.name = upper(line.substr(0, at));
    }
    if (property.name.empty())
        return fail(reader, number, "not a vCard line (a property name, then \":\", is expected)");
    while (at < line.size() && line[at] == ';') {
        ++at;
        std::size_t name_start = at;
        while (at < line.size() && is_name_character(line[at]))
            ++at;
        std::string name = upper(line.substr(name_start, at - name_start));
        if (at < line.size() && line[at] == '=') {
            ++at;
            property.parameters.emplace_back(name, take_parameter_value(line, at));
            // Each value after a comma becomes a parameter of its own under the same name:
            // TYPE=home,voice gives two TYPE entries. A quoted "home,voice" stays one entry, which
            // has_type splits later.
            while (at < line.size() && line[at] == ',') {
                ++at;
                property.parameters.emplace_back(name, take_parameter_value(line, at));
            }
        } else {
            // Bare encodings land under TYPE as well, so is_quoted_printable and is_base64 look
            // there too.
            property.parameters.emplace_back("TYPE", name);  // 2.1: TEL;HOME;VOICE:
        }
    }
    // An opening quote that is never closed takes in the rest of the line, colon included, and so
    // ends here.
    if (at >= line.size() || line[at] != ':')
        return fail(reader, number, "not a vCard line (\":\" is missing after " + property.name + ")");
    property.value = line.substr(at + 1);
    return true;
}

// Gives the first value under the name, which must be in upper case as the stored names are. An
// absent parameter and one with an empty value both give an empty string.
std::string parameter(const VcardProperty& property, const std::string& name)
{
    for (const auto& [key, value] : property.parameters)
        if (key == name)
            return value;
    return {};
}

// ---- Encodings and character sets ----

int hex_value(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

std::string quoted_printable_decoded(const std::string& value)
{
    std::string out;
    for (std::size_t i = 0; i < value.size(); ++i) {
        // An "=" without two hexadecimal digits after it is kept as text. "=C5" gives 12 * 16 + 5
        // = 197, the byte 0xC5, and the two digits are then skipped.
        if (value[i] == '=' && i + 2 < value.size() && hex_value(value[i + 1]) >= 0 &&
            hex_value(value[i + 2]) >= 0) {
            out.push_back(static_cast<char>(hex_value(value[i + 1]) * 16 + hex_value(value[i + 2])));
            i += 2;
        } else {
            out.push_back(value[i]);
        }
    }
    return out;
}

bool is_quoted_printable(const VcardProperty& property)
{
    for (const auto& [key, value] : property.parameters)
        if ((key == "ENCODING" || key == "TYPE") && upper(value) == "QUOTED-PRINTABLE")
            return true;
    return false;
}

bool is_base64(const VcardProperty& property)
{
    // Parameter values keep the case they were written in, unlike names, so they are raised before
    // comparing.
    std::string encoding = upper(parameter(property, "ENCODING"));
    return encoding == "BASE64" || encoding == "B" || has_type(property, "BASE64");
}

bool valid_utf8(const std::string& text)
{
    std::size_t position = 0;
    char32_t character = 0;
    while (position < text.size())
        if (!next_utf8(text, position, character))
            return false;
    return true;
}

// The value in UTF-8, from the character set its CHARSET names.
bool decode_value(VcardReader& reader, VcardProperty& property)
{
    // Has to come before the character set: the "=XX" codes stand for bytes in that set, and only
    // the decoded bytes can be checked or converted.
    if (is_quoted_printable(property))
        property.value = quoted_printable_decoded(property.value);
    std::string charset = upper(parameter(property, "CHARSET"));
    if (charset.empty() || charset == "UTF-8" || charset == "UTF8") {
        // UTF-8 needs no conversion but is still checked, so that later steps can count on valid
        // text.
        if (!valid_utf8(property.value))
            return fail(reader, property.line,
                        property.name + ": the value is not UTF-8, and no CHARSET names its character set");
        return true;
    }
    std::string converted;
    if (!convert_charset(property.value, charset, "UTF-8", false, converted))
        return fail(reader, property.line, property.name + ": the value is not in the character set " + charset);
    property.value = converted;
    return true;
}

// ---- Whole properties ----

// Reads the next property of a card, with everything its value runs over.
bool read_property(VcardReader& reader, const std::string& version, VcardProperty& property)
{
    std::string line;
    std::uint64_t number = 0;
    // Blank lines inside a card are skipped. False means either the end of the input or a line
    // that could not be parsed; only the latter sets the reader's error.
    do {
        if (!take_unfolded_line(reader, line, number))
            return false;
    } while (line.find_first_not_of(" \t") == std::string::npos);
    if (!parse_content_line(reader, line, number, property))
        return false;
    if (is_quoted_printable(property)) {
        std::string more;
        // The "=" at the end is a soft line break: it is removed and the next line joined on, then
        // the new end is tested. "ab=", "cd=", "ef" give "abcdef". Physical lines are taken
        // because these lines need no blank in front. If the input ends first, the "=" stays.
        while (!property.value.empty() && property.value.back() == '=' && take_physical_line(reader, more)) {
            property.value.pop_back();
            property.value += more;
        }
    } else if (version == "2.1" && is_base64(property)) {
        std::string more;
        while (take_physical_line(reader, more)) {
            if (more.empty())
                break;
            // BASE64 has no colon in its alphabet, so such a line is the next property, or
            // END:VCARD, and must go back to be read in its turn.
            if (more.find(':') != std::string::npos) {
                put_back(reader, std::move(more));
                break;
            }
            property.value += more;
        }
    }
    return true;
}

// Blanks at the end of the line and the case of its letters do not matter; `expected` must be in
// upper case.
bool is_line(const std::string& line, const char* expected)
{
    std::string trimmed = line;
    while (!trimmed.empty() && (trimmed.back() == ' ' || trimmed.back() == '\t'))
        trimmed.pop_back();
    return upper(trimmed) == expected;
}

}  // namespace

VcardRead read_vcard(VcardReader& reader, Vcard& card)
{
    card = Vcard{};
    std::string line;
    std::uint64_t number = 0;
    // Blank lines between cards are allowed; anything else must begin one.
    for (;;) {
        if (!take_unfolded_line(reader, line, number)) {
            // The end of the input is a normal end only between cards, and only when the input
            // reports neither an overlong line nor a failed read.
            if (reader.input.too_long)
                return fail(reader, reader.input.line_number, "a line longer than any vCard holds"),
                       VcardRead::failed;
            if (reader.input.failed)
                return fail(reader, reader.input.line_number, "could not be read"), VcardRead::failed;
            return VcardRead::end;
        }
        if (line.find_first_not_of(" \t") == std::string::npos)
            continue;
        if (!is_line(line, "BEGIN:VCARD")) {
            fail(reader, number, "not a vCard (\"BEGIN:VCARD\" is expected)");
            return VcardRead::failed;
        }
        break;
    }
    card.begin_line = number;
    // Holds until a VERSION line is read. As read_property is given the version known so far,
    // BASE64 values run on over unfolded lines only after VERSION:2.1.
    card.version = "3.0";
    for (;;) {
        VcardProperty property;
        if (!read_property(reader, card.version, property)) {
            // An error already set comes from parsing and is more exact, so it is kept. An empty
            // one means that the lines ran out inside the card. This relies on the error being
            // empty when read_vcard is called.
            if (reader.error.empty()) {
                if (reader.input.too_long)
                    fail(reader, reader.input.line_number, "a line longer than any vCard holds");
                else
                    fail(reader, card.begin_line, "the vCard begun here has no \"END:VCARD\"");
            }
            return VcardRead::failed;
        }
        if (property.name == "END") {
            if (upper(property.value) != "VCARD") {
                fail(reader, property.line, "\"END:VCARD\" is expected");
                return VcardRead::failed;
            }
            card.end_line = property.line;
            return VcardRead::card;
        }
        // Most likely the END of the card before is missing; going on would mix two persons'
        // properties.
        if (property.name == "BEGIN") {
            fail(reader, property.line, "a vCard inside a vCard");
            return VcardRead::failed;
        }
        if (property.name == "VERSION") {
            std::string version = property.value;
            while (!version.empty() && version.back() == ' ')
                version.pop_back();
            if (version != "2.1" && version != "3.0" && version != "4.0") {
                fail(reader, property.line, "vCard version \"" + version + "\" is not read (2.1, 3.0 and 4.0 are)");
                return VcardRead::failed;
            }
            card.version = version;
            card.version_line = property.line;
            // The version is kept in its own field and does not appear among the properties.
            continue;
        }
        // BASE64 values are stored still encoded, without a check of their character set.
        if (!is_base64(property) && !decode_value(reader, property))
            return VcardRead::failed;
        card.properties.push_back(std::move(property));
    }
}

bool has_type(const VcardProperty& property, const std::string& type)
{
    std::string wanted = upper(type);
    for (const auto& [key, value] : property.parameters) {
        if (key != "TYPE")
            continue;
        // A quoted list ("home,voice") holds several types in one value.
        std::size_t start = 0;
        std::string all = upper(value);
        // For "HOME,VOICE" the first round compares "HOME" and finds the comma at 4, the second
        // starts at 5 and takes "VOICE" up to the end.
        while (start <= all.size()) {
            std::size_t comma = all.find(',', start);
            std::string one = all.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
            if (one == wanted)
                return true;
            if (comma == std::string::npos)
                break;
            start = comma + 1;
        }
    }
    return false;
}

// Any escaped character other than n and N stands for itself, so "\," gives a comma and "\\" one
// backslash. A lone backslash at the very end is kept.
std::string vcard_text(const std::string& value)
{
    std::string out;
    for (std::size_t i = 0; i < value.size(); ++i) {
        if (value[i] == '\\' && i + 1 < value.size()) {
            char next = value[++i];
            out.push_back(next == 'n' || next == 'N' ? '\n' : next);
        } else {
            out.push_back(value[i]);
        }
    }
    return out;
}

// Splits at the semicolons that are not escaped and only then resolves the escapes of each part;
// the other way round, an escaped semicolon would split too. "a\;b;c" gives "a;b" and "c".
std::vector<std::string> vcard_components(const std::string& value)
{
    std::vector<std::string> components;
    std::string raw;
    for (std::size_t i = 0; i < value.size(); ++i) {
        if (value[i] == '\\' && i + 1 < value.size()) {
            // Both characters are copied unresolved, as vcard_text still has to see the backslash.
            raw.push_back(value[i]);
            raw.push_back(value[++i]);
        } else if (value[i] == ';') {
            components.push_back(vcard_text(raw));
            raw.clear();
        } else {
            raw.push_back(value[i]);
        }
    }
    // The last part has no semicolon after it, so it is added here. The result thus has at least
    // one component, an empty one for an empty value.
    components.push_back(vcard_text(raw));
    return components;
}
