// ---- DOS text files: reading and writing lines -----------------------------------
#include <bit>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dos_files/dos_files.h"
#include "platform/dos_files/dos_files_internal.h"

namespace {

constexpr char end_of_file_byte = 26;
constexpr std::size_t longest_line_read = text_line_length_kept;

const char* block_data(const TextFile& file)
{
    return file.buffer.data();
}

// Before the buffer is filled anew, a line last read that lies in it moves to
// the line store, so that it stays valid until the next read.
void keep_line_read(TextFile& file)
{
    TextReadState& reading = file.reading;
    if (reading.line_in_store || reading.line_length == 0)
        return;
    reading.line_store.assign(block_data(file) + reading.line_start, reading.line_length);
    reading.line_in_store = true;
}

// Takes the next block from the disk and finds where its text ends: at its
// first byte 26, after which nothing more is read. False when no block
// follows (the end of the data, a byte 26 met before, or a failed read,
// which fails the file).
bool next_block(TextFile& file)
{
    TextReadState& reading = file.reading;
    if (reading.last_block)
        return false;
    keep_line_read(file);
    reading.block_offset += file.buffer_filled;
    if (!fill_read_buffer(file)) {
        reading.text_end = 0;
        reading.last_block = true;
        return false;
    }
    const void* mark = std::memchr(block_data(file), end_of_file_byte, file.buffer_filled);
    reading.last_block = mark != nullptr;
    reading.text_end = mark != nullptr ? static_cast<std::size_t>(static_cast<const char*>(mark) - block_data(file))
                                       : file.buffer_filled;
    return true;
}

// After a CR: an LF straight after it belongs to the line end.
void skip_line_feed(TextFile& file)
{
    if (text_ahead(file) && block_data(file)[file.buffer_position] == '\n')
        ++file.buffer_position;
}

// Adds to the line store what room is left of its 255 characters.
void store_part(TextReadState& reading, const char* part, std::size_t length)
{
    std::size_t room = longest_line_read - reading.line_store.size();
    reading.line_store.append(part, length < room ? length : room);
}

// Makes the line at `start` (a line start in the buffer) with its CR at
// `line_end` the line last read, and moves the read position past its end.
void take_line_at(TextFile& file, const char* start, const char* line_end)
{
    TextReadState& reading = file.reading;
    std::size_t length = static_cast<std::size_t>(line_end - start);
    reading.line_in_store = false;
    reading.line_start = static_cast<std::size_t>(start - block_data(file));
    reading.line_length = length < longest_line_read ? length : longest_line_read;
    file.buffer_position = static_cast<std::size_t>(line_end + 1 - block_data(file));
    skip_line_feed(file);
}

// Reads one line: CR ends it, an LF after the CR belongs to that end, text
// runs to a byte 26 or the end of the data. A line that lies whole in the
// buffer stays there; one that crosses a block's edge is pieced together in
// the line store.
void take_line(TextFile& file)
{
    TextReadState& reading = file.reading;
    forget_line(reading);
    bool pieced = false;
    for (;;) {
        if (!text_ahead(file)) {
            file.at_end = true;
            break;
        }
        const char* part = block_data(file) + file.buffer_position;
        std::size_t available = reading.text_end - file.buffer_position;
        const void* line_end = std::memchr(part, '\r', available);
        std::size_t length =
            line_end != nullptr ? static_cast<std::size_t>(static_cast<const char*>(line_end) - part) : available;
        if (!pieced && line_end != nullptr) {
            take_line_at(file, part, static_cast<const char*>(line_end));
            return;
        }
        if (!pieced) {
            reading.line_store.clear();
            reading.line_in_store = true;
            pieced = true;
        }
        store_part(reading, part, length);
        file.buffer_position += length;
        if (line_end != nullptr) {
            ++file.buffer_position;
            skip_line_feed(file);
            break;
        }
    }
}

// The first CR in [at, end), or `end`: eight bytes at a time, as lines of a
// database are mostly shorter than a call of memchr is worth.
const char* next_line_end(const char* at, const char* end)
{
    constexpr std::uint64_t every_byte = 0x0101010101010101ULL;
    constexpr std::uint64_t high_bits = 0x8080808080808080ULL;
    while (std::endian::native == std::endian::little && end - at >= 8) {
        std::uint64_t eight;
        std::memcpy(&eight, at, sizeof eight);
        // A CR becomes 0, and a 0 borrows into its high bit when 1 is taken
        // from it; a borrow can mark bytes after the first 0, never before,
        // so the lowest mark is the first CR (the bytes lie lowest first).
        std::uint64_t crs = eight ^ (every_byte * '\r');
        std::uint64_t marks = (crs - every_byte) & ~crs & high_bits;
        if (marks != 0)
            return at + std::countr_zero(marks) / 8;
        at += sizeof eight;
    }
    while (at < end && *at != '\r')
        ++at;
    return at;
}

// ---- Finding a line -------------------------------------------------------------------

// True when `at` starts a line, given that `line_start` (before it) does: a CR
// ends the line before it, or a CR and the LF that belongs to it.
bool starts_line(const char* line_start, const char* at)
{
    if (at == line_start)
        return true;
    if (at[-1] == '\r')
        return *at != '\n';
    return at - line_start >= 2 && at[-1] == '\n' && at[-2] == '\r';
}

// Looks for a line equal to `wanted` among the whole lines from the read
// position up to `last_line_end` (a CR), skipping with block scans for the
// text of the line; takes it as the line read when found. `wanted` holds no
// CR, and at most 255 characters: a line of 255 matches with what follows.
bool find_among_whole_lines(TextFile& file, const char* last_line_end, std::string_view wanted)
{
    const char* line_start = block_data(file) + file.buffer_position;
    while (line_start < last_line_end) {
        const void* found =
            memmem(line_start, static_cast<std::size_t>(last_line_end - line_start), wanted.data(), wanted.size());
        if (found == nullptr)
            return false;
        const char* candidate = static_cast<const char*>(found);
        bool at_start = starts_line(line_start, candidate);
        if (!at_start && candidate[-1] == '\r' && *candidate == '\n') {
            // The LF of a line end: the next line starts right after it.
            line_start = candidate + 1;
            continue;
        }
        const char* after = candidate + wanted.size();  // before the last line end: `wanted` has no CR
        bool whole = wanted.size() == longest_line_read || *after == '\r';
        const auto* line_end =
            static_cast<const char*>(std::memchr(after, '\r', static_cast<std::size_t>(last_line_end + 1 - after)));
        if (whole && at_start) {
            take_line_at(file, candidate, line_end);
            return true;
        }
        line_start = line_end + 1;
        if (line_start < last_line_end && *line_start == '\n')
            ++line_start;
    }
    return false;
}

// Makes the last of the whole lines that end at `last_line_end` the line
// read, and moves past them.
void skip_whole_lines(TextFile& file, const char* last_line_end)
{
    const char* first = block_data(file) + file.buffer_position;
    const char* start = first;
    const void* before = memrchr(first, '\r', static_cast<std::size_t>(last_line_end - first));
    if (before != nullptr) {
        start = static_cast<const char*>(before) + 1;
        if (start < last_line_end && *start == '\n')
            ++start;
    }
    take_line_at(file, start, last_line_end);
}

// The lines that follow as read_next_line gives them, until one equals
// `wanted` or the file ends; true when one does.
bool read_line_by_line(TextFile& file, std::string_view wanted)
{
    for (;;) {
        read_next_line(file);
        if (last_line_read(file) == wanted)
            return true;
        if (text_file_at_end(file))
            return false;
    }
}

}  // namespace

void forget_line(TextReadState& reading)
{
    reading.line_in_store = false;
    reading.line_length = 0;
}

bool text_ahead(TextFile& file)
{
    if (file.buffer_position < file.reading.text_end)
        return true;
    while (next_block(file)) {
        if (file.buffer_position < file.reading.text_end)
            return true;
    }
    return false;
}

// ---- Reading -----------------------------------------------------------------------

int read_next_line(TextFile& file)
{
    TextReadState& reading = file.reading;
    forget_line(reading);
    if (file.failure != dos_ok)
        return file.failure;
    if (file.mode != TextFileMode::reading)
        return fail_file(file, dos_file_not_open);
    if (!file.at_end)
        take_line(file);
    if (file.failure != dos_ok) {
        forget_line(reading);
        return file.failure;
    }
    return dos_ok;
}

std::string_view last_line_read(const TextFile& file)
{
    const TextReadState& reading = file.reading;
    if (reading.line_in_store)
        return reading.line_store;
    if (reading.line_length == 0)
        return {};
    return {block_data(file) + reading.line_start, reading.line_length};
}

int read_file_line(TextFile& file, std::string& line)
{
    int result = read_next_line(file);
    line.assign(last_line_read(file));
    return result;
}

int read_block_lines(TextFile& file, std::vector<std::string_view>& lines)
{
    lines.clear();
    if (file.failure != dos_ok)
        return file.failure;
    if (file.mode != TextFileMode::reading)
        return fail_file(file, dos_file_not_open);
    if (file.at_end || !text_ahead(file))
        return file.failure;
    TextReadState& reading = file.reading;
    const char* block = block_data(file);
    const char* at = block + file.buffer_position;
    const char* text_end = block + reading.text_end;
    // A CR in the block's last byte is left to take_line, which looks in
    // the next block for an LF that belongs to it.
    const char* scan_end = reading.last_block ? text_end : text_end - 1;
    const char* start = at;
    std::size_t length = 0;
    while (at < scan_end) {
        const char* line_end = next_line_end(at, scan_end);
        if (line_end == scan_end)
            break;
        start = at;
        length = static_cast<std::size_t>(line_end - at);
        if (length > longest_line_read)
            length = longest_line_read;
        lines.emplace_back(start, length);
        at = line_end + 1;
        if (at < text_end && *at == '\n')
            ++at;
    }
    if (lines.empty()) {
        // The line crosses the edge of the block, or is the file's last.
        int result = read_next_line(file);
        lines.push_back(last_line_read(file));
        return result;
    }
    // The last line is the line read, kept as take_line_at keeps one.
    reading.line_in_store = false;
    reading.line_start = static_cast<std::size_t>(start - block);
    reading.line_length = length;
    file.buffer_position = static_cast<std::size_t>(at - block);
    return dos_ok;
}

bool read_until_line(TextFile& file, std::string_view wanted)
{
    // Only a text that a line can hold is looked for with block scans, and
    // only in a file that has text left; the rest goes line by line.
    bool scannable =
        !wanted.empty() && wanted.size() <= longest_line_read && wanted.find('\r') == std::string_view::npos;
    if (!scannable || file.failure != dos_ok || file.mode != TextFileMode::reading || file.at_end || !text_ahead(file))
        return read_line_by_line(file, wanted);
    bool found = false;
    while (!found) {
        const char* text = block_data(file) + file.buffer_position;
        std::size_t available = file.reading.text_end - file.buffer_position;
        const void* last_line_end = memrchr(text, '\r', available);
        if (last_line_end != nullptr) {
            found = find_among_whole_lines(file, static_cast<const char*>(last_line_end), wanted);
            if (!found)
                skip_whole_lines(file, static_cast<const char*>(last_line_end));
        } else {
            // A line that crosses the edge of the block, or the file's last.
            take_line(file);
            found = last_line_read(file) == wanted;
        }
        if (file.failure != dos_ok) {
            forget_line(file.reading);
            return false;
        }
        if (!found && !text_ahead(file))
            break;
    }
    return found;
}

bool text_file_at_end(TextFile& file)
{
    if (file.failure != dos_ok || file.mode != TextFileMode::reading || file.at_end)
        return true;
    return !text_ahead(file);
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
