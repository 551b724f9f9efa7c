// ---- Code page 852 and UTF-8 ------------------------------------------------------------
#include "ktk/text/text_codes.h"

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "ktk/text/byte_forms.h"
#include "platform/codepage/cp852.h"

namespace {

// Every byte's UTF-8 form, worked out once: at most 3 bytes, and its length.
struct alignas(8) Utf8Form {
    char bytes[4] = {};
    std::uint8_t length = 0;
};

// Two forms for each byte value, used directly as the index: `text` for conversion, `display` for
// showing on a terminal, where control bytes have pictures.
struct Utf8Table {
    std::array<Utf8Form, 256> text;
    std::array<Utf8Form, 256> display;
};

Utf8Form form_of(char32_t character)
{
    std::string utf8;
    append_utf8(utf8, character);
    Utf8Form form;
    // The length is capped at the size of `bytes`, so the copy below cannot run past the array.
    form.length = static_cast<std::uint8_t>(utf8.size() < 4 ? utf8.size() : 4);
    for (std::size_t i = 0; i < form.length; ++i)
        form.bytes[i] = utf8[i];
    return form;
}

void append_form(std::string& out, const Utf8Form& form)
{
    out.append(form.bytes, form.length);
}

const Utf8Table& utf8_table()
{
    // A function's static is built at the first call and only once, even with several threads, so
    // the table does not depend on the order in which other statics are set up.
    static const Utf8Table table = [] {
        Utf8Table built;
        for (int byte = 0; byte < 256; ++byte) {
            built.text[byte] = form_of(static_cast<char32_t>(unicode_from_cp852(static_cast<std::uint8_t>(byte))));
            built.display[byte] = form_of(static_cast<char32_t>(glyph_from_cp852(static_cast<std::uint8_t>(byte))));
        }
        return built;
    }();
    return table;
}

// Writes each byte's form at `out`, four bytes of room to each: runs of
// plain ASCII are copied eight bytes at a time, the rest through the table.
char* write_forms(char* out, std::string_view cp852, const std::array<Utf8Form, 256>& forms)
{
    const char* at = cp852.data();
    const char* end = at + cp852.size();
    while (end - at >= 8) {
        // Copied through memcpy because the text may start at any address; reading it through a
        // cast pointer could break alignment rules.
        std::uint64_t eight;
        std::memcpy(&eight, at, sizeof eight);
        if (is_plain_ascii(eight, {})) {
            std::memcpy(out, at, sizeof eight);
            out += sizeof eight;
            at += sizeof eight;
            continue;
        }
        for (int i = 0; i < 8; ++i) {
            const Utf8Form& form = forms[static_cast<unsigned char>(*at++)];
            // Four bytes are copied whatever the length, since a fixed size is quicker than a
            // varying one, and `out` moves on by the real length only. For 0x82 (é) the form is C3
            // A9: four bytes are written, `out` advances by 2, and the next form overwrites the
            // surplus. The last form has its surplus too, which is why each byte needs room for
            // four.
            std::memcpy(out, form.bytes, sizeof form.bytes);
            out += form.length;
        }
    }
    while (at < end) {
        const Utf8Form& form = forms[static_cast<unsigned char>(*at++)];
        std::memcpy(out, form.bytes, sizeof form.bytes);
        out += form.length;
    }
    return out;
}

// Appends the forms of a text, in room made for its longest forms and then
// cut to what they took.
void append_forms(std::string& out, std::string_view cp852, const std::array<Utf8Form, 256>& forms)
{
    std::size_t start = out.size();
    out.resize(start + cp852.size() * longest_display_form);
    // The pointer is taken after the resize, which may have moved the string's storage. Three
    // bytes of input get 12 bytes of room; if their forms take 4, the second resize drops the
    // other 8.
    char* end = write_forms(out.data() + start, cp852, forms);
    out.resize(static_cast<std::size_t>(end - out.data()));
}

}  // namespace

// Splits the code into groups of six bits from the low end, with the lead byte holding what is
// left and telling the length. U+017E gives 0xC0 | 5 and 0x80 | 0x3E, so C5 BE. Surrogates and
// values beyond U+10FFFF are not checked for here.
void append_utf8(std::string& out, char32_t c)
{
    if (c < 0x80) {
        out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (c >> 6)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (c >> 12)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (c >> 18)));
        out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
}

void append_utf8_from_cp852(std::string& out, std::string_view cp852)
{
    static const Utf8Table& table = utf8_table();
    append_forms(out, cp852, table.text);
}

char* write_utf8_from_cp852(char* out, std::string_view cp852)
{
    static const Utf8Table& table = utf8_table();
    return write_forms(out, cp852, table.text);
}

std::string utf8_from_cp852(std::string_view cp852)
{
    std::string out;
    out.reserve(cp852.size() + cp852.size() / 4);
    append_utf8_from_cp852(out, cp852);
    return out;
}

char* write_display_from_cp852(char* out, std::string_view cp852)
{
    static const Utf8Table& table = utf8_table();
    return write_forms(out, cp852, table.display);
}

void append_display_from_cp852(std::string& out, std::string_view cp852)
{
    static const Utf8Table& table = utf8_table();
    append_forms(out, cp852, table.display);
}

// Needs `position` to be inside the text, as the lead byte is read without a test. On failure
// `position` and `character` keep their values, so a caller that wants to go on must step over the
// bad byte itself.
bool next_utf8(std::string_view text, std::size_t& position, char32_t& character)
{
    auto byte = [&](std::size_t at) { return static_cast<unsigned char>(text[at]); };
    unsigned char lead = byte(position);
    int length = 0;
    char32_t value = 0;
    if (lead < 0x80) {
        length = 1;
        value = lead;
    } else if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        value = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        value = lead & 0x0F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        value = lead & 0x07;
    } else {
        // 80 to BF only continue a character, C0 and C1 could only begin overlong forms of ASCII,
        // and F5 and above would lie beyond U+10FFFF.
        return false;
    }
    // Tested before the loop, which reads up to `length` bytes without looking at the text's end
    // again.
    if (position + static_cast<std::size_t>(length) > text.size())
        return false;
    for (int i = 1; i < length; ++i) {
        unsigned char next = byte(position + static_cast<std::size_t>(i));
        if ((next & 0xC0) != 0x80)
            return false;
        value = (value << 6) | (next & 0x3F);
    }
    // The smallest value that needs each length, indexed by the length, finds the overlong forms
    // the lead byte alone does not show: E0 80 AF decodes to 0x2F, below 0x800. ED A0 80 decodes
    // to the surrogate 0xD800, and F4 90 80 80 to 0x110000; both are refused as well.
    static constexpr char32_t least[5] = {0, 0, 0x80, 0x800, 0x10000};
    if (value < least[length] || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF))
        return false;
    position += static_cast<std::size_t>(length);
    character = value;
    return true;
}

// Stops at the first character that cannot be converted. `cp852` then holds the part before it, so
// its content is a full result only when true is returned; `missing` is set only on failure.
bool cp852_from_utf8(std::string_view utf8, std::string& cp852, char32_t& missing)
{
    cp852.clear();
    std::size_t position = 0;
    while (position < utf8.size()) {
        // ASCII is the same in both: a run of it is copied whole.
        std::size_t ascii = position;
        while (ascii < utf8.size() && static_cast<unsigned char>(utf8[ascii]) < 0x80)
            ++ascii;
        cp852.append(utf8, position, ascii - position);
        position = ascii;
        if (position == utf8.size())
            break;
        char32_t character = 0;
        if (!next_utf8(utf8, position, character)) {
            missing = 0xFFFD;
            return false;
        }
        int byte = character < 0x80 ? static_cast<int>(character) : cp852_from_unicode(static_cast<wchar_t>(character));
        if (byte < 0) {
            missing = character;
            return false;
        }
        cp852.push_back(static_cast<char>(byte));
    }
    return true;
}

bool is_control_character(char32_t character)
{
    return character < 0x20 || (character >= 0x7F && character <= 0x9F);
}

void append_visible_text(std::string& out, std::string_view text)
{
    // The text is UTF-8 and not code page 852, but the table still serves for C0 controls and DEL,
    // whose codes equal their byte values. Line feeds and tabs become pictures too.
    const Utf8Table& table = utf8_table();
    std::size_t position = 0;
    while (position < text.size()) {
        std::size_t start = position;
        char32_t character = 0;
        if (!next_utf8(text, position, character)) {
            append_utf8(out, 0xFFFD);
            // Only one byte is skipped, so that a good character right after a bad byte is not
            // lost. A cut E2 82 followed by "a" gives two U+FFFD and then the "a".
            position = start + 1;
        } else if (character < 0x20 || character == 0x7F) {
            append_form(out, table.display[character]);
        } else if (is_control_character(character)) {
            append_utf8(out, 0xFFFD);
        } else {
            out.append(text, start, position - start);
        }
    }
}

std::string describe_character(char32_t character)
{
    char code[16];
    std::snprintf(code, sizeof code, "U+%04X", static_cast<unsigned>(character));
    // U+FFFD is named by its code alone as well, since cp852_from_utf8 gives it for bytes that are
    // no UTF-8. Other characters come out like "ž" (U+017E).
    if (is_control_character(character) || character == 0xFFFD)
        return code;
    std::string text = "\"";
    append_utf8(text, character);
    return text + "\" (" + code + ")";
}
