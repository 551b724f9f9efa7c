// Fuzz target: opening a file for appending, which cuts it before a byte 26
// (Ctrl-Z) among its last 128 bytes.
//
// Input: a flag byte, then the bytes of the file.
//   flag bit 0: there is no file at all;
//   flag bit 1: the file is read-only;
//   flag bit 2: a line is written after the opening;
//   flag bit 3: the file is opened, closed and opened again.
// An opened file must hold exactly its bytes up to the first byte 26 among
// the last 128 (all of them when there is none), then the line written; a
// missing file stays missing, a read-only one unchanged.
#include <cstdint>
#include <string>

#include "platform/dos_files/dos_files.h"
#include "tests/fuzz/fuzz_support.h"
#include "tests/fuzz/reference_text.h"

namespace {

constexpr char file_name[] = "APPEND.KTK";
constexpr char appended_line[] = "ZAPISANE";

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    InputReader input(data, size);
    std::uint8_t flags = input.take_byte();
    bool missing = (flags & 1) != 0;
    bool read_only = (flags & 2) != 0;
    bool write_line = (flags & 4) != 0;
    bool open_twice = (flags & 8) != 0;
    std::string bytes(input.rest);

    EmptyFolder folder;
    if (!missing) {
        write_bytes(file_name, bytes);
        if (read_only)
            make_read_only(file_name);
    }

    TextFile file;
    assign_text_file(file, file_name);
    int opened = open_text_file_for_appending(file);
    if (open_twice && opened == dos_ok) {
        close_text_file(file);
        opened = open_text_file_for_appending(file);
    }
    int written = write_line ? write_file_line(file, appended_line) : opened;
    int closed = close_text_file(file);

    if (missing) {
        check(opened == dos_file_not_found, "appending to a missing file did not give 2");
        check(written == opened && closed == opened, "a failed open did not keep its result");
        check(!read_bytes(file_name).has_value(), "appending to a missing file made one");
        return 0;
    }
    if (read_only) {
        check(opened == dos_access_denied, "appending to a read-only file did not give 5");
        check_equal(bytes, read_bytes(file_name).value_or(""), "a read-only file was changed");
        return 0;
    }
    check(opened == dos_ok && written == dos_ok && closed == dos_ok, "appending to a writable file failed");
    // Each opening cuts anew, so a second one may find an earlier byte 26.
    std::string expected = reference_append_cut(bytes);
    if (open_twice)
        expected = reference_append_cut(expected);
    if (write_line)
        expected += std::string(appended_line) + "\r\n";
    check_equal(expected, read_bytes(file_name).value_or(""), "the appended file is not cut where it should be");
    return 0;
}
