// Fuzz target: search over a database file of any bytes, with any term.
//
// Input: a flag byte, the term's length, the term, then the database.
//   flag bits 0-2: how many times the user answers "a" before an "n";
//   flag bit 3: there is no database file.
// Term bytes that the line input takes as editing keys (below 32, and 127)
// are left out, and at most 126 are typed. The search must end, show at
// every key wait and sound what a reference search over the reference lines
// shows and sounds, close the file and leave it unchanged.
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
#include "tests/support/signal_melodies.h"

namespace {

constexpr char database_name[] = "A.ktk";
constexpr char question[] = "Hladat dalej? (A)no/(N)ie:";
constexpr char not_found[] = "Polozka nebola najdena v ziadnom zazname (okrem uz prezretych, ak boli).";
constexpr char cannot_open[] = "Databazu A.ktk sa neda otvorit!";
constexpr std::size_t longest_term = 126;

using Record = std::array<std::string, field_count>;

// ---- The reference search ----------------------------------------------------------

// A read position over the reference lines.
struct ReferenceFile {
    const std::vector<std::string>& lines;
    std::size_t next = 0;

    std::string read() { return reference_line(lines, next++); }
    bool at_end() const { return next >= lines.size(); }
};

// What a search shows and sounds: the screens met at the key waits, in order
// (a record shown with the question, or empty for the not-found message that
// ends the search), and the melodies played.
struct ReferenceOutcome {
    std::vector<std::optional<Record>> waits;
    Melody melody;
};

void play(Melody& melody, const Melody& signal)
{
    melody.insert(melody.end(), signal.begin(), signal.end());
}

ReferenceOutcome reference_search(const std::vector<std::string>& lines, const std::string& term, int yes_answers)
{
    ReferenceOutcome outcome;
    ReferenceFile file{lines};
    for (;;) {
        bool found = false;
        do
            found = file.read() == term;
        while (!found && !file.at_end());
        if (found)
            play(outcome.melody, success_chime);
        std::optional<std::string> closing;
        while (found && !closing && !file.at_end()) {
            std::string line = file.read();
            if (line.starts_with('-'))
                closing = line;
        }
        // The closing separator's characters 3 to 8 name the record after it;
        // a number there outside 16 bits ends the search as the file's end does.
        std::optional<long> number;
        if (closing)
            number = reference_number(closing->size() > 2 ? closing->substr(2, 6) : "");
        bool opening_found = false;
        if (closing && (!number || fits_counter(*number))) {
            std::string opening = reference_separator(wrapped_counter(number.value_or(0) - 1));
            file.next = 0;
            while (!opening_found && !file.at_end())
                opening_found = file.read() == opening;
        }
        if (!opening_found) {
            outcome.waits.emplace_back();
            play(outcome.melody, error_tone);
            return outcome;
        }
        Record record;
        for (std::string& value : record)
            value = file.read();
        outcome.waits.emplace_back(record);
        play(outcome.melody, short_chime);
        if (static_cast<int>(outcome.waits.size()) > yes_answers)
            return outcome;
    }
}

// ---- The screens ------------------------------------------------------------------

std::string last_row(const std::string& screen)
{
    std::size_t row_start = screen.rfind('\n');
    return screen.substr(row_start == std::string::npos ? 0 : row_start + 1);
}

// The record screen row by row, when its values hold no cursor moves and it
// fits the 25 rows without scrolling: each field's label and value wrapped at
// 80 columns (a text that fills its last row exactly leaves an empty row).
std::optional<std::string> plain_record_screen(const Record& record)
{
    std::vector<std::string> rows;
    for (std::size_t field = 0; field < record.size(); ++field) {
        std::string text = std::string(field_labels[field]) + record[field];
        if (text.find_first_of("\a\b\n\r") != std::string::npos)
            return std::nullopt;
        for (std::size_t start = 0; start < text.size(); start += screen_columns)
            rows.push_back(without_trailing_blanks(text.substr(start, screen_columns)));
        if (text.size() % screen_columns == 0)
            rows.emplace_back();
    }
    rows.emplace_back();
    rows.emplace_back(question);
    if (rows.size() > screen_rows)
        return std::nullopt;
    std::string screen;
    for (std::size_t row = 0; row < rows.size(); ++row)
        screen += (row == 0 ? "" : "\n") + rows[row];
    return screen;
}

void check_waits(const std::vector<std::optional<Record>>& expected, const std::vector<std::string>& shown)
{
    check(expected.size() == shown.size(), "the search stopped for keys another number of times");
    for (std::size_t wait = 0; wait < expected.size(); ++wait) {
        if (!expected[wait]) {
            check_equal(not_found, shown[wait], "the search did not end with the not-found screen");
            continue;
        }
        check_equal(question, last_row(shown[wait]), "a shown record does not end with the question");
        if (std::optional<std::string> screen = plain_record_screen(*expected[wait]))
            check_equal(*screen, shown[wait], "the search showed another record");
    }
}

std::string typed_term(std::string_view bytes)
{
    std::string term;
    for (char c : bytes) {
        auto key = static_cast<unsigned char>(c);
        if (key >= 32 && key != 127 && term.size() < longest_term)
            term.push_back(c);
    }
    return term;
}

}  // namespace

// ---- The target -------------------------------------------------------------------------

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    InputReader input(data, size);
    std::uint8_t flags = input.take_byte();
    int yes_answers = flags & 7;
    bool missing = (flags & 8) != 0;
    std::string term = typed_term(input.take(input.take_byte()));
    std::string database(input.rest);

    EmptyFolder folder;
    if (!missing)
        write_bytes(database_name, database);

    ScriptedMachine machine;
    start_machine(machine);
    book.database_name = database_name;
    machine.type_line(term);
    for (int answer = 0; answer < yes_answers; ++answer) {
        machine.snapshot();
        machine.type("a");
    }
    machine.snapshot();
    machine.type("n");
    machine.snapshot();
    machine.type("x");

    Screen next = Screen::end;
    try {
        next = search_database();
    } catch (const ScriptExhausted&) {
        fail_check("the search waited for a key after its last one");
    }
    check(next == Screen::main_screen, "the search did not return to the main screen");
    check(book.data_file.mode == TextFileMode::closed, "the search left the database open");
    check_equal(term, book.search_term, "the term typed is not the term searched for");

    if (missing) {
        check(machine.snapshots.size() == 1, "a search without a database waited more than once");
        check_equal(cannot_open, last_row(machine.snapshots.front()), "a missing database was not reported");
        check(!read_bytes(database_name).has_value(), "the search made a database that was missing");
    } else {
        std::vector<std::string> lines = reference_lines(database);
        ReferenceOutcome expected = reference_search(lines, reference_upper_case(term), yes_answers);
        check_waits(expected.waits, machine.snapshots);
        check(expected.melody == machine.melody(), "the search sounded other signals than the reference");
        check_equal(database, read_bytes(database_name).value_or(""), "the search changed the database");
    }
    stop_machine();
    return 0;
}
