// ---- Texts written through a table of their bytes' forms ------------------------------
#include "ktk/text/byte_forms.h"

#include <cstring>

namespace {

constexpr std::uint64_t every_byte = 0x0101010101010101ULL;
constexpr std::uint64_t high_bits = 0x8080808080808080ULL;

// The high bit of each byte that is 0, given bytes without high bits: a 0
// borrows into its high bit when 1 is taken from it.
std::uint64_t zero_bytes(std::uint64_t eight)
{
    return (eight - every_byte) & ~eight;
}

}  // namespace

ByteFormTable make_byte_form_table(const std::function<std::string(unsigned char byte)>& form_of)
{
    ByteFormTable table;
    for (int byte = 0; byte < 256; ++byte) {
        std::string form = form_of(static_cast<unsigned char>(byte));
        ByteForm& entry = table.forms[byte];
        entry.length = static_cast<std::uint8_t>(form.size() < sizeof entry.bytes ? form.size() : sizeof entry.bytes);
        std::memcpy(entry.bytes, form.data(), entry.length);
        if (byte >= 0x20 && byte < 0x7F && form != std::string(1, static_cast<char>(byte)))
            table.changed_ascii.push_back(static_cast<char>(byte));
    }
    return table;
}

char* write_byte_forms(char* out, std::string_view text, const ByteFormTable& table)
{
    const char* at = text.data();
    const char* end = at + text.size();
    while (end - at >= 8) {
        std::uint64_t eight;
        std::memcpy(&eight, at, sizeof eight);
        if (is_plain_ascii(eight, table.changed_ascii)) {
            std::memcpy(out, at, sizeof eight);
            out += sizeof eight;
            at += sizeof eight;
            continue;
        }
        for (int i = 0; i < 8; ++i) {
            const ByteForm& form = table.forms[static_cast<unsigned char>(*at++)];
            std::memcpy(out, &form, sizeof form);
            out += form.length;
        }
    }
    while (at < end) {
        const ByteForm& form = table.forms[static_cast<unsigned char>(*at++)];
        std::memcpy(out, &form, sizeof form);
        out += form.length;
    }
    return out;
}

bool is_plain_ascii(std::uint64_t eight, std::string_view changed)
{
    // Without high bits, a byte below 32 borrows into its high bit when 32
    // is taken from it; a byte of 127, or one of `changed`, becomes 0 when
    // xored with itself.
    std::uint64_t marks = eight | ((eight - every_byte * 0x20) & ~eight) | zero_bytes(eight ^ (every_byte * 0x7F));
    for (char c : changed)
        marks |= zero_bytes(eight ^ (every_byte * static_cast<unsigned char>(c)));
    return (marks & high_bits) == 0;
}

char* writing_room(std::size_t size)
{
    // It grows to the longest piece written, and stays.
    static std::string room;
    if (room.size() < size)
        room.resize(size);
    return room.data();
}

void append_byte_forms(std::string& out, std::string_view text, const ByteFormTable& table)
{
    char* room = writing_room(text.size() * byte_form_room);
    char* end = write_byte_forms(room, text, table);
    out.append(room, static_cast<std::size_t>(end - room));
}
