// ---- The locale's character set, and conversions between named sets -----------------
#include "platform/codepage/charsets.h"

#include <cerrno>
#include <clocale>

#include <iconv.h>
#include <langinfo.h>

std::string locale_charset()
{
    std::setlocale(LC_CTYPE, "");
    const char* name = nl_langinfo(CODESET);
    return name != nullptr ? name : "";
}

bool convert_charset(std::string_view input, const std::string& from, const std::string& to, bool approximate,
                     std::string& output)
{
    output.clear();
    iconv_t converter = iconv_open(to.c_str(), from.c_str());
    if (converter == reinterpret_cast<iconv_t>(-1))
        return false;
    char* in_next = const_cast<char*>(input.data());
    std::size_t in_left = input.size();
    char block[4096];
    bool whole = true;
    while (in_left > 0) {
        char* out_next = block;
        std::size_t out_left = sizeof block;
        std::size_t result = iconv(converter, &in_next, &in_left, &out_next, &out_left);
        output.append(block, static_cast<std::size_t>(out_next - block));
        if (result != static_cast<std::size_t>(-1))
            continue;
        if (errno == E2BIG)
            continue;
        if (errno == EILSEQ && approximate) {
            // A character that `to` lacks: "?" for it, and on.
            output.push_back('?');
            ++in_next;
            --in_left;
            // Skip the rest of a UTF-8 sequence, so one character gives one "?".
            if (from == "UTF-8") {
                while (in_left > 0 && (static_cast<unsigned char>(*in_next) & 0xC0) == 0x80) {
                    ++in_next;
                    --in_left;
                }
            }
            continue;
        }
        whole = false;
        break;
    }
    if (whole) {
        char* out_next = block;
        std::size_t out_left = sizeof block;
        iconv(converter, nullptr, nullptr, &out_next, &out_left);
        output.append(block, static_cast<std::size_t>(out_next - block));
    }
    iconv_close(converter);
    return whole;
}
