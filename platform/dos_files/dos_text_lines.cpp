// ---- DOS text files: reading and writing lines -----------------------------------
#include <cstring>
#include <string>
#include <string_view>

#include "platform/dos_files/dos_files.h"
#include "platform/dos_files/dos_files_internal.h"

namespace {

constexpr int end_of_file_byte = 26;
constexpr std::size_t longest_line_read = 255;

// The next byte without taking it, or -1 at the end of the data (or when a
// read fails, which fails the file).
int peek_byte(TextFile& file)
{
    if (file.buffer_position >= file.buffer_filled && !fill_read_buffer(file))
        return -1;
    return static_cast<unsigned char>(file.buffer[file.buffer_position]);
}

}  // namespace

// ---- Reading -----------------------------------------------------------------------

int read_file_line(TextFile& file, std::string& line)
{
    line.clear();
    if (file.failure != dos_ok)
        return file.failure;
    if (file.mode != TextFileMode::reading)
        return fail_file(file, dos_file_not_open);
    while (!file.at_end) {
        int c = peek_byte(file);
        if (c < 0 || c == end_of_file_byte) {
            file.at_end = true;
            break;
        }
        ++file.buffer_position;
        if (c == '\r') {
            if (peek_byte(file) == '\n')
                ++file.buffer_position;
            break;
        }
        if (line.size() < longest_line_read)
            line.push_back(static_cast<char>(c));
    }
    if (file.failure != dos_ok) {
        line.clear();
        return file.failure;
    }
    return dos_ok;
}

bool text_file_at_end(TextFile& file)
{
    if (file.failure != dos_ok || file.mode != TextFileMode::reading || file.at_end)
        return true;
    int c = peek_byte(file);
    return c < 0 || c == end_of_file_byte;
}

// ---- Writing -----------------------------------------------------------------------

int write_file_text(TextFile& file, std::string_view text)
{
    if (file.failure != dos_ok)
        return file.failure;
    if (file.mode != TextFileMode::writing)
        return fail_file(file, dos_file_not_open);
    while (!text.empty()) {
        std::size_t room = file.buffer.size() - file.buffer_filled;
        std::size_t count = text.size() < room ? text.size() : room;
        std::memcpy(file.buffer.data() + file.buffer_filled, text.data(), count);
        file.buffer_filled += count;
        text.remove_prefix(count);
        if (file.buffer_filled == file.buffer.size()) {
            int result = flush_write_buffer(file);
            if (result != dos_ok)
                return result;
        }
    }
    return dos_ok;
}

int write_file_line(TextFile& file, std::string_view text)
{
    int result = write_file_text(file, text);
    if (result == dos_ok)
        result = write_file_text(file, "\r\n");
    return result;
}
