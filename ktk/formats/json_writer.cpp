// ---- Writing JSON -------------------------------------------------------------------------
#include "ktk/formats/json_writer.h"

#include <array>
#include <charconv>
#include <cstdio>
#include <cstring>

#include "ktk/text/byte_forms.h"
#include "ktk/text/text_codes.h"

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

// Each byte of a value as it stands in a JSON string: its UTF-8 form,
// escaped where JSON asks for it.
const ByteFormTable& json_forms()
{
    static const ByteFormTable table = make_byte_form_table([](unsigned char byte) {
        std::string quoted;
        append_json_string(quoted, utf8_from_cp852(std::string(1, static_cast<char>(byte))));
        return quoted.substr(1, quoted.size() - 2);
    });
    return table;
}

char* write_text(char* at, std::string_view text)
{
    std::memcpy(at, text.data(), text.size());
    return at + text.size();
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
    static const ByteFormTable& forms = json_forms();
    static const std::string number_key = [] {
        std::string key;
        append_json_string(key, json_number_key);
        return key + ": ";
    }();
    // The record is written whole in room for its longest form, then
    // appended as it came out.
    std::size_t room = 64 + number_key.size();
    for (int field = 0; field < field_count; ++field)
        room += keys[field].size() + 2 + record.fields[field].size() * byte_form_room;
    char* start = writing_room(room);
    char* at = write_text(start, first ? "\n  {" : ",\n  {");
    at = write_text(at, number_key);
    if (record.number_known)
        at = std::to_chars(at, at + 8, record.number).ptr;
    else
        at = write_text(at, "null");
    for (int field = 0; field < field_count; ++field) {
        at = write_text(at, keys[field]);
        *at++ = '"';
        at = write_byte_forms(at, record.fields[field], forms);
        *at++ = '"';
    }
    *at++ = '}';
    out.append(start, static_cast<std::size_t>(at - start));
}

void append_json_end(std::string& out, bool empty)
{
    out += empty ? "]\n" : "\n]\n";
}
