// ---- The fields of the sync's files: escapes, hashes, numbers; their opening -----------------
#include "ktk/sync_state/state_fields.h"

#include "ktk/text/messages.h"

namespace {

// Takes capitals and small letters alike; -1 for anything else, which the callers test before they
// use the value.
int hex_digit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

bool needs_escape(char c)
{
    // Where plain char is signed, the bytes of UTF-8 from 0x80 on would be negative, fall below
    // 0x20 and be escaped; as unsigned they pass unchanged.
    auto byte = static_cast<unsigned char>(c);
    return c == '\\' || byte < 0x20 || byte == 0x7F;
}

}  // namespace

void split_fields(std::string_view line, LineFields& fields)
{
    // There is one field more than there are tabs: "a", two tabs and "b" give three fields, the
    // middle one empty, and an empty line gives one empty field. The fields are views, so the line
    // must outlive them.
    fields.count = 0;
    std::size_t start = 0;
    for (;;) {
        std::size_t tab = line.find('\t', start);
        std::string_view field =
            line.substr(start, tab == std::string_view::npos ? std::string_view::npos : tab - start);
        // Fields past the table are still counted, so a caller that compares the count refuses too
        // long a line instead of taking it as cut.
        if (fields.count < most_line_fields)
            fields.field[fields.count] = field;
        ++fields.count;
        if (tab == std::string_view::npos)
            return;
        start = tab + 1;
    }
}

void append_escaped(std::string& out, std::string_view text)
{
    static const char digits[] = "0123456789ABCDEF";
    for (char c : text) {
        if (!needs_escape(c)) {
            out.push_back(c);
            continue;
        }
        auto byte = static_cast<unsigned char>(c);
        out.push_back('\\');
        if (c == '\\')
            out.push_back('\\');
        else if (c == '\t')
            out.push_back('t');
        else if (c == '\n')
            out.push_back('n');
        else if (c == '\r')
            out.push_back('r');
        else {
            out.push_back('x');
            // Two digits, the high half first: byte 0x1B becomes \x1B.
            out.push_back(digits[byte >> 4]);
            out.push_back(digits[byte & 15]);
        }
    }
}

bool unescape_field(std::string_view field, std::string& out)
{
    // On a false return `out` keeps what was read up to the broken escape.
    out.clear();
    // Most fields hold no escape at all: taken whole.
    if (field.find('\\') == std::string_view::npos) {
        out.assign(field);
        return true;
    }
    for (std::size_t i = 0; i < field.size(); ++i) {
        if (field[i] != '\\') {
            out.push_back(field[i]);
            continue;
        }
        // A backslash as the last character has nothing to escape.
        if (++i == field.size())
            return false;
        switch (field[i]) {
        case '\\':
            out.push_back('\\');
            break;
        case 't':
            out.push_back('\t');
            break;
        case 'n':
            out.push_back('\n');
            break;
        case 'r':
            out.push_back('\r');
            break;
        case 'x':
            // `i` stands on the "x", and both digits must still lie inside the field: "\x7" is
            // refused.
            if (i + 2 >= field.size() || hex_digit(field[i + 1]) < 0 || hex_digit(field[i + 2]) < 0)
                return false;
            out.push_back(static_cast<char>(hex_digit(field[i + 1]) * 16 + hex_digit(field[i + 2])));
            // Steps over the first digit and onto the second; the loop's own step then leaves the
            // escape.
            i += 2;
            break;
        default:
            return false;
        }
    }
    return true;
}

void append_base64(std::string& out, const unsigned char* bytes, std::size_t count)
{
    static const char digits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
    for (std::size_t at = 0; at < count; at += 3) {
        // Three bytes make four characters; one or two left over make two or three. So 8 bytes
        // take 4 + 4 + 3 = 11 characters, and 16 take 22.
        std::size_t taken = count - at < 3 ? count - at : 3;
        std::uint32_t group = 0;
        for (std::size_t i = 0; i < 3; ++i)
            group = group << 8 | (i < taken ? bytes[at + i] : 0u);
        for (std::size_t i = 0; i <= taken; ++i)
            out.push_back(digits[(group >> (18 - 6 * i)) & 63]);
    }
}

bool base64_from_field(std::string_view field, unsigned char* bytes, std::size_t count)
{
    // For 8 bytes this asks for 8 + 3 = 11 characters. The exact length keeps the writes below
    // within `count` bytes and leaves no last group of a single character.
    if (field.size() != count / 3 * 4 + (count % 3 == 0 ? 0 : count % 3 + 1))
        return false;
    auto value = [](char c) {
        if (c >= 'A' && c <= 'Z')
            return c - 'A';
        if (c >= 'a' && c <= 'z')
            return c - 'a' + 26;
        if (c >= '0' && c <= '9')
            return c - '0' + 52;
        return c == '-' ? 62 : c == '_' ? 63 : -1;
    };
    std::size_t next = 0;
    for (std::size_t at = 0; at < field.size(); at += 4) {
        std::size_t chars = field.size() - at < 4 ? field.size() - at : 4;
        std::uint32_t group = 0;
        for (std::size_t i = 0; i < 4; ++i) {
            int digit = i < chars ? value(field[at + i]) : 0;
            if (digit < 0)
                return false;
            group = group << 6 | static_cast<std::uint32_t>(digit);
        }
        // A group of n characters holds n - 1 whole bytes.
        for (std::size_t i = 0; i + 1 < chars; ++i)
            bytes[next++] = static_cast<unsigned char>(group >> (16 - 8 * i));
        // The bits past the last byte are written as 0: any other spelling is none of ours.
        std::uint32_t unused = (1u << (24 - 8 * (chars - 1))) - 1u;
        // With three characters in the last group the low 8 bits must be 0, with two the low 16; a
        // full group has none to spare. So a run of bytes has just one spelling.
        if ((group & unused) != 0)
            return false;
    }
    return true;
}

void append_hash(std::string& out, std::uint64_t value)
{
    unsigned char bytes[8];
    // Highest byte first, the order in which hash_from_field shifts them back in.
    for (int i = 0; i < 8; ++i)
        bytes[i] = static_cast<unsigned char>(value >> (56 - 8 * i));
    append_base64(out, bytes, sizeof bytes);
}

bool hash_from_field(std::string_view field, std::uint64_t& value)
{
    unsigned char bytes[8];
    // A field that cannot be read leaves 0, not an earlier value.
    value = 0;
    if (!base64_from_field(field, bytes, sizeof bytes))
        return false;
    for (unsigned char byte : bytes)
        value = value << 8 | byte;
    return true;
}

bool hex_hash_from_field(std::string_view field, std::uint64_t& value)
{
    value = 0;
    // Sixteen digits fill the 64 bits exactly, so the sum below cannot overflow.
    if (field.size() != 16)
        return false;
    for (char c : field) {
        int digit = hex_digit(c);
        if (digit < 0)
            return false;
        value = value * 16 + static_cast<unsigned>(digit);
    }
    return true;
}

bool number_from_field(std::string_view field, std::uint64_t& value)
{
    value = 0;
    // Twelve digits stay far below the limit of 64 bits, so no overflow check is needed. Signs and
    // blanks are refused, leading zeros taken.
    if (field.empty() || field.size() > 12)
        return false;
    for (char c : field) {
        if (c < '0' || c > '9')
            return false;
        value = value * 10 + static_cast<unsigned>(c - '0');
    }
    return true;
}

bool open_sync_file(LineSurvey& survey, const std::string& name, const FileFolder& folder, const std::string& shown,
                    bool& exists)
{
    int opened = open_line_survey(survey, name, folder);
    // True for any other failure as well: the file is there but cannot be opened, which is told
    // below.
    exists = opened != dos_file_not_found;
    if (exists && opened != dos_ok) {
        report_error(shown, "cannot be read: " + dos_error_text(opened));
        return false;
    }
    return true;
}

bool setting_from_line(std::string_view line, std::string_view& key, std::string& value, std::string& why)
{
    LineFields fields;
    split_fields(line, fields);
    // Exactly one tab: one inside the value has to be written as \t. Only the value is unescaped;
    // the key is taken as it stands.
    if (fields.count != 2 || !unescape_field(fields.field[1], value)) {
        why = "a line that is no setting";
        return false;
    }
    key = fields.field[0];
    return true;
}
