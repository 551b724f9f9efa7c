// ---- Writing JSON -------------------------------------------------------------------------
#include "ktk/json_writer.h"

#include <array>
#include <charconv>
#include <cstdio>
#include <cstring>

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

// A code page 852 byte as it stands in a JSON string: its UTF-8 form,
// escaped where JSON asks for it ("\u001f" at the longest).
struct JsonForm {
    char bytes[7] = {};
    std::uint8_t length = 0;
};

using JsonForms = std::array<JsonForm, 256>;

const JsonForms& json_forms()
{
    static const JsonForms forms = [] {
        JsonForms built;
        for (int byte = 0; byte < 256; ++byte) {
            std::string quoted;
            append_json_string(quoted, utf8_from_cp852(std::string(1, static_cast<char>(byte))));
            std::string_view inner = std::string_view(quoted).substr(1, quoted.size() - 2);
            built[byte].length = static_cast<std::uint8_t>(inner.size());
            std::memcpy(built[byte].bytes, inner.data(), inner.size());
        }
        return built;
    }();
    return forms;
}

// A value of the database as a JSON string, each byte's form copied whole
// (eight bytes of room to each) and the end moved on by its length.
void append_json_cp852(std::string& out, std::string_view cp852)
{
    static const JsonForms& forms = json_forms();
    std::size_t start = out.size();
    out.resize(start + 2 + cp852.size() * sizeof(JsonForm));
    char* at = out.data() + start;
    *at++ = '"';
    for (char c : cp852) {
        const JsonForm& form = forms[static_cast<unsigned char>(c)];
        std::memcpy(at, &form, sizeof form);
        at += form.length;
    }
    *at++ = '"';
    out.resize(static_cast<std::size_t>(at - out.data()));
}

// What comes before each value of a record: ", " and the field's name as a
// key, worked out once.
const std::array<std::string, field_count>& json_keys()
{
    static const std::array<std::string, field_count> keys = [] {
        std::array<std::string, field_count> built;
        for (int field = 0; field < field_count; ++field) {
            built[field] = ", ";
            append_json_string(built[field], field_name(field));
            built[field] += ": ";
        }
        return built;
    }();
    return keys;
}

}  // namespace

void append_json_start(std::string& out)
{
    out += "[";
}

void append_json_record(std::string& out, const FramedRecord& record, bool first)
{
    static const std::array<std::string, field_count>& keys = json_keys();
    out += first ? "\n  {" : ",\n  {";
    append_json_string(out, json_number_key);
    out += ": ";
    if (record.number_known) {
        char number[8];
        out.append(number, std::to_chars(number, number + sizeof number, record.number).ptr);
    } else {
        out += "null";
    }
    for (int field = 0; field < field_count; ++field) {
        out += keys[field];
        append_json_cp852(out, record.fields[field]);
    }
    out += "}";
}

void append_json_end(std::string& out, bool empty)
{
    out += empty ? "]\n" : "\n]\n";
}
