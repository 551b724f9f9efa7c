// ---- Writing JSON -------------------------------------------------------------------------
#include "ktk/json_writer.h"

#include <array>
#include <charconv>
#include <cstdio>

#include "ktk/byte_forms.h"
#include "ktk/text_codes.h"

namespace {

// Builds a JSON array of records by appending to the caller's string: the start once, then each
// record, then the end. Field names and values are escaped by the same rules, names directly and
// values through a table with one ready form for each byte. The table and the keys are made on
// first use and kept, so a record costs little more than copying. The caller keeps track of which
// record is first and whether there were any, as nothing here remembers it.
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

// A value of the database as a JSON string: each byte's UTF-8 form, escaped
// where JSON asks for it.
void append_json_cp852(std::string& out, std::string_view cp852)
{
    // Each byte is quoted as a string of its own and then loses its two quotes, as one pair is
    // written around the whole value: for a quote character, "\"" leaves \".
    static const ByteFormTable table = make_byte_form_table([](unsigned char byte) {
        std::string quoted;
        append_json_string(quoted, utf8_from_cp852(std::string(1, static_cast<char>(byte))));
        return quoted.substr(1, quoted.size() - 2);
    });
    out.push_back('"');
    append_byte_forms(out, cp852, table);
    out.push_back('"');
}

// What comes before each value of a record: ", " and the field's name as a
// key, worked out once.
const std::array<std::string, field_count>& json_keys()
{
    static const std::array<std::string, field_count> keys = [] {
        std::array<std::string, field_count> built;
        for (int field = 0; field < field_count; ++field) {
            // The comma can stand before every field because the record's number always comes
            // first.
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

// first must be true for the opening record alone, since it decides whether a comma divides this
// record from the one before.
void append_json_record(std::string& out, const FramedRecord& record, bool first)
{
    static const std::array<std::string, field_count>& keys = json_keys();
    static const std::string number_key = [] {
        std::string key;
        append_json_string(key, json_number_key);
        return key + ": ";
    }();
    out += first ? "\n  {" : ",\n  {";
    out += number_key;
    if (record.number_known) {
        // to_chars writes no closing zero; the pointer it returns marks where the digits end.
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

// empty must be true exactly when no record was appended: the array then closes as "[]", otherwise
// the bracket goes on a line of its own.
void append_json_end(std::string& out, bool empty)
{
    out += empty ? "]\n" : "\n]\n";
}
