// Fuzz target: start-up reading a "konfig.dtb" of any bytes and testing the
// database it names.
//
// Input: a flag byte, the length of the configuration file (two bytes, low
// first), its bytes, then the bytes of a database.
//   flag bit 0: there is no "konfig.dtb";
//   flag bit 1: the database bytes are stored where the configuration file
//               points (when that is a free name in an existing folder);
//   flag bit 2: that database is read-only.
// The start folder also holds an empty folder "KART". Inputs whose directory
// or database name point out of the fuzz folder are skipped, since opening
// for appending may cut a file.
//
// Start-up must hand over to creation, configuration or the main screen as
// the reference reading of the three lines and the file system decide, keep
// every text at most 255 characters, close the file, change to the database
// folder only when it is usable, and change no file but the database, which
// it may only cut before a byte 26 among its last 128 bytes.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "addressbook/book_state.h"
#include "addressbook/screens.h"
#include "platform/console/console.h"
#include "tests/fuzz/fuzz_support.h"
#include "tests/fuzz/reference_text.h"
#include "tests/support/signal_melodies.h"

namespace fs = std::filesystem;

namespace {

constexpr char config_name[] = "konfig.dtb";
constexpr std::size_t directory_length = 127;
constexpr std::size_t file_name_length = 79;

enum class Outcome { no_config, no_name, bad_directory, bad_database, in_order };

// What start-up should find, worked out before it runs.
struct Expectation {
    Outcome outcome = Outcome::no_config;
    std::string name, directory, counter_text;
    fs::path directory_place;                   // the database folder, when usable
    std::optional<fs::path> database_place;     // the database, when it can be named
    std::optional<std::string> database_bytes;  // its bytes before start-up
    bool outside = false;                       // a path leads out of the fuzz folder
};

// ---- Working out the outcome ---------------------------------------------------------

bool writable_file(const fs::path& place)
{
    std::error_code error;
    fs::file_status status = fs::status(place, error);
    if (error || !fs::exists(status) || fs::is_directory(status))
        return false;
    fs::perms write = fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write;
    return (status.permissions() & write) != fs::perms::none;
}

bool usable_directory(const std::optional<SystemPath>& directory, fs::path& place)
{
    if (!directory)
        return false;  // a drive other than C:
    if (directory->was_empty) {
        place = in_folder(".");
        return true;  // the current directory stays
    }
    if (directory->path.empty())
        return false;
    place = in_folder(directory->path);
    std::error_code error;
    return fs::is_directory(place, error);
}

// Stores the database bytes at the configured place when asked and possible.
void place_database(const fs::path& place, std::string_view bytes, bool read_only)
{
    std::error_code error;
    if (fs::exists(place, error) || !fs::is_directory(place.parent_path(), error))
        return;
    write_bytes(place, bytes);
    if (read_only)
        make_read_only(place);
}

Expectation expect(std::optional<std::string_view> config, std::string_view database, std::uint8_t flags)
{
    Expectation expected;
    if (!config)
        return expected;
    std::vector<std::string> lines = reference_lines(*config);
    expected.name = reference_line(lines, 0);
    if (expected.name.empty()) {
        expected.outcome = Outcome::no_name;
        return expected;
    }
    expected.directory = reference_line(lines, 1);
    expected.counter_text = reference_line(lines, 2);
    std::optional<SystemPath> directory = reference_system_path(expected.directory, directory_length);
    expected.outside = directory && !inside_folder(in_folder(directory->path));
    if (expected.outside)
        return expected;
    std::optional<SystemPath> name = reference_system_path(expected.name, file_name_length);
    if (!usable_directory(directory, expected.directory_place)) {
        expected.outcome = Outcome::bad_directory;
        return expected;
    }
    if (name && !name->path.empty()) {
        fs::path place = expected.directory_place / name->path;
        expected.outside = expected.outside || !inside_folder(place);
        if (!expected.outside && (flags & 2) != 0)
            place_database(place, database, (flags & 4) != 0);
        expected.database_place = place;
        expected.database_bytes = read_bytes(place);
    }
    bool usable = expected.database_place && writable_file(*expected.database_place);
    expected.outcome = usable ? Outcome::in_order : Outcome::bad_database;
    return expected;
}

// ---- Checking what start-up did ---------------------------------------------------------

bool in_place(const fs::path& place)
{
    std::error_code error;
    return fs::equivalent(fs::current_path(), place, error);
}

void check_screen(const char* row3, const char* row4)
{
    check_equal("Prevadzam inicializaciu databazy", screen_row(1), "start-up's first line is missing");
    check_equal("Prosim o chvilku strpenia...", screen_row(2), "start-up's second line is missing");
    check_equal(row3, screen_row(3), "start-up's third row is not its outcome's");
    check_equal(row4, screen_row(4), "start-up's fourth row is not its outcome's");
}

void check_state_taken(const Expectation& expected)
{
    check_equal(expected.name, book.database_name, "the database name is not the first line");
    check_equal(expected.directory, book.database_dir, "the database folder is not the second line");
    check_equal(expected.counter_text, book.record_count_text, "the counter text is not the third line");
    std::optional<long> count = reference_number(expected.counter_text);
    if (!count || fits_counter(*count))
        check(book.record_count == count.value_or(0), "the counter is not the number of the third line");
}

// The short chime at the start, then the error tone or the success chime.
void check_signals(const ScriptedMachine& machine, bool in_order)
{
    Melody melody = in_turn({short_chime, in_order ? success_chime : error_tone});
    check(machine.melody() == melody, "start-up sounded other signals than its outcome's");
}

void check_outcome(const Expectation& expected, Screen next, const fs::path& start)
{
    switch (expected.outcome) {
    case Outcome::no_config:
    case Outcome::no_name:
        check(next == Screen::create_database, "start-up without a database name did not go to creation");
        check(book.database_name.empty() && book.database_dir.empty() && book.record_count_text.empty() &&
                  book.record_count == 0,
              "start-up without a database name kept a part of the configuration");
        check_screen("", expected.outcome == Outcome::no_config ? "Konfiguracny subor neexistuje!"
                                                                : "Databaza este nebola vytvorena!");
        check(in_place(start), "start-up without a database name left the start folder");
        return;
    case Outcome::bad_directory:
        check(next == Screen::configure_database, "start-up with a bad folder did not go to configuration");
        check_screen("Cesta je neplatna!", "");
        check(in_place(start), "start-up with a bad folder left the start folder");
        break;
    case Outcome::bad_database:
        check(next == Screen::configure_database, "start-up with a bad database did not go to configuration");
        check_screen("V konfiguracnom subore je zapisana neexistujuca databaza!", "");
        check(in_place(expected.directory_place), "start-up with a bad database is not in its folder");
        break;
    case Outcome::in_order:
        check(next == Screen::main_screen, "start-up with a usable database did not go to the main screen");
        check_screen("", "Inicializacia prebehla v poriadku.");
        check(in_place(expected.directory_place), "start-up did not move to the database folder");
        break;
    }
    check_state_taken(expected);
}

void check_files(const Expectation& expected, std::optional<std::string_view> config, const fs::path& start)
{
    std::optional<std::string> database = expected.database_place ? read_bytes(*expected.database_place) : std::nullopt;
    bool cut = expected.outcome == Outcome::in_order;
    if (expected.database_bytes) {
        std::string wanted = cut ? reference_append_cut(*expected.database_bytes) : *expected.database_bytes;
        check_equal(wanted, database.value_or(""), "start-up changed the database other than by the cut");
    }
    std::error_code error;
    bool config_is_database =
        expected.database_place && fs::equivalent(*expected.database_place, start / config_name, error);
    if (config && !config_is_database)
        check_equal(*config, read_bytes(start / config_name).value_or(""), "start-up changed \"konfig.dtb\"");
}

}  // namespace

// ---- The target -------------------------------------------------------------------------

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    InputReader input(data, size);
    std::uint8_t flags = input.take_byte();
    std::size_t config_length = input.take_word();
    std::optional<std::string_view> config = input.take(config_length);
    std::string_view database = input.rest;
    if ((flags & 1) != 0)
        config.reset();

    EmptyFolder folder;
    const fs::path& start = folder.path();
    fs::create_directory("KART");
    if (config)
        write_bytes(config_name, *config);
    Expectation expected = expect(config, database, flags);
    if (expected.outside)
        return -1;

    ScriptedMachine machine;
    start_machine(machine);
    machine.type("x");
    Screen next = Screen::end;
    try {
        next = start_up();
    } catch (const ScriptExhausted&) {
        fail_check("start-up waited for a key after its last one");
    }
    for (const std::string* text :
         {&book.database_name, &book.database_dir, &book.record_count_text, &book.line_buffer})
        check(text->size() <= max_text_length, "start-up left a text longer than 255 characters");
    check(book.data_file.mode == TextFileMode::closed, "start-up left a file open");
    check_outcome(expected, next, start);
    check_signals(machine, expected.outcome == Outcome::in_order);
    check_files(expected, config, start);
    stop_machine();
    return 0;
}
