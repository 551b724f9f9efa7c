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
#include "ktk/formats/vcard_reader.h"

#include <algorithm>
#include <cctype>

#include "ktk/text/messages.h"
#include "ktk/text/text_codes.h"
#include "platform/codepage/charsets.h"

namespace {

// The ASCII letters upper-cased, whatever the locale: names, parameters
// and types of a vCard are ASCII, and a byte of a UTF-8 character stays as
// it is.
std::string upper(std::string text)
{
    for (char& c : text)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return text;
}

bool is_name_character(char c)
{
    // ASCII letters and digits only, whatever the locale.
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-';
}

// A line longer than this, folded lines and all, is kept no further (only a
// binary value, which ktk does not read, may be longer); one card keeps at
// most `largest_card` bytes of its properties, each counted with
// `property_overhead` more for what holding it costs.
constexpr std::size_t longest_line = 1 << 20;
constexpr std::size_t largest_card = 1 << 20;
constexpr std::size_t property_overhead = 128;
constexpr std::size_t most_parameters = 100;

bool fail(VcardReader& reader, std::uint64_t line, const std::string& why)
{
    reader.error = why;
    reader.error_line = line;
    return false;
}

const char too_long[] = "a line of more than 1 MiB, more than any contact holds";
const char too_large_value[] = "a value of more than 64 MiB (a picture?), more than any contact holds";

// ---- Physical lines ----

// The next physical line; `cut` when only its first longest_input_line bytes
// were kept.
bool take_physical_line(VcardReader& reader, std::string& line, bool& cut)
{
    if (reader.has_next) {
        reader.has_next = false;
        line.swap(reader.next);
        cut = reader.next_cut;
        return true;
    }
    reader.next_from = input_bytes_taken(reader.input);
    if (!next_input_line(reader.input, line))
        return false;
    cut = reader.input.cut;
    return true;
}

// Puts back the physical line just taken.
void put_back(VcardReader& reader, std::string& line, bool cut)
{
    reader.next.swap(line);
    reader.next_cut = cut;
    reader.has_next = true;
}

// How many bytes of the input the lines taken so far span (a line put back
// not among them), for the bounds on what a line may run over.
std::uint64_t bytes_taken(const VcardReader& reader)
{
    return reader.has_next ? reader.next_from : input_bytes_taken(reader.input);
}

bool names_binary_property(const std::string& line);

// A logical line: the physical line with the folded lines after it. Past
// `longest_line` bytes read (kept or not: folded lines may add nothing) the
// rest is dropped when the line holds a binary value, up to
// `longest_skipped_line`; any other line that long stops the reading at
// once (false, the reader's error set).
bool take_unfolded_line(VcardReader& reader, std::string& line, std::uint64_t& number)
{
    bool cut = false;
    if (!take_physical_line(reader, line, cut))
        return false;
    number = reader.input.line_number;
    if (cut && !names_binary_property(line))
        return fail(reader, number, too_long);
    std::uint64_t from = bytes_taken(reader);
    std::string& more = reader.more;
    bool more_cut = false;
    while (take_physical_line(reader, more, more_cut)) {
        if (more.empty() || (more[0] != ' ' && more[0] != '\t')) {
            put_back(reader, more, more_cut);
            break;
        }
        std::uint64_t read = bytes_taken(reader) - from;
        if (cut) {
            if (read > longest_skipped_line)
                return fail(reader, number, too_large_value);
            continue;
        }
        std::size_t room = longest_line - std::min(line.size(), longest_line);
        line.append(more, 1, room);
        if (more.size() - 1 > room || more_cut || read > longest_line) {
            cut = true;
            if (!names_binary_property(line))
                return fail(reader, number, too_long);
        }
    }
    // A line past every bound fails the input itself.
    return !reader.input.failed;
}

// The next logical line that is not blank; false as take_unfolded_line, or
// with the reader's error set past `longest_line` bytes of blank lines (an
// endless input of them ends there).
bool take_filled_line(VcardReader& reader, std::string& line, std::uint64_t& number)
{
    std::uint64_t from = bytes_taken(reader);
    for (;;) {
        if (!take_unfolded_line(reader, line, number))
            return false;
        if (line.find_first_not_of(" \t") != std::string::npos)
            return true;
        if (bytes_taken(reader) - from > longest_line)
            return fail(reader, number, "more than 1 MiB of blank lines");
    }
}

// ---- A content line ----

// Reads a parameter value at `at`: quoted, or up to ";" ":" ",".
std::string take_parameter_value(const std::string& line, std::size_t& at)
{
    std::string value;
    if (at < line.size() && line[at] == '"') {
        ++at;
        while (at < line.size() && line[at] != '"') {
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
    while (at < line.size() && line[at] != ';' && line[at] != ':' && line[at] != ',')
        value.push_back(line[at++]);
    return value;
}

// Splits a content line into its name, parameters and value; false with
// `why` set for a line that is none.
bool parse_content_line(const std::string& line, std::uint64_t number, VcardProperty& property, std::string& why)
{
    property = VcardProperty{};
    property.line = number;
    std::size_t at = 0;
    while (at < line.size() && is_name_character(line[at]))
        ++at;
    if (at < line.size() && line[at] == '.' && at > 0) {  // a group
        property.group = upper(line.substr(0, at));
        std::size_t name_start = ++at;
        while (at < line.size() && is_name_character(line[at]))
            ++at;
        property.name = upper(line.substr(name_start, at - name_start));
    } else {
        property.name = upper(line.substr(0, at));
    }
    if (property.name.empty()) {
        why = "not a vCard line (a property name, then \":\", is expected)";
        return false;
    }
    while (at < line.size() && line[at] == ';') {
        ++at;
        std::size_t name_start = at;
        while (at < line.size() && is_name_character(line[at]))
            ++at;
        std::string name = upper(line.substr(name_start, at - name_start));
        if (at < line.size() && line[at] == '=') {
            ++at;
            property.parameters.emplace_back(name, take_parameter_value(line, at));
            while (at < line.size() && line[at] == ',') {
                ++at;
                property.parameters.emplace_back(name, take_parameter_value(line, at));
            }
        } else {
            property.parameters.emplace_back("TYPE", name);  // 2.1: TEL;HOME;VOICE:
        }
        if (property.parameters.size() > most_parameters) {
            why = property.name + ": more than " + std::to_string(most_parameters) + " parameters";
            return false;
        }
    }
    if (at >= line.size() || line[at] != ':') {
        why = "not a vCard line (\":\" is missing after " + property.name + ")";
        return false;
    }
    property.value = line.substr(at + 1);
    return true;
}

std::string parameter(const VcardProperty& property, const std::string& name)
{
    for (const auto& [key, value] : property.parameters)
        if (key == name)
            return value;
    return {};
}

// ---- Encodings and character sets ----

bool is_quoted_printable(const VcardProperty& property)
{
    for (const auto& [key, value] : property.parameters)
        if ((key == "ENCODING" || key == "TYPE") && same_ascii_letters(value, "QUOTED-PRINTABLE"))
            return true;
    return false;
}

bool is_base64(const VcardProperty& property)
{
    for (const auto& [key, value] : property.parameters)
        if (key == "ENCODING")
            return same_ascii_letters(value, "BASE64") || same_ascii_letters(value, "B") ||
                   has_type(property, "BASE64");
    return has_type(property, "BASE64");
}

bool valid_utf8(const std::string& text)
{
    std::size_t position = 0;
    char32_t character = 0;
    while (position < text.size()) {
        if (static_cast<unsigned char>(text[position]) < 0x80)
            ++position;  // ASCII, the most of most values
        else if (!next_utf8(text, position, character))
            return false;
    }
    return true;
}

// The value in UTF-8, from the character set its CHARSET names.
bool decode_value(VcardReader& reader, VcardProperty& property)
{
    if (is_quoted_printable(property))
        property.value = quoted_printable_decoded(property.value);
    std::string charset = upper(parameter(property, "CHARSET"));
    if (charset.empty() || charset == "UTF-8" || charset == "UTF8") {
        if (!valid_utf8(property.value))
            return fail(reader, property.line,
                        property.name + ": the value is not UTF-8, and no CHARSET names its character set");
        return true;
    }
    std::string converted;
    if (!convert_charset(property.value, charset, "UTF-8", false, converted))
        return fail(reader, property.line,
                    property.name + ": the value is not in the character set " + quoted_input(charset));
    property.value = converted;
    return true;
}

// Properties whose values ktk never reads: pictures, sounds and keys. Their
// values are not kept, so that they may be of any size.
bool is_binary(const VcardProperty& property)
{
    const std::string& name = property.name;
    return is_base64(property) || name == "PHOTO" || name == "LOGO" || name == "SOUND" || name == "KEY";
}

bool names_binary_property(const std::string& line)
{
    VcardProperty property;
    std::string why;
    return parse_content_line(line, 0, property, why) && is_binary(property);
}

// ---- Whole properties ----

// Reads the next property of a card, with everything its value runs over.
bool read_property(VcardReader& reader, const std::string& version, VcardProperty& property)
{
    std::string& line = reader.line;
    std::uint64_t number = 0;
    if (!take_filled_line(reader, line, number))
        return false;
    std::string why;
    if (!parse_content_line(line, number, property, why))
        return fail(reader, number, why);
    std::string& more = reader.more;
    bool cut = false;
    // Bounded by what is read, not by what is kept: a soft line break alone
    // on its line adds nothing to the value.
    std::uint64_t from = bytes_taken(reader);
    if (is_quoted_printable(property)) {
        while (!property.value.empty() && property.value.back() == '=' && take_physical_line(reader, more, cut)) {
            property.value.pop_back();
            property.value += more;
            if (cut || property.value.size() > longest_line || bytes_taken(reader) - from > longest_line)
                return fail(reader, number, property.name + ": " + too_long);
        }
    } else if (version == "2.1" && is_base64(property)) {
        while (take_physical_line(reader, more, cut)) {
            if (more.empty())
                break;
            if (more.find(':') != std::string::npos) {
                put_back(reader, more, cut);
                break;
            }
            if (bytes_taken(reader) - from > longest_skipped_line)
                return fail(reader, number, too_large_value);
        }
    }
    if (reader.input.failed)
        return false;
    if (is_binary(property))
        property.value.clear();
    return true;
}

// What keeping the property costs of a card's room.
std::size_t kept_size(const VcardProperty& property)
{
    std::size_t size = property_overhead + property.name.size() + property.value.size();
    for (const auto& [key, value] : property.parameters)
        size += property_overhead / 4 + key.size() + value.size();
    return size;
}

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
    if (!take_filled_line(reader, line, number)) {
        if (!reader.error.empty())
            return VcardRead::failed;
        if (reader.input.failed)
            return fail(reader, reader.input.line_number, input_failure_text(reader.input)), VcardRead::failed;
        return VcardRead::end;
    }
    if (!is_line(line, "BEGIN:VCARD")) {
        fail(reader, number, "not a vCard (\"BEGIN:VCARD\" is expected)");
        return VcardRead::failed;
    }
    card.begin_line = number;
    card.version = "3.0";
    std::size_t card_size = 0;
    for (;;) {
        VcardProperty property;
        if (!read_property(reader, card.version, property)) {
            if (reader.error.empty()) {
                if (reader.input.failed)
                    fail(reader, reader.input.line_number, input_failure_text(reader.input));
                else
                    fail(reader, card.begin_line, "the vCard begun here has no \"END:VCARD\"");
            }
            return VcardRead::failed;
        }
        card_size += kept_size(property);
        if (card_size > largest_card) {
            fail(reader, card.begin_line, "the vCard begun here holds more than 1 MiB, more than any contact");
            return VcardRead::failed;
        }
        if (property.name == "END") {
            if (!is_line(property.value, "VCARD")) {  // blanks after it, as after BEGIN:VCARD
                fail(reader, property.line, "\"END:VCARD\" is expected");
                return VcardRead::failed;
            }
            card.end_line = property.line;
            return VcardRead::card;
        }
        if (property.name == "BEGIN") {
            fail(reader, property.line, "a vCard inside a vCard");
            return VcardRead::failed;
        }
        if (property.name == "VERSION") {
            std::string version = property.value;
            while (!version.empty() && version.back() == ' ')
                version.pop_back();
            if (version != "2.1" && version != "3.0" && version != "4.0") {
                fail(reader, property.line,
                     "vCard version " + quoted_input(version) + " is not read (2.1, 3.0 and 4.0 are)");
                return VcardRead::failed;
            }
            card.version = version;
            card.version_line = property.line;
            continue;
        }
        if (!is_base64(property) && !decode_value(reader, property))
            return VcardRead::failed;
        card.properties.push_back(std::move(property));
    }
}
