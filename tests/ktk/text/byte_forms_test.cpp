// Texts written through a table of their bytes' forms: every byte at every
// place of a text that spans several eight-byte words comes out as its own
// form, also where the table changes a printable ASCII byte.
#include <gtest/gtest.h>

#include <string>

#include "ktk/text/byte_forms.h"

namespace {

// Printable ASCII stays, except the quote and the comma, which become
// escapes; every other byte becomes its number in brackets.
std::string form_of(unsigned char byte)
{
    if (byte == '"' || byte == ',')
        return std::string("\\") + static_cast<char>(byte);
    if (byte >= 0x20 && byte < 0x7F)
        return std::string(1, static_cast<char>(byte));
    return "[" + std::to_string(byte) + "]";
}

std::string forms_one_by_one(const std::string& text)
{
    std::string out;
    for (char c : text)
        out += form_of(static_cast<unsigned char>(c));
    return out;
}

TEST(ByteForms, EveryByteAtEveryPlaceComesOutAsItsForm)
{
    ByteFormTable table = make_byte_form_table(form_of);
    EXPECT_EQ(table.changed_ascii, "\",");
    for (int byte = 0; byte < 256; ++byte) {
        for (std::size_t place = 0; place < 20; ++place) {
            std::string text(20, 'a');
            text[place] = static_cast<char>(byte);
            std::string out = "before ";
            append_byte_forms(out, text, table);
            ASSERT_EQ(out, "before " + forms_one_by_one(text)) << "byte " << byte << " at " << place;
        }
    }
}

TEST(ByteForms, TextsOfEveryLengthAndTheLongestForms)
{
    ByteFormTable table = make_byte_form_table([](unsigned char byte) {
        return byte == 'x' ? std::string("1234567") : std::string(1, static_cast<char>(byte));
    });
    for (std::size_t length = 0; length < 40; ++length) {
        std::string text;
        for (std::size_t i = 0; i < length; ++i)
            text += i % 3 == 0 ? 'x' : 'b';
        std::string out;
        append_byte_forms(out, text, table);
        std::string expected;
        for (char c : text)
            expected += c == 'x' ? "1234567" : "b";
        ASSERT_EQ(out, expected) << "length " << length;
    }
}

}  // namespace
