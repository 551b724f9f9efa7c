// ---- ktk check: what is wrong in a database, line by line ---------------------------------
#include <memory>
#include <vector>

#include "book_files/counter_text.h"
#include "book_files/database_format.h"
#include "ktk/commands/check_arguments.h"
#include "ktk/commands/command_options.h"
#include "ktk/commands/commands.h"
#include "ktk/database/database_check.h"
#include "ktk/database/konfig_file.h"
#include "ktk/sync_state/sync_state.h"
#include "ktk/text/messages.h"
#include "ktk/text/terminal_output.h"
#include "platform/dos_files/temporary_copies.h"

namespace {

// What ktk check is given.
struct CheckLine {
    std::string database;
    std::string konfig;  // --konfig; empty without
};

std::string counted(std::uint64_t count, const char* one, const char* many)
{
    return std::to_string(count) + " " + (count == 1 ? one : many);
}

// Names the copies of `name` (the database, or its sync state, `what`) that
// lie beside the database: being written now, or left by a program stopped
// before its end.
void name_copies_of(const LayerFile& file, const std::string& name, const std::string& what)
{
    std::vector<TemporaryCopy> copies;
    if (name.empty() || find_temporary_copies(file.folder, name, copies) != dos_ok)
        return;
    for (const TemporaryCopy& copy : copies) {
        if (copy.process_running)
            print_finding(file.shown, 0,
                          "a copy of " + what + ", " + copy.name + ", is being written by process " +
                              std::to_string(copy.process));
        else
            print_finding(file.shown, 0,
                          "a copy of " + what + ", " + copy.name + " (" + counted(copy.size, "byte", "bytes") +
                              "), was left by a program stopped before its end; the next ktk import, repair, "
                              "edit, delete or sync removes it");
    }
}

void name_copies_beside(const LayerFile& file)
{
    name_copies_of(file, file.name, "it");
    std::string state = sync_state_name(file.name), settings = sync_settings_name(file.name);
    name_copies_of(file, state, "its sync state " + state);
    name_copies_of(file, settings, "its sync settings " + settings);
}

}  // namespace

int run_check(const CheckLine& line)
{
    KonfigLines konfig;
    LayerFile file;
    if (!take_check_arguments(line.database, line.konfig, file, konfig))
        return exit_failure;
    CheckResult result;
    auto report = [&file](std::uint64_t at, const std::string& text, bool) { print_finding(file.shown, at, text); };
    if (!check_database(file, report, result))
        return exit_failure;
    std::uint64_t problems = result.problems;
    // A counter out of step is what switching databases in kartoteka leaves
    // (it keeps the old counter, as the DOS program did), and kartoteka
    // numbers new records from the file: a note, not damage.
    std::uint64_t notes = 0;
    if (!line.konfig.empty() && !konfig_counter_is(konfig, result.last_number)) {
        auto next = static_cast<std::int16_t>(count_from_text(konfig.counter_text) + 1);
        print_finding(konfig.file.shown, 3,
                      "note: " + counter_problem(konfig, result) +
                          "; kartoteka numbers the next record from the file, but the DOS program would close it "
                          "with " +
                          separator_line(next) + " (ktk repair --konfig writes the counter)");
        ++notes;
    }
    name_copies_beside(file);
    print_text(file.shown + ": " + counted(result.records, "record", "records") + ", " +
               (problems == 0 ? std::string("no problems") : counted(problems, "problem", "problems")) +
               (notes == 0 ? std::string() : ", " + counted(notes, "note", "notes")) + "\n");
    if (!finish_output())
        return exit_failure;
    return problems == 0 ? exit_success : exit_problems;
}

CommandRun add_check_options(CLI::App& command)
{
    auto line = std::make_shared<CheckLine>();
    add_database_option(command, line->database);
    add_text_option(command, "--konfig", line->konfig, "also check the counter of this konfig.dtb");
    return [line] { return run_check(*line); };
}
