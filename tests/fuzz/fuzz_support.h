// What every fuzz target shares: a private folder that is the current
// directory while an input runs, file helpers, the scripted PC, the way an
// input is cut into parts, and the check that stops the run with a report.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "tests/support/scripted_machine.h"

// ---- Checks ----------------------------------------------------------------------

// Reports `what` with the two texts shown byte by byte and aborts, so that
// libFuzzer keeps the input that led here.
void fail_check(std::string_view what, std::string_view expected = {}, std::string_view actual = {});

inline void check(bool holds, std::string_view what)
{
    if (!holds)
        fail_check(what);
}

inline void check_equal(std::string_view expected, std::string_view actual, std::string_view what)
{
    if (expected != actual)
        fail_check(what, expected, actual);
}

// A screen row as screen_row() gives it.
std::string without_trailing_blanks(std::string row);

// ---- The input -----------------------------------------------------------------------

// Takes an input apart from the front; past its end every part is empty or 0.
struct InputReader {
    std::string_view rest;

    InputReader(const std::uint8_t* data, std::size_t size)
        : rest(reinterpret_cast<const char*>(data), size)
    {
    }
    std::uint8_t take_byte();
    std::uint16_t take_word();  // two bytes, low byte first
    std::string_view take(std::size_t count);
};

// ---- The folder ------------------------------------------------------------------------

// The target's own folder (in /dev/shm when there is one, for speed), emptied
// and made the current directory while an input runs; the directory that was
// current before comes back at the end, so that libFuzzer finds its files.
class EmptyFolder {
public:
    EmptyFolder();
    ~EmptyFolder();
    EmptyFolder(const EmptyFolder&) = delete;
    EmptyFolder& operator=(const EmptyFolder&) = delete;
    const std::filesystem::path& path() const;

private:
    std::filesystem::path previous_;
};

// True when `path` (relative to the folder, or absolute) can only name a place
// inside the folder. The folder holds no links, so the names alone decide.
bool inside_folder(const std::filesystem::path& path);

// The folder-relative or absolute path as an absolute one.
std::filesystem::path in_folder(const std::filesystem::path& path);

void write_bytes(const std::filesystem::path& path, std::string_view bytes);
// Empty when there is no readable plain file at `path`.
std::optional<std::string> read_bytes(const std::filesystem::path& path);
void make_read_only(const std::filesystem::path& path);

// ---- The scripted PC ---------------------------------------------------------------

// A fresh address-book state and console on `machine`; the screens then run
// on it until stop_machine().
void start_machine(ScriptedMachine& machine);
void stop_machine();
