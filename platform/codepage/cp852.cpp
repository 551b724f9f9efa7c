// ---- Code page 852 <-> Unicode, from the C library's converter -----------------
#include "platform/codepage/cp852.h"

#include <algorithm>
#include <iterator>
#include <utility>

#include <iconv.h>

namespace {

// What the PC shows for the control bytes 0-31 and for 127.
constexpr wchar_t control_glyphs[33] = L" ☺☻♥♦♣♠•◘○◙♂♀♪♫☼►◄↕‼¶§▬↨↑↓→←∟↔▲▼";
constexpr wchar_t delete_glyph = L'⌂';

struct Cp852Table {
    wchar_t unicode[256] = {};
    bool complete = false;
    // Every character with its byte, sorted by character, for the way back.
    std::pair<wchar_t, std::uint8_t> by_character[256] = {};
};

// ---- Building the table once ----

bool convert_byte(iconv_t converter, std::uint8_t byte, wchar_t& character)
{
    char in[1] = {static_cast<char>(byte)};
    wchar_t out[2] = {};
    char* in_next = in;
    char* out_next = reinterpret_cast<char*>(out);
    std::size_t in_left = sizeof in;
    std::size_t out_left = sizeof out;
    iconv(converter, nullptr, nullptr, nullptr, nullptr);
    std::size_t result = iconv(converter, &in_next, &in_left, &out_next, &out_left);
    if (result == static_cast<std::size_t>(-1) || in_left != 0 || out_left != sizeof out - sizeof(wchar_t))
        return false;
    character = out[0];
    return true;
}

Cp852Table build_table()
{
    Cp852Table table;
    iconv_t converter = iconv_open("WCHAR_T", "CP852");
    if (converter == reinterpret_cast<iconv_t>(-1))
        return table;
    table.complete = true;
    for (int byte = 0; byte < 256; ++byte) {
        if (!convert_byte(converter, static_cast<std::uint8_t>(byte), table.unicode[byte]))
            table.complete = false;
    }
    iconv_close(converter);
    for (int byte = 0; byte < 256; ++byte)
        table.by_character[byte] = {table.unicode[byte], static_cast<std::uint8_t>(byte)};
    std::stable_sort(std::begin(table.by_character), std::end(table.by_character),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    return table;
}

const Cp852Table& table()
{
    static const Cp852Table built = build_table();
    return built;
}

}  // namespace

// ---- Conversions ----

bool cp852_available()
{
    return table().complete;
}

wchar_t unicode_from_cp852(std::uint8_t byte)
{
    return table().unicode[byte];
}

wchar_t glyph_from_cp852(std::uint8_t byte)
{
    if (byte < 32)
        return control_glyphs[byte];
    if (byte == 127)
        return delete_glyph;
    return table().unicode[byte];
}

int cp852_from_unicode(wchar_t character)
{
    const Cp852Table& known = table();
    auto found = std::lower_bound(std::begin(known.by_character), std::end(known.by_character), character,
                                  [](const auto& entry, wchar_t wanted) { return entry.first < wanted; });
    if (found == std::end(known.by_character) || found->first != character)
        return -1;
    return found->second;
}
