// ---- Writing CSV ------------------------------------------------------------------------
#include "ktk/csv_writer.h"

#include "ktk/text_codes.h"

namespace {

void append_csv_value(std::string& out, std::string_view value)
{
    if (value.find_first_of(",\"\r\n") == std::string_view::npos) {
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
        append_csv_value(out, utf8_from_cp852(fields[field]));
    }
    out += "\r\n";
}
