// ---- Text in the locale's character set ------------------------------------------------
#include "ktk/text/locale_text.h"

#include "platform/codepage/charsets.h"

namespace {

// One setting for both directions, in_locale_charset and utf8_from_locale; texts pass unchanged
// until choose_locale_charset has run.
std::string charset = "UTF-8";

// The plain C locale names ASCII; what a user there reads is UTF-8.
bool is_utf8_or_plain(const std::string& name)
{
    return name.empty() || name == "UTF-8" || name == "utf8" || name == "ANSI_X3.4-1968" || name == "ASCII";
}

}  // namespace

void choose_locale_charset()
{
    std::string name = locale_charset();
    // Every accepted spelling is stored as exactly "UTF-8", because locale_is_utf8 compares with
    // that one alone.
    charset = is_utf8_or_plain(name) ? "UTF-8" : name;
}

bool locale_is_utf8()
{
    return charset == "UTF-8";
}

std::string in_locale_charset(std::string_view utf8)
{
    if (locale_is_utf8())
        return std::string(utf8);
    std::string converted;
    convert_charset(utf8, "UTF-8", charset, true, converted);
    return converted;
}

std::string utf8_from_locale(std::string_view text)
{
    if (locale_is_utf8())
        return std::string(text);
    std::string converted;
    // The converted text is used only when the whole conversion succeeds; a failure gives back the
    // original bytes, not a partial result.
    if (!convert_charset(text, charset, "UTF-8", false, converted))
        return std::string(text);
    return converted;
}
