// Code page 852 tables: known characters, round trips, the screen's glyphs.
#include <gtest/gtest.h>

#include <clocale>
#include <cstdint>
#include <cwctype>
#include <set>
#include <string>

#include "platform/codepage/cp852.h"

namespace {

// Checks the tables between code page 852 bytes and wide characters in both directions, and the
// separate table of glyphs for the screen. Text conversion is reversible for all 256 bytes and
// gives -1 for a character without a byte. The glyph table differs from it only for the control
// bytes, which need something visible.
TEST(Cp852, ConverterIsAvailable)
{
    EXPECT_TRUE(cp852_available());
}

TEST(Cp852, UpperHalfMapsToDistinctCharactersAndBack)
{
    std::set<wchar_t> seen;
    for (int byte = 128; byte < 256; ++byte) {
        wchar_t character = unicode_from_cp852(static_cast<std::uint8_t>(byte));
        EXPECT_GE(character, 0x80) << "byte " << byte;
        EXPECT_EQ(cp852_from_unicode(character), byte) << "byte " << byte;
        seen.insert(character);
    }
    // A set drops duplicates, so 128 members mean that no two bytes share a character.
    EXPECT_EQ(seen.size(), 128u);
}

TEST(Cp852, AsciiIsItself)
{
    for (int byte = 0; byte < 128; ++byte) {
        EXPECT_EQ(unicode_from_cp852(static_cast<std::uint8_t>(byte)), static_cast<wchar_t>(byte));
        EXPECT_EQ(cp852_from_unicode(static_cast<wchar_t>(byte)), byte);
    }
}

TEST(Cp852, KnownCharacters)
{
    struct Known {
        std::uint8_t byte;
        wchar_t character;
    };
    const Known table[] = {
        {0xA0, L'á'}, {0xFD, L'ř'}, {0x9F, L'č'}, {0xE7, L'š'}, {0xA6, L'Ž'},      {0x81, L'ü'},
        {0x84, L'ä'}, {0xE1, L'ß'}, {0xC9, L'╔'}, {0xDB, L'█'}, {0xFF, L'\u00A0'},
    };
    for (const Known& known : table) {
        EXPECT_EQ(unicode_from_cp852(known.byte), known.character) << "byte " << int(known.byte);
        EXPECT_EQ(cp852_from_unicode(known.character), known.byte) << "byte " << int(known.byte);
    }
}

TEST(Cp852, CharactersItLacksHaveNoByte)
{
    // U+263A is the picture shown for byte 1, yet it has no byte here: glyphs are for display and
    // are not converted back.
    for (wchar_t character : {L'€', L'ñ', L'日', L'\u0085', L'\u263A'})
        EXPECT_EQ(cp852_from_unicode(character), -1) << "U+" << std::hex << int(character);
}

// Every byte shows as one printable character; the control bytes as their
// pictures, all different, the rest as in text.
TEST(Cp852, EveryByteHasAPrintableGlyph)
{
    const char* previous = std::setlocale(LC_CTYPE, nullptr);
    // Copied at once, because a later setlocale call may overwrite the string that the pointer
    // refers to.
    std::string saved = previous != nullptr ? previous : "C";
    // iswprint follows LC_CTYPE, and the plain C locale need not count characters beyond ASCII as
    // printable.
    ASSERT_NE(std::setlocale(LC_CTYPE, "C.UTF-8"), nullptr);
    std::set<wchar_t> pictures;
    for (int byte = 0; byte < 256; ++byte) {
        wchar_t glyph = glyph_from_cp852(static_cast<std::uint8_t>(byte));
        EXPECT_TRUE(std::iswprint(static_cast<wint_t>(glyph))) << "byte " << byte;
        if (byte >= 1 && (byte < 32 || byte == 127)) {
            EXPECT_GE(glyph, 0x80) << "byte " << byte;
            pictures.insert(glyph);
        } else if (byte != 0) {
            EXPECT_EQ(glyph, unicode_from_cp852(static_cast<std::uint8_t>(byte))) << "byte " << byte;
        }
    }
    // Bytes 1 to 31 and byte 127 make 32 different pictures; byte 0 is left out, as it shows as a
    // blank.
    EXPECT_EQ(pictures.size(), 32u);
    EXPECT_EQ(glyph_from_cp852(0), L' ');
    EXPECT_EQ(glyph_from_cp852(1), L'☺');
    EXPECT_EQ(glyph_from_cp852(31), L'▼');
    EXPECT_EQ(glyph_from_cp852(127), L'⌂');
    // The locale belongs to the whole process, so it is put back for the tests that follow.
    std::setlocale(LC_CTYPE, saved.c_str());
}

}  // namespace
