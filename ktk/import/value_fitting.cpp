// ---- Fitting values into what the address book stores --------------------------------
#include "ktk/import/value_fitting.h"

#include <algorithm>

#include "book_files/database_format.h"
#include "ktk/text/text_codes.h"
#include "platform/codepage/charset_stream.h"
#include "platform/codepage/cp852.h"

namespace {

// Quotes and dashes that the C library would turn into two characters
// („ into ,,) or that it lacks.
struct Nearest {
    char32_t character;
    const char* text;
};
constexpr Nearest punctuation[] = {
    {U'„', "\""}, {U'“', "\""}, {U'”', "\""},     {U'‟', "\""},     {U'″', "\""},     {U'‚', "'"}, {U'‘', "'"},
    {U'’', "'"},  {U'‛', "'"},  {U'′', "'"},      {U'‹', "<"},      {U'›', ">"},      {U'–', "-"}, {U'—', "-"},
    {U'‒', "-"},  {U'−', "-"},  {U'\u00A0', " "}, {U'\u2009', " "}, {U'\u202F', " "},
};

// Cuts a code page 852 text to `room` characters, at the last blank within
// them where there is one, and drops the blanks it then ends with.
void cut_at_word(std::string& text, std::size_t room)
{
    if (text.size() <= room)
        return;
    std::size_t blank = text.rfind(' ', room);
    text.resize(blank != std::string::npos && blank > 0 ? blank : room);
    while (!text.empty() && text.back() == ' ')
        text.pop_back();
}

}  // namespace

std::string nearest_in_cp852(char32_t character)
{
    for (const Nearest& known : punctuation)
        if (known.character == character)
            return known.text;
    std::string utf8;
    append_utf8(utf8, character);
    std::string cp852;
    if (!transliterated(utf8, "CP852", cp852))
        return {};
    return cp852;
}

bool fit_value(const std::string& utf8, std::size_t room, std::string& stored, std::string& fitted)
{
    stored.clear();
    std::size_t position = 0;
    while (position < utf8.size()) {
        std::size_t start = position;
        char32_t character = 0;
        if (!next_utf8(utf8, position, character)) {
            position = start + 1;  // a byte that is no UTF-8 is dropped
            continue;
        }
        if (character == '\t') {
            stored.push_back(' ');
            continue;
        }
        if (is_control_character(character))
            continue;
        int byte = character < 0x80 ? static_cast<int>(character) : cp852_from_unicode(static_cast<wchar_t>(character));
        if (byte >= 0) {
            stored.push_back(static_cast<char>(byte));
            continue;
        }
        for (char c : nearest_in_cp852(character))
            if (static_cast<unsigned char>(c) >= 0x20)
                stored.push_back(c);
    }
    // What was dropped leaves no blanks at the ends that the value had not:
    // search compares whole lines, and "SMILE " is not found as "smile".
    if (utf8.empty() || utf8.back() != ' ')
        while (!stored.empty() && stored.back() == ' ')
            stored.pop_back();
    if (utf8.empty() || utf8.front() != ' ')
        stored.erase(0, std::min(stored.find_first_not_of(' '), stored.size()));
    if (!stored.empty() && stored[0] == '-') {
        cut_at_word(stored, room - 1);
        stored.insert(stored.begin(), ' ');
    } else {
        cut_at_word(stored, room);
    }
    fitted = utf8_from_cp852(stored);
    upper_case_stored(stored);
    return fitted != utf8;
}
