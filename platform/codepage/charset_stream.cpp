// ---- Streams of another character set, and transliteration -----------------------------
#include "platform/codepage/charset_stream.h"

#include <cerrno>

#include <iconv.h>
#include <locale.h>

namespace {

iconv_t descriptor_of(const CharsetStream& stream)
{
    return static_cast<iconv_t>(stream.converter);
}

}  // namespace

bool open_charset_stream(CharsetStream& stream, const std::string& from)
{
    close_charset_stream(stream);
    iconv_t converter = iconv_open("UTF-8", from.c_str());
    if (converter == reinterpret_cast<iconv_t>(-1))
        return false;
    stream.converter = converter;
    return true;
}

bool convert_charset_block(CharsetStream& stream, std::string_view block, bool last, std::string& utf8)
{
    std::string input = stream.held;
    input.append(block);
    stream.held.clear();
    char* in_next = input.data();
    std::size_t in_left = input.size();
    char out[8192];
    while (in_left > 0) {
        char* out_next = out;
        std::size_t out_left = sizeof out;
        std::size_t result = iconv(descriptor_of(stream), &in_next, &in_left, &out_next, &out_left);
        utf8.append(out, static_cast<std::size_t>(out_next - out));
        if (result != static_cast<std::size_t>(-1) || errno == E2BIG)
            continue;
        if (errno == EINVAL && !last) {
            // A character cut at the block's end: the next block completes it.
            stream.held.assign(in_next, in_left);
            return true;
        }
        return false;
    }
    if (last) {
        char* out_next = out;
        std::size_t out_left = sizeof out;
        iconv(descriptor_of(stream), nullptr, nullptr, &out_next, &out_left);
        utf8.append(out, static_cast<std::size_t>(out_next - out));
    }
    return true;
}

void close_charset_stream(CharsetStream& stream)
{
    if (stream.converter != nullptr)
        iconv_close(descriptor_of(stream));
    stream.converter = nullptr;
    stream.held.clear();
}

bool transliterated(std::string_view utf8_character, const std::string& to, std::string& output)
{
    output.clear();
    // The C library transliterates by the tables of the thread's locale;
    // C.UTF-8 has them whatever locale the user runs in.
    static locale_t c_utf8 = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(nullptr));
    if (c_utf8 == static_cast<locale_t>(nullptr))
        return false;
    locale_t previous = uselocale(c_utf8);
    iconv_t converter = iconv_open((to + "//TRANSLIT").c_str(), "UTF-8");
    bool found = false;
    if (converter != reinterpret_cast<iconv_t>(-1)) {
        std::string input(utf8_character);
        char* in_next = input.data();
        std::size_t in_left = input.size();
        char out[64];
        char* out_next = out;
        std::size_t out_left = sizeof out;
        std::size_t result = iconv(converter, &in_next, &in_left, &out_next, &out_left);
        output.assign(out, static_cast<std::size_t>(out_next - out));
        // Where it knows nothing it writes "?".
        found = result != static_cast<std::size_t>(-1) && in_left == 0 && !output.empty() &&
                (output != "?" || utf8_character == "?");
        iconv_close(converter);
    }
    uselocale(previous);
    if (!found)
        output.clear();
    return found;
}
