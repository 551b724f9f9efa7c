// ---- ktk repair: separators renumbered in sequence, the old file kept as a backup -------------
#include <memory>
#include <string>

#include "book_files/counter_text.h"
#include "book_files/database_format.h"
#include "ktk/commands/check_arguments.h"
#include "ktk/commands/command_options.h"
#include "ktk/commands/commands.h"
#include "ktk/database/companion_files.h"
#include "ktk/database/database_appending.h"
#include "ktk/database/database_check.h"
#include "ktk/database/database_rewriting.h"
#include "ktk/database/konfig_file.h"
#include "ktk/text/messages.h"
#include "ktk/text/terminal_output.h"

namespace {

// What ktk repair is given.
struct RepairLine {
    std::string database;
    std::string konfig;  // --konfig; empty without
};

struct Found {
    std::uint64_t line;
    std::string text;
    // As the check judged it; the problem is told as repaired only where the file was framed too.
    bool repairable;
};

}  // namespace

// Checks, mends and reports in that order. exit_failure means that a step could not be done,
// exit_problems that problems are left, exit_success that none are.
int run_repair(const RepairLine& line)
{
    KonfigLines konfig;
    LayerFile file;
    if (!take_check_arguments(line.database, line.konfig, file, konfig))
        return exit_failure;
    FileLock lock;
    if (!lock_database(lock, file))
        return exit_failure;
    remove_copies_left(file);

    // First the whole file is checked, then mended; the problems are told
    // once it is known whether the mending worked, and not at all when it
    // did not.
    CheckResult found;
    std::vector<Found> problems;
    auto keep = [&](std::uint64_t at, const std::string& text, bool repairable) {
        problems.push_back({at, text, repairable});
    };
    if (!check_database(file, keep, found))
        return exit_failure;
    // A file that could not be framed is not mended whatever the three flags say, as the
    // renumbering goes by the count of records.
    bool mend = found.framed && (found.renumber || found.add_last_separator || found.cut_end_mark);
    std::string backup;
    Renumbering renumbering{found.records, found.add_last_separator, found.cut_end_mark};
    // With nothing to mend the result is dos_ok, so the run goes on to its report with `backup`
    // empty.
    int result = mend ? renumber_database(file.name, file.folder, renumbering, backup) : dos_ok;
    // Held from before the check until here, so that the renumbering meets the same records the
    // check counted.
    unlock_file(lock);
    if (result != dos_ok) {
        report_error(file.shown, "could not be repaired, and is as it was: " + dos_error_text(result) +
                                     "; ktk check lists its problems");
        return exit_failure;
    }
    for (const Found& problem : problems)
        print_finding(file.shown, problem.line,
                      problem.text + (problem.repairable && found.framed ? " (repaired)" : " (left as it is)"));
    if (mend)
        print_finding(file.shown, 0, "repaired; the old file is kept as " + backup);
    // Of 5 problems with 3 repairable, a framed file has 2 left; one that was not framed was not
    // touched and keeps all 5.
    std::uint64_t left = found.framed ? found.problems - found.repairable : found.problems;

    // In a framed file the last number follows from the count of records, mended or not; otherwise
    // the number the check found stands.
    std::int16_t last = found.framed ? last_number_in_sequence(found.records) : found.last_number;
    if (!line.konfig.empty() && !konfig_counter_is(konfig, last)) {
        // The counter is described against the file as it is now, so the last number is replaced
        // and the separator's line from before the mending is dropped.
        CheckResult final_state = found;
        final_state.last_number = last;
        final_state.last_separator_line = 0;
        if (!found.framed) {
            print_finding(konfig.file.shown, 3, counter_problem(konfig, final_state) + " (left as it is)");
            ++left;
        } else {
            // Written before it is told as repaired. A failure here ends the run with the database
            // already mended and its findings already told.
            if (!write_konfig(konfig, text_from_count(last)))
                return exit_failure;
            print_finding(konfig.file.shown, 3, counter_problem(konfig, final_state) + " (repaired)");
        }
    }
    if (problems.empty() && left == 0 && !mend)
        print_finding(file.shown, 0, "nothing to repair");
    if (!finish_output())
        return exit_failure;
    return left == 0 ? exit_success : exit_problems;
}

CommandRun add_repair_options(CLI::App& command)
{
    // Shared because the options fill it when the command line is parsed, after this function has
    // returned; the lambda keeps it alive until the run.
    auto line = std::make_shared<RepairLine>();
    add_database_option(command, line->database);
    add_text_option(command, "--konfig", line->konfig, "also write the matching counter into this konfig.dtb");
    return [line] { return run_repair(*line); };
}
