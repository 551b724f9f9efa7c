// ---- Lines of a file to import -------------------------------------------------------------
#include "ktk/formats/input_lines.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <iostream>

#include "ktk/text/messages.h"

namespace {

constexpr std::size_t block_size = 1 << 16;
// Pairs of bytes at the start that show UTF-16 without a byte order mark:
// ASCII letters with a zero byte beside each.
constexpr std::size_t utf16_pairs = 4;

// Reads the next block of the file's own bytes into `into`; 0 at the end.
std::size_t read_block(InputLines& input, std::vector<char>& into)
{
    input.stream->read(into.data(), static_cast<std::streamsize>(into.size()));
    std::streamsize got = input.stream->gcount();
    if (input.stream->bad()) {
        input.failed = true;
        return 0;
    }
    return got > 0 ? static_cast<std::size_t>(got) : 0;
}

// Turns the bytes in `raw` into UTF-8 in the buffer; false for bytes that are
// no characters of the input's set.
bool convert_raw(InputLines& input, std::size_t size, bool last)
{
    std::string utf8;
    if (!convert_charset_block(input.conversion, std::string_view(input.raw.data(), size), last, utf8)) {
        input.not_in_charset = true;
        input.failed = true;
        return false;
    }
    input.buffer.assign(utf8.begin(), utf8.end());
    input.filled = utf8.size();
    return true;
}

bool fill(InputLines& input)
{
    if (input.data_ended || input.failed)
        return false;
    input.taken += input.filled;
    input.position = 0;
    input.filled = 0;
    if (!input.converting) {
        input.filled = read_block(input, input.buffer);
        if (input.failed)
            return false;
        if (input.filled == 0)
            input.data_ended = true;
        return input.filled > 0;
    }
    // A block may end inside a character, so that nothing of it is whole yet.
    while (input.filled == 0) {
        std::size_t got = read_block(input, input.raw);
        if (input.failed)
            return false;
        if (!convert_raw(input, got, got == 0))
            return false;
        if (got == 0) {
            input.data_ended = input.filled == 0;
            break;
        }
    }
    return input.filled > 0;
}

bool start_converting(InputLines& input, const std::string& charset)
{
    if (!open_charset_stream(input.conversion, charset)) {
        report_error(input.shown,
                     "the character set " + quoted_input(charset) + " is not known (iconv -l lists the names)");
        return false;
    }
    input.converting = true;
    input.charset = charset;
    input.raw.assign(block_size, 0);
    return true;
}

bool zero_beside_each(const char* bytes, std::size_t size, std::size_t zero_at)
{
    if (size < utf16_pairs * 2)
        return false;
    for (std::size_t pair = 0; pair < utf16_pairs; ++pair)
        if (bytes[pair * 2 + zero_at] != 0 || bytes[pair * 2 + 1 - zero_at] == 0)
            return false;
    return true;
}

// Why the start of the input shows a form that the line reader cannot take,
// or empty when it shows none.
std::string form_not_read(const InputLines& input)
{
    const char* bytes = input.buffer.data();
    std::size_t size = input.filled;
    bool mark = size >= 2 && ((bytes[0] == '\xFF' && bytes[1] == '\xFE') || (bytes[0] == '\xFE' && bytes[1] == '\xFF'));
    if (mark || zero_beside_each(bytes, size, 0) || zero_beside_each(bytes, size, 1))
        return "UTF-16 text without its byte order mark; --encoding UTF-16LE (or UTF-16BE) reads it";
    const void* line_feed = std::memchr(bytes, '\n', size);
    const void* carriage_return = std::memchr(bytes, '\r', size);
    if (line_feed == nullptr && carriage_return != nullptr &&
        static_cast<const char*>(carriage_return) + 1 < bytes + size)
        return "line ends are CR only (as old Mac programs wrote them); save it with LF or CR LF line ends";
    return {};
}

// Skips what is left of a line cut at longest_input_line, to its end; false,
// with the reading failed, past longest_skipped_line.
bool skip_rest_of_line(InputLines& input)
{
    std::uint64_t length = longest_input_line;
    for (;;) {
        if (input.position >= input.filled && !fill(input))
            return !input.failed;  // the input ends with this line
        const char* start = input.buffer.data() + input.position;
        std::size_t available = input.filled - input.position;
        const auto* line_feed = static_cast<const char*>(std::memchr(start, '\n', available));
        std::size_t piece = line_feed != nullptr ? static_cast<std::size_t>(line_feed - start) : available;
        length += piece;
        if (length > longest_skipped_line) {
            input.failed = true;
            input.too_long = true;
            return false;
        }
        input.position += piece;
        if (line_feed != nullptr) {
            ++input.position;
            return true;
        }
    }
}

// Gives up an input being opened: its conversion, if any, goes with it.
bool refuse(InputLines& input)
{
    close_charset_stream(input.conversion);
    input.converting = false;
    return false;
}

}  // namespace

bool open_input_lines(InputLines& input, const std::string& path, const std::string& shown, const std::string& charset)
{
    input.shown = shown;
    if (path == "-") {
        input.stream = &std::cin;
    } else {
        std::error_code error;
        if (std::filesystem::is_directory(path, error)) {
            report_error(shown, "is a folder");
            return false;
        }
        input.file.open(path, std::ios::binary);
        if (!input.file.is_open()) {
            report_error(shown, std::string("cannot be read: ") + std::strerror(errno));
            return false;
        }
        input.stream = &input.file;
    }
    input.buffer.assign(block_size, 0);
    const std::string& chosen = charset;
    if (!chosen.empty() && !start_converting(input, chosen))
        return refuse(input);
    if (!fill(input) && input.failed) {
        report_error(shown, input.not_in_charset ? "is not in the character set " + quoted_input(chosen) + " (line 1)"
                                                 : std::string("cannot be read"));
        return refuse(input);
    }
    // A UTF-16 file names itself by its byte order mark.
    const char* bytes = input.buffer.data();
    bool utf16_mark = !input.converting && input.filled >= 2 &&
                      ((bytes[0] == '\xFF' && bytes[1] == '\xFE') || (bytes[0] == '\xFE' && bytes[1] == '\xFF'));
    if (utf16_mark) {
        if (!start_converting(input, "UTF-16"))
            return refuse(input);
        std::copy(input.buffer.begin(), input.buffer.begin() + static_cast<std::ptrdiff_t>(input.filled),
                  input.raw.begin());
        if (!convert_raw(input, input.filled, input.filled < block_size)) {
            report_error(shown, "is not in the character set \"UTF-16\" (line 1)");
            return refuse(input);
        }
        input.data_ended = false;
    }
    std::string refused = input.converting ? std::string() : form_not_read(input);
    if (!refused.empty()) {
        report_error(shown, refused);
        return refuse(input);
    }
    return true;
}

void open_input_text(InputLines& input, std::string text, const std::string& shown)
{
    input.shown = shown;
    // A card is small: no more room than it needs.
    input.buffer.assign(text.size() < block_size ? text.size() + 1 : block_size, 0);
    input.text.str(std::move(text));
    input.stream = &input.text;
    fill(input);
}

bool next_input_line(InputLines& input, std::string& line)
{
    line.clear();
    if (input.failed || (input.cut && !skip_rest_of_line(input)))
        return false;
    input.cut = false;
    if (input.position >= input.filled && !fill(input))
        return false;
    for (;;) {
        const char* start = input.buffer.data() + input.position;
        std::size_t available = input.filled - input.position;
        const auto* line_feed = static_cast<const char*>(std::memchr(start, '\n', available));
        std::size_t length = line_feed != nullptr ? static_cast<std::size_t>(line_feed - start) : available;
        std::size_t room = longest_input_line - line.size();
        if (length > room) {
            // Read no further now: the caller may stop here.
            line.append(start, room);
            input.position += room;
            input.cut = true;
            break;
        }
        line.append(start, length);
        input.position += length;
        if (line_feed != nullptr) {
            ++input.position;
            break;
        }
        if (!fill(input)) {
            if (input.failed)
                return false;
            break;  // the last line, without a line end
        }
    }
    if (!line.empty() && line.back() == '\r' && !input.cut)
        line.pop_back();
    ++input.line_number;
    if (input.line_number == 1 && line.compare(0, 3, "\xEF\xBB\xBF") == 0)
        line.erase(0, 3);
    return true;
}

void close_input_lines(InputLines& input)
{
    close_charset_stream(input.conversion);
}

std::uint64_t input_bytes_taken(const InputLines& input)
{
    return input.taken + input.position;
}

std::string input_failure_text(const InputLines& input)
{
    if (input.too_long)
        return "a line of more than 64 MiB, more than any contact holds, pictures and all";
    if (input.not_in_charset)
        return "is not in the character set " + quoted_input(input.charset) + " from here on";
    return "could not be read";
}
