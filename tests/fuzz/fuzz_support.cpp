// ---- Shared parts of the fuzz targets -------------------------------------------------
#include "tests/fuzz/fuzz_support.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>
#include <vector>

#include "addressbook/book_state.h"
#include "platform/console/console.h"
#include "platform/console/pc.h"

namespace fs = std::filesystem;

// ---- Checks ----------------------------------------------------------------------

namespace {

void print_bytes(const char* title, std::string_view bytes)
{
    std::fprintf(stderr, "%s (%zu bytes): \"", title, bytes.size());
    for (char c : bytes) {
        auto byte = static_cast<unsigned char>(c);
        if (byte >= 32 && byte < 127 && byte != '"' && byte != '\\')
            std::fputc(byte, stderr);
        else
            std::fprintf(stderr, "\\x%02x", byte);
    }
    std::fputs("\"\n", stderr);
}

}  // namespace

void fail_check(std::string_view what, std::string_view expected, std::string_view actual)
{
    std::fprintf(stderr, "\n==== check failed: %.*s\n", static_cast<int>(what.size()), what.data());
    if (!expected.empty() || !actual.empty()) {
        print_bytes("expected", expected);
        print_bytes("actual", actual);
    }
    std::abort();
}

std::string without_trailing_blanks(std::string row)
{
    row.erase(row.find_last_not_of(' ') + 1);
    return row;
}

// ---- The input -----------------------------------------------------------------------

std::uint8_t InputReader::take_byte()
{
    if (rest.empty())
        return 0;
    auto byte = static_cast<std::uint8_t>(rest.front());
    rest.remove_prefix(1);
    return byte;
}

std::uint16_t InputReader::take_word()
{
    std::uint16_t low = take_byte();
    std::uint16_t high = take_byte();
    return static_cast<std::uint16_t>(low | high << 8);
}

std::string_view InputReader::take(std::size_t count)
{
    std::string_view part = rest.substr(0, count);
    rest.remove_prefix(part.size());
    return part;
}

// ---- The folder ------------------------------------------------------------------------

namespace {

fs::path make_folder()
{
    std::error_code error;
    fs::path base = fs::is_directory("/dev/shm", error) ? fs::path("/dev/shm") : fs::temp_directory_path();
    std::random_device random;
    fs::path folder = base / ("kartoteka-fuzz-" + std::to_string(random()));
    fs::create_directories(folder);
    return fs::canonical(folder);
}

const fs::path& folder()
{
    static const fs::path made = make_folder();
    static const struct Remover {
        ~Remover()
        {
            std::error_code ignored;
            fs::current_path(fs::temp_directory_path(), ignored);
            fs::remove_all(made, ignored);
        }
    } remover;
    return made;
}

}  // namespace

EmptyFolder::EmptyFolder()
    : previous_(fs::current_path())
{
    fs::current_path(folder());
    std::vector<fs::path> entries;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder()))
        entries.push_back(entry.path());
    for (const fs::path& entry : entries) {
        std::error_code ignored;
        fs::remove_all(entry, ignored);
    }
}

EmptyFolder::~EmptyFolder()
{
    std::error_code ignored;
    fs::current_path(previous_, ignored);
}

const fs::path& EmptyFolder::path() const
{
    return folder();
}

fs::path in_folder(const fs::path& path)
{
    return path.is_absolute() ? path : folder() / path;
}

bool inside_folder(const fs::path& path)
{
    fs::path normal = in_folder(path).lexically_normal();
    auto [in_place, in_path] = std::mismatch(folder().begin(), folder().end(), normal.begin(), normal.end());
    return in_place == folder().end();
}

void write_bytes(const fs::path& path, std::string_view bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    check(out.good(), "the fuzz target could not write its file");
}

std::optional<std::string> read_bytes(const fs::path& path)
{
    std::error_code error;
    if (!fs::is_regular_file(path, error))
        return std::nullopt;
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return std::nullopt;
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

void make_read_only(const fs::path& path)
{
    fs::permissions(path, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
}

// ---- The scripted PC ---------------------------------------------------------------

void start_machine(ScriptedMachine& machine)
{
    reset_book_state();
    use_pc_device(&machine);
    use_terminal_device(&machine);
    forget_previous_line();
}

void stop_machine()
{
    set_break_hook(nullptr);
    reset_book_state();
    use_terminal_device(nullptr);
    use_pc_device(nullptr);
}
