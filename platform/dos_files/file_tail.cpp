// ---- The end of a file: its last bytes, and where appending cuts it -------------------
#include <cerrno>
#include <cstring>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/dos_files/dos_files.h"
#include "platform/dos_files/dos_files_internal.h"
#include "platform/dos_files/held_descriptor.h"

namespace {

// Reads the end of a file without going through the rest of it, and works out at which length
// appending would cut it. Both tail readers go through read_tail, which opens the file, settles
// the length that counts and then reads the bytes just before that point; find_end_mark instead
// scans from the start, block by block. The reads use pread with explicit offsets, so they neither
// move nor depend on a file position.
constexpr char end_of_file_byte = 26;
// How far back from the end an appended file is searched for a byte 26.
constexpr off_t end_mark_search_length = 128;
constexpr std::size_t scan_block = 1 << 16;

// Opens the plain file `name` in `folder` for reading; its size in `size`.
int open_plain_file(std::string_view name, const FileFolder& folder, int& descriptor, off_t& size)
{
    descriptor = -1;
    int result = 0;
    std::string path = linux_path_from_dos(name.substr(0, dos_name_length), dos_name_length, result);
    if (result != 0)
        return result;
    descriptor = ::openat(at_folder(folder.descriptor), path.c_str(), O_RDONLY | O_CLOEXEC);
    if (descriptor < 0)
        return dos_result_from_errno(errno);
    struct stat status { };
    // The descriptor is already handed out here, so it reaches the caller even when this check
    // fails; callers put it in a HeldDescriptor before they look at the result.
    if (::fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode))
        return dos_access_denied;
    size = status.st_size;
    return dos_ok;
}

// The last `max_bytes` of the first `end` bytes of the file.
void read_bytes_before(int descriptor, std::size_t end, std::size_t max_bytes, std::string& tail, bool& whole)
{
    // With end 1000 and max_bytes 300 the read starts at 700; with end 200 it starts at 0 and the
    // tail is the whole of it.
    std::size_t start = end > max_bytes ? end - max_bytes : 0;
    tail.resize(end - start);
    std::size_t filled = 0;
    while (filled < tail.size()) {
        ssize_t got =
            ::pread(descriptor, tail.data() + filled, tail.size() - filled, static_cast<off_t>(start + filled));
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        filled += static_cast<std::size_t>(got);
    }
    // A file that shrank since its size was taken gives fewer bytes; this drops the unfilled
    // zeros.
    tail.resize(filled);
    whole = start == 0;
}

}  // namespace

int length_kept_by_appending(int descriptor, off_t size, off_t& length)
{
    length = size;
    off_t search = size < end_mark_search_length ? size : end_mark_search_length;
    char tail[end_mark_search_length];
    ssize_t got = ::pread(descriptor, tail, static_cast<std::size_t>(search), size - search);
    if (got < 0)
        return dos_result_from_errno(errno);
    // The first byte 26 in the window decides, not the last. In a file of 1000 bytes the window
    // starts at 872, so a mark at index 100 gives length 972; a mark before 872 goes unnoticed.
    const void* mark = std::memchr(tail, end_of_file_byte, static_cast<std::size_t>(got));
    if (mark != nullptr)
        length = size - search + (static_cast<const char*>(mark) - tail);
    return dos_ok;
}

namespace {

// The last `max_bytes` bytes of the file, or with `as_appending_keeps` of
// what opening it for appending keeps of it.
int read_tail(std::string_view name, std::size_t max_bytes, bool as_appending_keeps, KeptTail& kept,
              const FileFolder& folder)
{
    kept = KeptTail{};
    int descriptor = -1;
    off_t length = 0;
    int result = open_plain_file(name, folder, descriptor, length);
    HeldDescriptor file(descriptor);
    if (result == dos_ok && as_appending_keeps)
        result = length_kept_by_appending(file.get(), length, length);
    if (result != dos_ok)
        return result;
    kept.length = static_cast<std::uint64_t>(length);
    read_bytes_before(file.get(), static_cast<std::size_t>(length), max_bytes, kept.bytes, kept.whole);
    return dos_ok;
}

}  // namespace

int read_file_tail(std::string_view name, std::size_t max_bytes, std::string& tail, bool& whole_file,
                   const FileFolder& folder)
{
    KeptTail kept;
    int result = read_tail(name, max_bytes, false, kept, folder);
    // Both outputs are overwritten even on failure, with what a fresh KeptTail holds.
    tail = std::move(kept.bytes);
    whole_file = kept.whole;
    return result;
}

int read_tail_kept_by_appending(std::string_view name, std::size_t max_bytes, KeptTail& kept, const FileFolder& folder)
{
    return read_tail(name, max_bytes, true, kept, folder);
}

int find_end_mark(std::string_view name, std::uint64_t length, bool& found, const FileFolder& folder)
{
    found = false;
    int descriptor = -1;
    off_t size = 0;
    int result = open_plain_file(name, folder, descriptor, size);
    HeldDescriptor file(descriptor);
    if (result != dos_ok)
        return result;
    std::vector<char> block(scan_block);
    std::uint64_t scanned = 0;
    while (scanned < length) {
        // Asks for no byte beyond length: for 70000 the reads want 65536 and then 4464 bytes. A
        // short read just moves scanned on by what came.
        std::size_t wanted =
            length - scanned < block.size() ? static_cast<std::size_t>(length - scanned) : block.size();
        ssize_t got = ::pread(file.get(), block.data(), wanted, static_cast<off_t>(scanned));
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return dos_result_from_errno(errno);
        if (got == 0)
            return dos_ok;  // the file is shorter now
        if (std::memchr(block.data(), end_of_file_byte, static_cast<std::size_t>(got)) != nullptr) {
            found = true;
            return dos_ok;
        }
        scanned += static_cast<std::uint64_t>(got);
    }
    return dos_ok;
}
