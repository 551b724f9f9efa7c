// ---- Writing CSV ------------------------------------------------------------------------
#include "ktk/csv_writer.h"

#include <array>

#include "ktk/byte_forms.h"
#include "ktk/text_codes.h"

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

// The same for a code page 852 value, converted on the way: the characters
// that call for quotes are ASCII, the same in both; in quotes, a quote is
// doubled.
void append_csv_cp852(std::string& out, std::string_view cp852)
{
    static const ByteFormTable plain = make_byte_form_table([](unsigned char byte) {
        return utf8_from_cp852(std::string(1, static_cast<char>(byte)));
    });
    static const ByteFormTable quoted = make_byte_form_table([](unsigned char byte) {
        return byte == '"' ? std::string("\"\"") : utf8_from_cp852(std::string(1, static_cast<char>(byte)));
    });
    if (!needs_quotes(cp852)) {
        append_byte_forms(out, cp852, plain);
        return;
    }
    out.push_back('"');
    append_byte_forms(out, cp852, quoted);
    out.push_back('"');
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
    for (int field = 0; field < field_count; ++field)
        names.emplace_back(field_name(field));
    append_csv_row(out, names);
}

void append_csv_record(std::string& out, const std::array<std::string, field_count>& fields)
{
    for (int field = 0; field < field_count; ++field) {
        if (field > 0)
            out.push_back(',');
        append_csv_cp852(out, fields[field]);
    }
    out += "\r\n";
}
