// ---- Pieces of text kept in a temporary file, read again by their place ----------------------
#include "ktk/sync_state/scratch_file.h"

#include <cstdlib>

#include "platform/dos_files/nameless_files.h"

namespace {

// The most bytes one piece may have: a card is taken up to 4 MiB, and its
// text is the longest piece there is.
constexpr std::uint32_t longest_piece = 1u << 26;

// The length goes out highest byte first, whatever the machine's own order, so that read_length
// can put it together again: 258 is written 00 00 01 02.
bool write_length(std::FILE* file, std::uint32_t length)
{
    unsigned char bytes[4] = {static_cast<unsigned char>(length >> 24), static_cast<unsigned char>(length >> 16),
                              static_cast<unsigned char>(length >> 8), static_cast<unsigned char>(length)};
    return std::fwrite(bytes, 1, sizeof bytes, file) == sizeof bytes;
}

bool read_length(std::FILE* file, std::uint32_t& length)
{
    unsigned char bytes[4];
    if (std::fread(bytes, 1, sizeof bytes, file) != sizeof bytes)
        return false;
    // Each byte is widened before its shift: as a plain int, a first byte of 0x80 or more would
    // not fit when moved up 24 bits.
    length = static_cast<std::uint32_t>(bytes[0]) << 24 | static_cast<std::uint32_t>(bytes[1]) << 16 |
             static_cast<std::uint32_t>(bytes[2]) << 8 | bytes[3];
    return true;
}

// After a read, writes go to the end again; false (with `failed` set) when
// they cannot.
bool start_putting(ScratchFile& scratch)
{
    if (scratch.file == nullptr && scratch.prepared && !scratch.failed)
        open_scratch_file(scratch, scratch.folder);
    if (scratch.failed)
        return false;
    // Only the first put after a read has to seek; a run of puts goes on where the last one ended.
    if (!scratch.writing && std::fseek(scratch.file, 0, SEEK_END) != 0) {
        scratch.failed = true;
        return false;
    }
    scratch.writing = true;
    return true;
}

bool put_piece(ScratchFile& scratch, std::string_view piece)
{
    // The size is compared first, so the cast to 32 bits cannot cut it short. A piece written in
    // part leaves `size` as it was, but `failed` then stops later puts and reads.
    if (piece.size() > longest_piece || !write_length(scratch.file, static_cast<std::uint32_t>(piece.size())) ||
        std::fwrite(piece.data(), 1, piece.size(), scratch.file) != piece.size()) {
        scratch.failed = true;
        return false;
    }
    // Four bytes of length and the piece itself: "abc" put at place 0 makes the next place 7.
    scratch.size += 4 + piece.size();
    return true;
}

}  // namespace

bool open_scratch_file(ScratchFile& scratch, const FileFolder& folder)
{
    close_scratch_file(scratch);
    scratch = ScratchFile{};
    scratch.folder = folder;
    const char* chosen = std::getenv("TMPDIR");
    // An empty TMPDIR counts as none. One that is set is the only folder tried: no other follows
    // when it takes no file.
    if (chosen != nullptr && chosen[0] != '\0') {
        open_nameless_file(chosen, folder, scratch.file);
    } else if (open_nameless_file("", folder, scratch.file) != dos_ok) {
        // A folder that takes no new file (a dry run beside a read-only database).
        open_nameless_file("/tmp", folder, scratch.file);
    }
    scratch.failed = scratch.file == nullptr;
    return !scratch.failed;
}

void prepare_scratch_file(ScratchFile& scratch, const FileFolder& folder)
{
    // Closed before the reset below, which would otherwise lose the open handle.
    close_scratch_file(scratch);
    scratch = ScratchFile{};
    scratch.folder = folder;
    scratch.prepared = true;
}

void close_scratch_file(ScratchFile& scratch)
{
    if (scratch.file != nullptr)
        std::fclose(scratch.file);
    // Cleared so that a second close, or an opening after this one, does not close the same handle
    // again.
    scratch.file = nullptr;
}

std::uint64_t put_pieces(ScratchFile& scratch, std::initializer_list<std::string_view> pieces)
{
    // The place is given back even when the writing fails; the caller learns of that from
    // `failed`.
    std::uint64_t at = scratch.size;
    if (start_putting(scratch))
        for (std::string_view piece : pieces)
            if (!put_piece(scratch, piece))
                break;
    return at;
}

std::uint64_t put_pieces(ScratchFile& scratch, std::span<const std::string* const> pieces)
{
    std::uint64_t at = scratch.size;
    if (start_putting(scratch))
        for (const std::string* piece : pieces)
            if (!put_piece(scratch, *piece))
                break;
    return at;
}

bool get_pieces(ScratchFile& scratch, std::uint64_t at, std::initializer_list<std::string*> pieces)
{
    return get_pieces(scratch, at, std::span<std::string* const>(pieces.begin(), pieces.size()));
}

bool get_pieces(ScratchFile& scratch, std::uint64_t at, std::span<std::string* const> pieces)
{
    // Set before anything can fail: the read moves the file's position, so the next put must seek
    // to the end first.
    scratch.writing = false;
    if (scratch.failed || at >= scratch.size || std::fseek(scratch.file, static_cast<long>(at), SEEK_SET) != 0) {
        scratch.failed = true;
        return false;
    }
    for (std::string* piece : pieces) {
        std::uint32_t length = 0;
        // A length beyond the limit means that `at` is not where a piece begins; it is refused
        // before the resize asks for that much memory.
        if (!read_length(scratch.file, length) || length > longest_piece) {
            scratch.failed = true;
            return false;
        }
        // The pieces lie one behind another, so one seek serves them all. An empty piece is its
        // length alone.
        piece->resize(length);
        if (length > 0 && std::fread(piece->data(), 1, length, scratch.file) != length) {
            scratch.failed = true;
            return false;
        }
    }
    return true;
}
