// ---- Lines of a file to import -------------------------------------------------------------
#include "ktk/input_lines.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <iostream>

#include "ktk/messages.h"

namespace {

constexpr std::size_t block_size = 1 << 16;
// Pairs of bytes at the start that show UTF-16 without a byte order mark:
// ASCII letters with a zero byte beside each.
constexpr std::size_t utf16_pairs = 4;

bool fill(InputLines& input)
{
    if (input.data_ended || input.failed)
        return false;
    input.position = 0;
    input.filled = 0;
    input.stream->read(input.buffer.data(), static_cast<std::streamsize>(input.buffer.size()));
    std::streamsize got = input.stream->gcount();
    if (input.stream->bad()) {
        input.failed = true;
        return false;
    }
    if (got <= 0) {
        input.data_ended = true;
        return false;
    }
    input.filled = static_cast<std::size_t>(got);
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
        return "UTF-16 text; save it as UTF-8";
    const void* line_feed = std::memchr(bytes, '\n', size);
    const void* carriage_return = std::memchr(bytes, '\r', size);
    if (line_feed == nullptr && carriage_return != nullptr &&
        static_cast<const char*>(carriage_return) + 1 < bytes + size)
        return "line ends are CR only (as old Mac programs wrote them); save it with LF or CR LF line ends";
    return {};
}

}  // namespace

bool open_input_lines(InputLines& input, const std::string& path, const std::string& shown)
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
    if (!fill(input) && input.failed) {
        report_error(shown, "cannot be read");
        return false;
    }
    std::string refused = form_not_read(input);
    if (!refused.empty()) {
        report_error(shown, refused);
        return false;
    }
    return true;
}

bool next_input_line(InputLines& input, std::string& line)
{
    line.clear();
    input.cut = false;
    if (input.position >= input.filled && !fill(input))
        return false;
    for (;;) {
        const char* start = input.buffer.data() + input.position;
        std::size_t available = input.filled - input.position;
        const auto* line_feed = static_cast<const char*>(std::memchr(start, '\n', available));
        std::size_t length = line_feed != nullptr ? static_cast<std::size_t>(line_feed - start) : available;
        if (!input.cut) {
            std::size_t room = longest_input_line - line.size();
            line.append(start, length < room ? length : room);
            input.cut = length > room;
        }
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
