// Fuzz target: record entry appending to a database file of any bytes, and
// the numbering of the new record from the way the file ends.
//
// Input: a flag byte, the counter (two bytes, low first), then the database.
//   flag bit 0: there is no database file; bit 1: it is read-only;
//   flag bits 2-4: which of the sample values is typed first.
// Afterwards the file must hold its old bytes (cut before a byte 26 among the
// last 128), a CR LF only when its last line had no line end, the 11 typed
// values upper-cased, and the separator: one above the file's last line when
// that is a separator as the program writes them, else one above the counter.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "addressbook/book_state.h"
#include "addressbook/screens.h"
#include "book_files/field_table.h"
#include "platform/console/console.h"
#include "tests/fuzz/fuzz_support.h"
#include "tests/fuzz/reference_text.h"

namespace {

constexpr char database_name[] = "A.ktk";

// Values as a user may type them, framing look-alikes and 8-bit bytes among them.
const std::array<std::string, 8> sample_values = {"Jan", "", "-", "--5", "novak", "Hlavna 5/a", "x\x80\xff", "--0"};

std::string typed_value(int field, int first)
{
    return sample_values[static_cast<std::size_t>(field + first) % sample_values.size()];
}

// ---- What the file should become ------------------------------------------------

std::int16_t expected_number(const std::string& kept, std::int16_t counter)
{
    std::optional<std::int16_t> last = reference_separator_number(reference_stored_ending(kept).last_line);
    return wrapped_counter(static_cast<long>(last.value_or(counter)) + 1);
}

std::string expected_file(const std::string& kept, int first, std::int16_t number)
{
    std::string file = kept;
    if (!kept.empty() && !reference_stored_ending(kept).has_line_end)
        file += "\r\n";
    for (int field = 0; field < field_count; ++field)
        file += reference_upper_case(typed_value(field, first)) + "\r\n";
    return file + reference_separator(number) + "\r\n";
}

// ---- The screen -----------------------------------------------------------------

void check_echo_screen(int first)
{
    for (int field = 0; field < field_count; ++field) {
        std::string row = std::string(field_labels[static_cast<std::size_t>(field)]) + typed_value(field, first);
        check_equal(without_trailing_blanks(row), screen_row(field + 1), "the echo screen shows another value");
    }
    check_equal("Stlacte nieco...", screen_row(14), "the echo screen does not end with its key prompt");
}

}  // namespace

// ---- The target -------------------------------------------------------------------------

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    InputReader input(data, size);
    std::uint8_t flags = input.take_byte();
    auto counter = static_cast<std::int16_t>(input.take_word());
    bool missing = (flags & 1) != 0;
    bool read_only = (flags & 2) != 0;
    int first = (flags >> 2) & 7;
    std::string old_bytes(input.rest);

    EmptyFolder folder;
    if (!missing) {
        write_bytes(database_name, old_bytes);
        if (read_only)
            make_read_only(database_name);
    }

    ScriptedMachine machine;
    start_machine(machine);
    book.database_name = database_name;
    book.record_count = counter;
    store_text(book.record_count_text, std::to_string(counter));
    for (int field = 0; field < field_count; ++field)
        machine.type_line(typed_value(field, first));
    machine.type("3");

    Screen next = Screen::end;
    try {
        next = enter_record();
    } catch (const ScriptExhausted&) {
        fail_check("record entry waited for a key after its last one");
    }
    check(next == Screen::main_screen, "record entry did not return to the main screen");
    check(book.data_file.mode == TextFileMode::closed, "record entry left the database open");

    std::optional<std::string> after = read_bytes(database_name);
    if (missing) {
        check(!after.has_value(), "record entry made a database that was missing");
    } else if (read_only) {
        check_equal(old_bytes, after.value_or(""), "record entry changed a read-only database");
    } else {
        std::string kept = reference_append_cut(old_bytes);
        std::int16_t number = expected_number(kept, counter);
        check_equal(expected_file(kept, first, number), after.value_or(""), "the appended record is not as typed");
        check(book.record_count == number, "the counter is not the number of the new separator");
        check_equal(reference_separator(number).substr(2), book.record_count_text,
                    "the counter text is not the new separator's number");
        check_echo_screen(first);
        check(machine.melody() == std::vector<std::pair<unsigned, std::uint64_t>>{{100, 100}},
              "record entry sounded another signal than its low click");
    }
    stop_machine();
    return 0;
}
