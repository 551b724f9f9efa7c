// ---- Writing CSV ------------------------------------------------------------------------
#include "ktk/formats/csv_writer.h"

#include <array>

#include "ktk/text/byte_forms.h"
#include "ktk/text/text_codes.h"

namespace {

// The bytes that call for quotes around a value, marked in a table of all 256.
constexpr std::array<bool, 256> quoted_bytes = [] {
    std::array<bool, 256> marks{};
    for (char c : {',', '"', '\r', '\n'})
        marks[static_cast<unsigned char>(c)] = true;
    return marks;
}();

bool needs_quotes(std::string_view value)
{
    bool found = false;
    for (char c : value)
        found |= quoted_bytes[static_cast<unsigned char>(c)];
    return found;
}

void append_csv_value(std::string& out, std::string_view value)
{
    if (!needs_quotes(value)) {
        out += value;
        return;
    }
    out.push_back('"');
    for (char c : value) {
        if (c == '"')
            out.push_back('"');
        out.push_back(c);
    }
    out.push_back('"');
}

// A code page 852 value converted on the way: the characters that call for
// quotes are ASCII, the same in both; in quotes, a quote is doubled.
char* write_csv_cp852(char* at, std::string_view cp852)
{
    static const ByteFormTable plain = make_byte_form_table(
        [](unsigned char byte) { return utf8_from_cp852(std::string(1, static_cast<char>(byte))); });
    static const ByteFormTable quoted = make_byte_form_table([](unsigned char byte) {
        return byte == '"' ? std::string("\"\"") : utf8_from_cp852(std::string(1, static_cast<char>(byte)));
    });
    if (!needs_quotes(cp852))
        return write_byte_forms(at, cp852, plain);
    *at++ = '"';
    at = write_byte_forms(at, cp852, quoted);
    *at++ = '"';
    return at;
}

}  // namespace

void append_csv_row(std::string& out, const std::vector<std::string>& values)
{
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (i > 0)
            out.push_back(',');
        append_csv_value(out, values[i]);
    }
    out += "\r\n";
}

void append_csv_header(std::string& out)
{
    std::vector<std::string> names;
    names.reserve(field_count);
    for (int field = 0; field < field_count; ++field)
        names.emplace_back(field_name(field));
    append_csv_row(out, names);
}

void append_csv_record(std::string& out, const std::array<std::string, field_count>& fields)
{
    // The row is written whole in room for its longest form, then appended
    // as it came out.
    std::size_t room = 4;
    for (const std::string& value : fields)
        room += 3 + value.size() * byte_form_room;
    char* start = writing_room(room);
    char* at = start;
    for (int field = 0; field < field_count; ++field) {
        if (field > 0)
            *at++ = ',';
        at = write_csv_cp852(at, fields[field]);
    }
    *at++ = '\r';
    *at++ = '\n';
    out.append(start, static_cast<std::size_t>(at - start));
}
