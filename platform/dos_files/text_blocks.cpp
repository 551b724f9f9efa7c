// ---- DOS text files read by the block, for readers that frame lines themselves -------
#include <cerrno>

#include <unistd.h>

#include "platform/dos_files/dos_files.h"
#include "platform/dos_files/dos_files_internal.h"

// Lets a reader frame lines itself: text_block_ahead lends the buffered text, skip_block_text
// marks what was used, text_read_offset tells where reading stands and seek_text_file moves it.
// The view starts at the buffer's beginning, with unread text from `position` on.
std::string_view text_block_ahead(TextFile& file, std::size_t& position, std::uint64_t& offset)
{
    if (file.failure != dos_ok || file.mode != TextFileMode::reading || file.at_end || !text_ahead(file))
        return {};
    position = file.buffer_position;
    offset = file.reading.block_offset;
    return {file.buffer.data(), file.reading.text_end};
}

void skip_block_text(TextFile& file, std::size_t length)
{
    forget_line(file.reading);
    std::size_t room = file.reading.text_end - file.buffer_position;
    // Clamped to the text in the block: at position 500 of 512, skipping 20 moves only 12.
    file.buffer_position += length < room ? length : room;
}

std::uint64_t text_read_offset(const TextFile& file)
{
    return file.reading.block_offset + file.buffer_position;
}

int seek_text_file(TextFile& file, std::uint64_t offset, std::size_t block_size)
{
    if (file.failure != dos_ok)
        return file.failure;
    if (file.mode != TextFileMode::reading)
        return fail_file(file, dos_file_not_open);
    if (lseek(file.descriptor, static_cast<off_t>(offset), SEEK_SET) < 0)
        return fail_file(file, dos_result_from_errno(errno));
    if (block_size == 0)
        block_size = 1;
    // Resizing can move the buffer, so views lent earlier must not be used after a seek.
    file.buffer.resize(block_size < text_block_size ? block_size : text_block_size);
    file.buffer_position = 0;
    file.buffer_filled = 0;
    file.at_end = false;
    file.reading = TextReadState{};
    // Set after the reset, which would otherwise wipe it.
    file.reading.block_offset = offset;
    return dos_ok;
}
