// DOS text files and directories on Linux, each operation yielding a DOS
// result code: 0 success, else the DOS error code.
//
// Paths are DOS paths: "\" and "/" both separate; a leading drive letter and
// colon names a drive, and the only drive is C: (either case), the root of
// the file system ("C:" alone is the current directory, "C:KART" is relative
// to it, "C:\KART" is "/KART"); any other drive letter gives 15. File names
// count with their first 79 characters, directories with their first 127.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// How many characters of a file name and of a directory name count: a name
// is cut to them, so a longer one names the file of its first 79.
inline constexpr std::size_t dos_name_length = 79;
inline constexpr std::size_t dos_directory_length = 127;
// The characters of a line that a read keeps (see the text rules below).
inline constexpr std::size_t text_line_length_kept = 255;

// DOS result codes the program tells apart or produces.
enum DosResult : int {
    dos_ok = 0,
    dos_file_not_found = 2,
    dos_path_not_found = 3,
    dos_too_many_open_files = 4,
    dos_access_denied = 5,
    dos_invalid_drive = 15,
    dos_file_exists = 80,
    dos_disk_read_error = 100,
    dos_disk_write_error = 101,  // also a full disk or a file-size limit
    dos_file_not_open = 103,
};

enum class TextFileMode { closed, reading, writing };

// A folder held open, in which files are named instead of in the current
// directory. The kernel resolves its path once, when it is opened (symbolic
// links and ".." as every other program takes them), and a name in it keeps
// meaning a file of that folder whatever the current directory becomes.
struct FileFolder {
    int descriptor = -1;  // -1: the current directory
};

// Opens the folder at the Linux path `path` ("." is the current directory).
// Gives 0, 3 when there is no such folder, or the DOS code of the failure.
int open_file_folder(FileFolder& folder, std::string_view path);

// Closes a folder opened by open_file_folder; the current directory stays.
void close_file_folder(FileFolder& folder);

// Internal to the file layer: the reader's state beside the buffer.
struct TextReadState {
    std::size_t text_end = 0;        // where the text in the buffer ends: its end, or a byte 26
    bool last_block = false;         // nothing follows the buffer: the data or the text ended
    std::size_t line_start = 0;      // the line last read: where it lies in the buffer,
    std::size_t line_length = 0;     // its length,
    bool line_in_store = false;      // or whether it is held in `line_store` instead
    std::string line_store;          // a line pieced together across two blocks
    std::uint64_t block_offset = 0;  // where the buffer's first byte lies in the file
};

// A DOS text file variable. Text rules:
// - writing a line writes its bytes and CR LF; closing adds nothing;
// - reading: a line ends at CR, an LF right after that CR belongs to the line
//   end, any other LF is an ordinary character, byte 26 (Ctrl-Z) ends the
//   file; the first 255 characters form the line read and the rest of that
//   line is skipped; at the end every further read yields an empty line.
// A failed operation puts the file in a failed state: later operations on it
// do nothing and return that failure's code (reads give empty lines, the
// file reads as ended) until it is assigned or opened anew. Nothing here ever
// touches the console, and a failure on one file never affects another.
struct TextFile {
    std::string name;  // as assigned (cut to dos_name_length characters)
    TextFileMode mode = TextFileMode::closed;
    int failure = 0;  // code of the failure that stopped the file, 0 if none

    // Internal to the file layer.
    int folder = -1;  // the folder its name is taken in (-1: the current directory)
    int descriptor = -1;
    std::string target_path;          // file that a created file replaces at close
    std::string temporary_path;       // where a created file is written until then
    bool in_place = false;            // a created file written over its target itself
    std::vector<char> buffer;         // bytes read ahead, or bytes not yet written
    std::size_t buffer_position = 0;  // next byte to take when reading
    std::size_t buffer_filled = 0;    // bytes held in `buffer`
    bool at_end = false;              // a read met the end of the data or a byte 26
    std::int64_t append_start = -1;   // length when opened for appending
    TextReadState reading;            // where the text of the buffer ends, the line read
};

// Reads the next line as read_file_line does, but keeps it in the file
// instead of copying it out: last_line_read gives it.
int read_next_line(TextFile& file);

// Reads on as repeated read_next_line calls would until a line equals
// `wanted` (byte for byte and length for length) or the file is at its end,
// reading at least one line; true when a line equals it. last_line_read then
// gives the line last read. Lines between are skipped with block scans
// instead of being taken one by one.
bool read_until_line(TextFile& file, std::string_view wanted);

// Reads on as read_next_line calls would while the file is not at its end,
// taking at once every line whose end lies in the block the reader holds:
// `lines` gets them in order (one alone for a line that crosses the edge of
// a block or ends the file, an empty one for a read that fails; none at the
// end). They stay valid until the next read, end test, open or close of the
// file; last_line_read gives the last of them.
int read_block_lines(TextFile& file, std::vector<std::string_view>& lines);

// ---- Reading by the block, for readers that frame many lines at once ----

// The text of the block the reader holds (up to a byte 26) and, in
// `position`, where the next line to read begins in it; the next block is
// taken first when the reader has read all of its block. Empty at the end of
// the text and after a failure. `offset` gets where the block begins in the
// file. Valid until the next read, skip, seek or close of the file.
std::string_view text_block_ahead(TextFile& file, std::size_t& position, std::uint64_t& offset);

// Moves the reader on by `length` bytes of the block text_block_ahead gave,
// from its read position: whole lines with their line ends, so that the next
// read begins a line.
void skip_block_text(TextFile& file, std::size_t length);

// Where in the file the next line read begins.
std::uint64_t text_read_offset(const TextFile& file);

// Moves the reader to `offset` (where a line begins, as text_read_offset
// gave it), to read on from there in blocks of at most `block_size` bytes,
// so that a few lines take one small read. The file keeps the bytes it had
// when it was opened, also when another file has replaced it since. Gives 0
// or the DOS code of the failure.
int seek_text_file(TextFile& file, std::uint64_t offset, std::size_t block_size);

// The line the last read gave (empty after a failure, before the first read
// and at the end). It stays valid, unchanged, through text_file_at_end, and
// until the next read, open or close of the file.
std::string_view last_line_read(const TextFile& file);

// Binds the file variable to a name in `folder` (the current directory when
// none is given); leaves it closed and clears any failure.
void assign_text_file(TextFile& file, std::string_view name, const FileFolder& folder = {});

// Opens an existing file for reading at its first line.
int open_text_file_for_reading(TextFile& file);

// Creates the file, or empties it if it exists. The file is written beside
// its target and replaces it atomically when it is closed (flushed to disk,
// then renamed over it), so a crash leaves the old contents or the new ones.
// Where the folder takes no new file but the existing target may be written,
// the target is rewritten in place instead (cut to the new length and flushed
// to disk at close). An existing target that may not be written gives 5.
int create_text_file(TextFile& file);

// Opens an existing, writable file for writing at its end. A byte 26 among
// the file's last 128 bytes first cuts the file just before the first one.
int open_text_file_for_appending(TextFile& file);

// Reads the next line into `line` (see the text rules above).
int read_file_line(TextFile& file, std::string& line);

// True at the end of the file (also when the next byte is a Ctrl-Z, and for a
// file that is not open for reading or has failed).
bool text_file_at_end(TextFile& file);

int write_file_text(TextFile& file, std::string_view text);
int write_file_line(TextFile& file, std::string_view text);

// Writes out what is buffered, flushes it to disk and closes the file; a
// created file then replaces its target. Returns the first failure of the
// file if it had one.
int close_text_file(TextFile& file);

// Closes a file opened for appending so that it keeps either all of the text
// appended or none of it: when a write or the flush fails, the file is cut
// back to the length it had when it was opened. Returns that failure's code;
// 2 when the file was deleted while it was open, so that nothing was kept.
// Any other file is simply closed.
int close_appended_file_whole(TextFile& file);

// Reads the last `max_bytes` bytes of the file `name` in `folder` (all of it
// if it is shorter) into `tail`; `whole_file` tells whether that is the whole
// file.
int read_file_tail(std::string_view name, std::size_t max_bytes, std::string& tail, bool& whole_file,
                   const FileFolder& folder = {});

// What opening a file for appending keeps of it: all of it, or the bytes
// before the first byte 26 among its last 128.
struct KeptTail {
    std::string bytes;         // the last bytes of what is kept, as many as asked for
    bool whole = false;        // they are all that is kept
    std::uint64_t length = 0;  // how much is kept: where appended lines begin
};

// Reads the last `max_bytes` bytes of what opening the file `name` in
// `folder` for appending would keep of it, without changing the file.
int read_tail_kept_by_appending(std::string_view name, std::size_t max_bytes, KeptTail& kept,
                                const FileFolder& folder = {});

// Whether a byte 26, where every reader of the text ends the file, lies among
// the first `length` bytes of the file `name` in `folder`.
int find_end_mark(std::string_view name, std::uint64_t length, bool& found, const FileFolder& folder = {});

// ---- Directories and names ---------------------------------------------------

// An existing entry of that name gives 5.
int make_directory(std::string_view path);
// An empty path does nothing and succeeds; "C:" alone only selects the drive.
int change_directory(std::string_view path);

// Renames `from` to `to` only if nothing is called `to` yet (a directory `from` gives 5): an existing `to`
// gives 80 and is left untouched; a missing `from` gives 2.
int rename_file_without_replacing(std::string_view from, std::string_view to);

// Turns a DOS path into the Linux path it names, or gives the DOS error code
// (15 for a drive other than C:) in `result`.
std::string linux_path_from_dos(std::string_view dos_path, std::size_t max_length, int& result);

// Maps an errno value to the nearest DOS result code.
int dos_result_from_errno(int error_number);
