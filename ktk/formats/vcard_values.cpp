// ---- The values of vCard properties: types, escapes, components, quoted-printable ---------
#include <cctype>
#include <string_view>

#include "ktk/formats/vcard_reader.h"

namespace {

// Gives 0 to 15 for a hex digit of either case and -1 for anything else, so a caller must test the
// sign before computing with it.
int hex_value(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    // The cast to unsigned char matters: toupper is undefined for a negative char, which a UTF-8
    // byte can be.
    c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

}  // namespace

bool same_ascii_letters(std::string_view one, std::string_view other)
{
    // Equal lengths keep other[i] in range below.
    if (one.size() != other.size())
        return false;
    for (std::size_t i = 0; i < one.size(); ++i) {
        char a = one[i];
        char b = other[i];
        if (a >= 'a' && a <= 'z')
            a = static_cast<char>(a - 'a' + 'A');
        if (b >= 'a' && b <= 'z')
            b = static_cast<char>(b - 'a' + 'A');
        if (a != b)
            return false;
    }
    return true;
}

std::string quoted_printable_decoded(const std::string& value)
{
    std::string out;
    for (std::size_t i = 0; i < value.size(); ++i) {
        // An equals sign without two hex digits after it is copied as it stands; "=C3" gives 12 *
        // 16 + 3 = 195.
        if (value[i] == '=' && i + 2 < value.size() && hex_value(value[i + 1]) >= 0 && hex_value(value[i + 2]) >= 0) {
            out.push_back(static_cast<char>(hex_value(value[i + 1]) * 16 + hex_value(value[i + 2])));
            // Stepping over both digits means decoded output is not decoded again: "=3D41" becomes
            // "=41", not "A".
            i += 2;
        } else {
            out.push_back(value[i]);
        }
    }
    return out;
}

bool has_type(const VcardProperty& property, const std::string& type)
{
    for (const auto& [key, value] : property.parameters) {
        if (key != "TYPE")
            continue;
        // A quoted list ("home,voice") holds several types in one value.
        std::string_view all = value;
        while (true) {
            std::size_t comma = all.find(',');
            // Without a comma, substr(0, npos) takes the whole rest, so the last or only type is
            // compared too.
            if (same_ascii_letters(all.substr(0, comma), type))
                return true;
            if (comma == std::string_view::npos)
                break;
            all.remove_prefix(comma + 1);
        }
    }
    return false;
}

std::string vcard_text(const std::string& value)
{
    std::string out;
    for (std::size_t i = 0; i < value.size(); ++i) {
        // A lone backslash at the end is kept; before a character other than n or N it is dropped.
        if (value[i] == '\\' && i + 1 < value.size()) {
            char next = value[++i];
            out.push_back(next == 'n' || next == 'N' ? '\n' : next);
        } else {
            out.push_back(value[i]);
        }
    }
    return out;
}

std::vector<std::string> vcard_components(const std::string& value)
{
    std::vector<std::string> components;
    std::string raw;
    for (std::size_t i = 0; i < value.size(); ++i) {
        // Escape pairs stay raw here, so "a\;b;c" splits into "a;b" and "c" and vcard_text
        // unescapes just once.
        if (value[i] == '\\' && i + 1 < value.size()) {
            raw.push_back(value[i]);
            raw.push_back(value[++i]);
        } else if (value[i] == ';') {
            components.push_back(vcard_text(raw));
            raw.clear();
        } else {
            raw.push_back(value[i]);
        }
    }
    // The last component has no semicolon after it; an empty value therefore gives one empty
    // component.
    components.push_back(vcard_text(raw));
    return components;
}
