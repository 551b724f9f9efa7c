// Texts written through a table of the form of each of their bytes (up to
// 7 bytes: a character's UTF-8 form, or an escape), for the writers of each
// format; runs of printable ASCII that the table leaves as they are go eight
// bytes at a time.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

struct ByteForm {
    char bytes[7] = {};
    std::uint8_t length = 0;
};

struct ByteFormTable {
    std::array<ByteForm, 256> forms;
    std::string changed_ascii;  // the printable ASCII bytes whose form is not themselves
};

// The table of `form_of` for every byte (at most 7 bytes each).
ByteFormTable make_byte_form_table(const std::function<std::string(unsigned char byte)>& form_of);

// Whether each of the eight bytes is printable ASCII (space to "~") and
// none of `changed`.
bool is_plain_ascii(std::uint64_t eight, std::string_view changed);

// Writes the forms of the bytes of `text` at `out`, which has room for a
// whole form for each byte (byte_form_room of them); gives the end of what
// it wrote.
constexpr std::size_t byte_form_room = sizeof(ByteForm);
char* write_byte_forms(char* out, std::string_view text, const ByteFormTable& table);

// Room of at least `size` bytes to write in, kept from one call to the next
// (and valid until the next).
char* writing_room(std::size_t size);

// Appends the forms of the bytes of `text`.
void append_byte_forms(std::string& out, std::string_view text, const ByteFormTable& table);
