// ---- Writing CSV ------------------------------------------------------------------------
#include "ktk/csv_writer.h"

#include "ktk/text_codes.h"

namespace {

// One of the four characters is enough to call for quotes. Spaces alone do not, and an empty value
// gives false, so it is written as nothing at all between its commas.
bool needs_quotes(std::string_view value)
{
    for (char c : value)
        if (c == ',' || c == '"' || c == '\r' || c == '\n')
            return true;
    return false;
}

void append_csv_value(std::string& out, std::string_view value)
{
    if (!needs_quotes(value)) {
        out += value;
        return;
    }
    out.push_back('"');
    for (char c : value) {
        // A quote inside a quoted value is written twice: a"b comes out as "a""b".
        if (c == '"')
            out.push_back('"');
        out.push_back(c);
    }
    out.push_back('"');
}

// The same for a code page 852 value, converted on the way: the characters
// that call for quotes are ASCII, the same in both.
void append_csv_cp852(std::string& out, std::string_view cp852)
{
    if (!needs_quotes(cp852)) {
        append_utf8_from_cp852(out, cp852);
        return;
    }
    out.push_back('"');
    std::size_t start = 0;
    // Each piece runs up to and including a quote, and one more quote follows it. For a"b the
    // quote is at 1, so the piece is a" and start becomes 2; the b is left for the call after the
    // loop.
    for (std::size_t quote = cp852.find('"'); quote != std::string_view::npos; quote = cp852.find('"', start)) {
        append_utf8_from_cp852(out, cp852.substr(start, quote + 1 - start));
        out.push_back('"');
        start = quote + 1;
    }
    append_utf8_from_cp852(out, cp852.substr(start));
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
    names.reserve(field_count);
    for (int field = 0; field < field_count; ++field)
        names.emplace_back(field_name(field));
    append_csv_row(out, names);
}

void append_csv_record(std::string& out, const std::array<std::string, field_count>& fields)
{
    for (int field = 0; field < field_count; ++field) {
        if (field > 0)
            out.push_back(',');
        // A record's fields are converted here, while append_csv_row copies its values byte for
        // byte.
        append_csv_cp852(out, fields[field]);
    }
    out += "\r\n";
}
