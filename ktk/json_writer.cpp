// ---- Writing JSON -------------------------------------------------------------------------
#include "ktk/json_writer.h"

#include <cstdio>

#include "ktk/text_codes.h"

namespace {

void append_json_string(std::string& out, std::string_view utf8)
{
    out.push_back('"');
    for (char c : utf8) {
        auto byte = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out.push_back('\\');
            out.push_back(c);
        } else if (byte < 0x20 || byte == 0x7F) {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\u%04x", byte);
            out += escape;
        } else {
            out.push_back(c);
        }
    }
    out.push_back('"');
}

}  // namespace

void append_json_start(std::string& out)
{
    out += "[";
}

void append_json_record(std::string& out, const FramedRecord& record, bool first)
{
    out += first ? "\n  {" : ",\n  {";
    append_json_string(out, json_number_key);
    out += ": ";
    out += record.number_known ? std::to_string(record.number) : "null";
    for (int field = 0; field < field_count; ++field) {
        out += ", ";
        append_json_string(out, field_name(field));
        out += ": ";
        append_json_string(out, utf8_from_cp852(record.fields[field]));
    }
    out += "}";
}

void append_json_end(std::string& out, bool empty)
{
    out += empty ? "]\n" : "\n]\n";
}
