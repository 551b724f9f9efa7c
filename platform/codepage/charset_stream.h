// A file's bytes in another character set turned into UTF-8 block by block,
// through the C library's iconv: a character cut at the end of one block is
// completed by the next.
#pragma once

#include <string>
#include <string_view>

struct CharsetStream {
    void* converter = nullptr;  // the iconv descriptor
    std::string held;           // the start of a character cut at a block's end
};

// Opens a conversion from the set `from` (iconv's names: "CP1250",
// "UTF-16", "ISO-8859-2", ...) to UTF-8. False when the C library knows it not.
bool open_charset_stream(CharsetStream& stream, const std::string& from);

// Converts the next block, appending to `utf8`. `last` tells that no block
// follows, so that a character still cut is an error. False for bytes that
// are no character of the set.
bool convert_charset_block(CharsetStream& stream, std::string_view block, bool last, std::string& utf8);

void close_charset_stream(CharsetStream& stream);

// The nearest a character set has for one character that it lacks, as the C
// library's transliteration in the C.UTF-8 locale gives it (Ø gives O, €
// gives EUR); false where it knows none.
bool transliterated(std::string_view utf8_character, const std::string& to, std::string& output);
