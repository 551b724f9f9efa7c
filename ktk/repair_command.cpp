// ---- ktk repair: separators renumbered in sequence, the old file kept as a backup -------------
#include "book_files/counter_text.h"
#include "book_files/database_format.h"
#include "ktk/commands.h"
#include "ktk/database_appending.h"
#include "ktk/database_check.h"
#include "ktk/konfig_file.h"
#include "ktk/text/messages.h"
#include "ktk/text/terminal_output.h"
#include "platform/dos_files/file_copies.h"
#include "platform/dos_files/line_survey.h"

namespace {

std::string_view line_end_bytes(LineEnd end)
{
    switch (end) {
    case LineEnd::cr_lf:
        return "\r\n";
    case LineEnd::cr:
        return "\r";
    default:
        return "";
    }
}

// Writes the repaired database beside the old one: every line as it was,
// except that separators (line 1 and every 12th after it) carry their
// numbers in sequence, a missing last separator is added and a byte 26
// among the last 128 bytes is cut off with what follows it.
int write_repaired(const LayerFile& file, const CheckResult& found, TextFile& text)
{
    LineSurvey survey;
    int result = open_line_survey(survey, file.name, file.folder);
    if (result != dos_ok)
        return result;
    assign_text_file(text, file.name, file.folder);
    // Never over the database itself, which is being read: a folder that
    // takes no new file gets no repair at all.
    result = create_text_file_beside(text);
    SurveyedLine line;
    std::uint64_t number = 0;
    LineEnd last_end = LineEnd::cr_lf;
    while (result == dos_ok && survey_next_line(survey, line)) {
        ++number;
        if ((number - 1) % (field_count + 1) == 0)
            write_file_text(text, separator_line(last_number_in_sequence((number - 1) / (field_count + 1))));
        else
            write_file_text(text, line.bytes);
        write_file_text(text, line_end_bytes(line.end));
        last_end = line.end;
    }
    if (found.add_last_separator) {
        if (last_end != LineEnd::cr_lf && last_end != LineEnd::cr)
            write_file_text(text, "\r\n");
        write_file_line(text, separator_line(last_number_in_sequence(found.records)));
    }
    std::string piece;
    if (!found.cut_end_mark)
        while (survey_rest(survey, piece))
            write_file_text(text, piece);
    if (survey.failure != 0 && result == dos_ok)
        result = survey.failure;
    close_line_survey(survey);
    return result != dos_ok ? result : text.failure;
}

// Writes the repaired file beside the old one, keeps the old one's bytes in
// a backup copy of their own, then puts the repaired file in its place.
// Gives 0 with the backup's name, or the code of the failure, after which
// the database is as it was.
int replace_repaired(const LayerFile& file, const CheckResult& found, std::string& backup)
{
    TextFile text;
    int result = write_repaired(file, found, text);
    if (result == dos_ok) {
        auto copy = [&file](std::string_view from, std::string_view to) {
            return copy_file_without_replacing(from, to, file.folder);
        };
        result = keep_under_backup_name(file.name, copy, backup);
    }
    if (result == dos_ok)
        return close_text_file(text);
    abandon_text_file(text);
    return result;
}

struct Found {
    std::uint64_t line;
    std::string text;
    bool repairable;
};

}  // namespace

int run_repair(const CommandLine& line)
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
    bool mend = found.framed && (found.renumber || found.add_last_separator || found.cut_end_mark);
    std::string backup;
    int result = mend ? replace_repaired(file, found, backup) : dos_ok;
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
    std::uint64_t left = found.framed ? found.problems - found.repairable : found.problems;

    std::int16_t last = found.framed ? last_number_in_sequence(found.records) : found.last_number;
    if (!line.konfig.empty() && !konfig_counter_is(konfig, last)) {
        CheckResult final_state = found;
        final_state.last_number = last;
        final_state.last_separator_line = 0;
        if (!found.framed) {
            print_finding(konfig.file.shown, 3, counter_problem(konfig, final_state) + " (left as it is)");
            ++left;
        } else {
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
