// ---- ktk edit: fields of one record changed, the file rewritten whole ---------------------------
#include <memory>

#include "ktk/commands/command_options.h"
#include "ktk/commands/commands.h"
#include "ktk/commands/record_blocks.h"
#include "ktk/commands/record_changing.h"
#include "ktk/formats/contacts.h"
#include "ktk/text/messages.h"
#include "ktk/text/terminal_output.h"

namespace {

// What ktk edit is given.
struct EditLine {
    std::string database;
    std::string record_number;             // N
    std::vector<std::string> assignments;  // FIELD=VALUE ...
    std::vector<std::string> settings;     // --set FIELD=VALUE
};

// The new values of the record: each FIELD=VALUE stored as import stores
// it. False after reporting the first that cannot be.
bool apply_assignments(const std::string& shown, const std::string& number, const std::vector<std::string>& given,
                       StoredRecord& record)
{
    // Applied in the order given, so when a field is named twice the later value stands.
    for (const std::string& argument : given) {
        std::string assignment = utf8_from_argument(argument);
        // Only the first "=" separates: "Poznamky=a=b" sets Poznamky to "a=b". A value may
        // therefore hold "=", a field name may not.
        std::size_t equals = assignment.find('=');
        // Without "=" the field is -1 as well, so the missing "=" has to be tested before the
        // unknown field; otherwise the wrong message would be given.
        int field = equals == std::string::npos ? -1 : field_named(assignment.substr(0, equals));
        if (equals == std::string::npos) {
            report_error(shown, quoted_input(assignment) + " is no FIELD=VALUE");
            return false;
        }
        if (field < 0) {
            report_error(shown,
                         quoted_input(assignment.substr(0, equals)) + " is no field; the fields are " + field_list());
            return false;
        }
        std::string stored;
        // An empty answer means that the value can be stored and is in `stored`; otherwise the
        // answer is the reason, put into the message.
        std::string why = stored_value(assignment.substr(equals + 1), stored);
        if (!why.empty()) {
            std::string message = "record " + number + ": field \"";
            message.append(field_name(field)).append("\": ").append(why);
            report_error(shown, message);
            return false;
        }
        // The record is changed in place, so after a later assignment fails it holds some of the
        // new values. The caller then abandons the change, and none of them reaches the file.
        record[static_cast<std::size_t>(field)] = stored;
    }
    return true;
}

}  // namespace

int run_edit(const EditLine& line)
{
    std::vector<std::string> given = line.assignments;
    // The --set values follow the plain ones, so --set wins when both name the same field.
    given.insert(given.end(), line.settings.begin(), line.settings.end());
    if (given.empty()) {
        report_error(line.database, "nothing to change: give FIELD=VALUE (--set FIELD=VALUE)");
        return exit_failure;
    }
    RecordChange change;
    std::uint64_t place = 0;
    // The number is looked up only after a successful open, as the place is sought in the opened
    // change.
    if (!open_record_change(change, line.database) || !place_of_record(change, line.record_number, place)) {
        abandon_record_change(change);
        return exit_failure;
    }
    StoredRecord record, was;
    // The place counts from 1, the snapshot from 0. The values are kept in `was`, to compare the
    // result with.
    if (!snapshot_record(change.snapshot, place - 1, was)) {
        report_error(change.file.shown, "could not be read again as it was read; nothing was changed");
        abandon_record_change(change);
        return exit_failure;
    }
    // Starting from the old values leaves every field that is not named exactly as it was stored.
    record = was;
    if (!apply_assignments(change.file.shown, line.record_number, given, record)) {
        abandon_record_change(change);
        return exit_failure;
    }
    // Put together before the rewrite, while the snapshot is at hand for the number; both outcomes
    // below print it.
    FramedRecord shown;
    shown.fields = record;
    shown.number_known = change.snapshot.numbers[place - 1] != no_record_number;
    shown.number = static_cast<std::int16_t>(change.snapshot.numbers[place - 1]);
    // Compared in stored form: a value typed differently but stored as the same bytes is no
    // change. The file is then not rewritten and no old copy is made, and the command still
    // succeeds.
    if (record == was) {
        abandon_record_change(change);
        report_note(change.file.shown + ": record " + line.record_number +
                    " holds these values already; "
                    "nothing was changed");
        print_text(record_block(shown, output_columns()));
        return finish_output() ? exit_success : exit_failure;
    }
    RecordChanges changes;
    // The key is the place counted from 1, as in the set of removed places that delete fills, not
    // the snapshot's index.
    changes.replaced[place] = record;
    RewriteResult result;
    if (!finish_record_change(change, changes, result))
        return exit_failure;
    // The new values are shown only after the file holds them; a failed rewrite has returned
    // above.
    print_text(record_block(shown, output_columns()));
    report_note(change.file.shown + ": record " + line.record_number + " changed; the old file is kept as " +
                result.backup);
    return finish_output() ? exit_success : exit_failure;
}

CommandRun add_edit_options(CLI::App& command)
{
    auto line = std::make_shared<EditLine>();
    add_database_option(command, line->database);
    // Kept as text: place_of_record interprets it, and the messages repeat it as it was typed.
    add_text_option(command, "N", line->record_number, "the record's number, as list and kartoteka's search show it",
                    Need::required);
    add_texts_option(command, "FIELD=VALUE", line->assignments,
                     "a field by its name as in the CSV header (Meno, Priezvisko, ..., Poznamky; case and accents "
                     "aside) and its new value, stored as import stores it");
    add_repeated_option(command, "--set", line->settings, "FIELD=VALUE, the same");
    return [line] { return run_edit(*line); };
}
