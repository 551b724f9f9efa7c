// ---- ktk delete: records removed, the separators after them renumbered ---------------------------
#include <memory>
#include <set>
#include <unordered_map>
#include <vector>

#include "book_files/counter_text.h"
#include "ktk/commands/brief_lines.h"
#include "ktk/commands/command_options.h"
#include "ktk/commands/commands.h"
#include "ktk/commands/record_changing.h"
#include "ktk/database/konfig_file.h"
#include "ktk/text/messages.h"
#include "ktk/text/terminal_output.h"

namespace {

// What ktk delete is given.
struct DeleteLine {
    std::string database;
    std::vector<std::string> record_numbers;  // N ...
    bool remove_empty = false;                // --empty
    bool remove_duplicates = false;           // --duplicates
    std::string konfig;                       // --konfig; empty without
};

// Blank values are as good as none: a record of them shows nothing and
// search finds nothing in it.
bool is_empty(const StoredRecord& record)
{
    // Only the space counts as blank: the first value holding any other character, a tab included,
    // makes the record one to keep. A record whose values are all "" or "   " passes the whole
    // loop.
    for (const std::string& value : record)
        if (value.find_first_not_of(' ') != std::string::npos)
            return false;
    return true;
}

// The places of the records to remove: those numbered, the empty ones, and
// every record that equals one before it. False after reporting.
bool places_to_remove(const DeleteLine& line, RecordChange& change, std::set<std::uint64_t>& removed)
{
    for (const std::string& given : line.record_numbers) {
        std::uint64_t place = 0;
        if (!place_of_record(change, given, place))
            return false;
        // Places count from 1, and the set holds each one once: a number given twice, or a
        // numbered record that is also empty or a duplicate, is removed and counted once.
        removed.insert(place);
    }
    if (!line.remove_empty && !line.remove_duplicates)
        return true;
    DatabaseSnapshot& snapshot = change.snapshot;
    // Maps a hash to the indexes, counted from 0, of the distinct records met so far with that
    // hash. Only these are read again for comparison, so a large file is not compared pair by
    // pair.
    std::unordered_map<std::uint64_t, std::vector<std::size_t>> seen;  // by the values' hash
    StoredRecord record, earlier;
    for (std::size_t r = 0; r < snapshot_records(snapshot); ++r) {
        if (!snapshot_record(snapshot, r, record)) {
            report_error(change.file.shown, "could not be read again as it was read; nothing was changed");
            return false;
        }
        // The index r counts from 0 and the places from 1, so the first record, r = 0, goes in as
        // place 1.
        if (line.remove_empty && is_empty(record))
            removed.insert(r + 1);
        if (!line.remove_duplicates)
            continue;
        std::vector<std::size_t>& same = seen[snapshot.hashes[r]];
        // An equal hash only picks the candidates; the values themselves decide, so two different
        // records that share a hash are both kept.
        for (std::size_t before : same)
            if (snapshot_record(snapshot, before, earlier) && earlier == record) {
                // A duplicate never reaches the push_back below. With equal records at places 2, 5
                // and 9, the list holds only the index of place 2, and both 5 and 9 are removed
                // for equalling it. Whether place 2 is itself marked for removal plays no part.
                removed.insert(r + 1);
                break;
            }
        same.push_back(r);
    }
    return true;
}

}  // namespace

int run_delete(const DeleteLine& line)
{
    if (line.record_numbers.empty() && !line.remove_empty && !line.remove_duplicates) {
        report_error(line.database, "nothing to remove: give record numbers, --empty or --duplicates");
        return exit_failure;
    }
    // Read here only to find out, before the database is opened, whether the konfig can be read;
    // the lines are not used further. The counter can be written only after the rewrite, when the
    // last number is known.
    if (!line.konfig.empty()) {
        KonfigLines konfig;
        if (!read_konfig(line.konfig, konfig))
            return exit_failure;
    }
    RecordChange change;
    if (!open_record_change(change, line.database))
        return exit_failure;
    RecordChanges changes;
    // From here until finish_record_change, every early return first abandons the change that was
    // opened.
    if (!places_to_remove(line, change, changes.removed)) {
        abandon_record_change(change);
        return exit_failure;
    }
    // Reached only when no numbers were given, since each accepted number adds a place. So --empty
    // or --duplicates matched nothing, which counts as success.
    if (changes.removed.empty()) {
        abandon_record_change(change);
        report_note(change.file.shown + ": no record to remove; nothing was changed");
        return finish_output() ? exit_success : exit_failure;
    }
    // What is told of each record removed, read before the file read goes.
    int columns = output_columns();
    std::vector<std::string> told;
    // The set runs in ascending order, so the records are told in file order, whatever the order
    // of the arguments.
    for (std::uint64_t place : changes.removed) {
        FramedRecord record;
        if (!snapshot_record(change.snapshot, place - 1, record.fields)) {
            report_error(change.file.shown, "could not be read again as it was read; nothing was changed");
            abandon_record_change(change);
            return exit_failure;
        }
        // The snapshot marks a record without a known number with no_record_number. This must be
        // tested before the cast below, since the narrowed value no longer shows it.
        record.number_known = change.snapshot.numbers[place - 1] != no_record_number;
        record.number = static_cast<std::int16_t>(change.snapshot.numbers[place - 1]);
        constexpr int prefix = 8;  // "removed "
        // The brief line gets what the prefix leaves: with 80 columns it has 72. With 8 columns or
        // fewer, 0 is passed, never a negative width.
        told.push_back("removed " + brief_text(brief_line_of(record, place), columns > prefix ? columns - prefix : 0));
    }
    RewriteResult result;
    if (!finish_record_change(change, changes, result))
        return exit_failure;
    // Printed only once the rewrite has succeeded, so a failed one never claims that records were
    // removed.
    for (const std::string& text : told)
        print_text(text);
    std::uint64_t count = changes.removed.size();
    report_note(change.file.shown + ": " + std::to_string(count) + (count == 1 ? " record" : " records") +
                " removed, the records after renumbered, " + std::to_string(result.records) +
                " left; the old file "
                "is kept as " +
                result.backup);
    bool counter_written = false;
    // The database has been rewritten by now: a failure here ends in exit_failure although the
    // records are gone. Success alone does not mean that the counter was written; counter_written
    // tells that.
    if (!line.konfig.empty() && !keep_counter_in_step(line.konfig, result.last_number, counter_written))
        return exit_failure;
    if (counter_written)
        report_note(line.konfig + ": the counter is now " + text_from_count(result.last_number));
    return finish_output() ? exit_success : exit_failure;
}

CommandRun add_delete_options(CLI::App& command)
{
    // Shared, because the options are filled in at parsing, after this function has returned. The
    // returned lambda holds the pointer, so the values live until the command runs.
    auto line = std::make_shared<DeleteLine>();
    add_database_option(command, line->database);
    add_texts_option(command, "N", line->record_numbers, "the number of a record to remove, as list shows it");
    add_flag_option(command, "--empty", line->remove_empty,
                    "also remove every record whose fields are all empty or blank");
    add_flag_option(command, "--duplicates", line->remove_duplicates,
                    "also remove every record whose 11 values equal a record before it");
    add_text_option(command, "--konfig", line->konfig, "also write the new counter into this konfig.dtb");
    return [line] { return run_delete(*line); };
}
