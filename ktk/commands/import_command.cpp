// ---- ktk import: the contacts of a vCard or CSV file appended, all or nothing ----------------
#include <cstdio>
#include <memory>

#include "ktk/commands/command_options.h"
#include "ktk/commands/commands.h"
#include "ktk/database/database_appending.h"
#include "ktk/database/database_creating.h"
#include "ktk/database/layer_files.h"
#include "ktk/formats/contact_files.h"
#include "ktk/formats/contact_formats.h"
#include "ktk/import/contact_store.h"
#include "ktk/import/import_preparing.h"
#include "ktk/text/messages.h"
#include "ktk/text/terminal_output.h"

namespace {

// What ktk import is given.
struct ImportLine {
    std::string database;
    std::string format;               // --from
    std::string input;                // INPUT; "-" for standard input
    std::string encoding;             // --encoding: the input's character set; empty for UTF-8
    bool fit = false;                 // --fit
    bool notes_get_the_rest = false;  // --notes-get-the-rest
    bool keep_duplicates = false;     // --keep-duplicates
    bool create = false;              // --create
};

// Reads every contact of the input once, each checked as it is to be stored,
// into the store; false after reporting.
bool read_contacts(const ImportLine& line, ImportPreparing& preparing, ContactStore& store)
{
    const ContactFormat* format = find_contact_format(line.format);
    if (format == nullptr || format->read == nullptr) {
        report_error(line.format, "is no format that ktk reads");
        return false;
    }
    auto keep = [&](Contact& contact) {
        StoredRecord record;
        Prepared prepared = prepare_contact(preparing, contact, record);
        if (prepared != Prepared::store)
            return prepared == Prepared::skip;
        if (store.count == most_records) {
            report_error(preparing.shown, "holds more than 65535 contacts, more than a database takes");
            return false;
        }
        add_to_store(store, record);
        return true;
    };
    return format->read({line.input, preparing.shown, line.encoding}, keep) && start_taking_from_store(store);
}

}  // namespace

int run_import(const ImportLine& line)
{
    // The whole input is read and checked before the database is touched.
    ImportPreparing preparing;
    preparing.shown = line.input == "-" ? "standard input" : line.input;
    preparing.options = {line.fit, line.notes_get_the_rest, line.keep_duplicates};
    // With --create, a database that is not there yet is made once the
    // input has been read whole, so that a broken input leaves no new file.
    LayerFile created;
    bool create = false;
    if (line.create) {
        if (!layer_file_from_argument(line.database, created))
            return exit_failure;
        create = is_missing(created);
        if (create && !is_database_name(created))
            return exit_failure;
    }
    // The records there already, so that a contact they hold is skipped.
    if (!line.keep_duplicates && !create && !read_record_keys(line.database, preparing.keys))
        return exit_failure;
    ContactStore store;
    if (!open_contact_store(store))
        return exit_failure;
    if (!read_contacts(line, preparing, store)) {
        close_contact_store(store);
        return exit_failure;
    }
    std::uint64_t count = store.count;
    if (create) {
        if (!create_empty_database(created)) {
            close_contact_store(store);
            return exit_failure;
        }
        report_note(created.shown + ": a new, empty database");
    }

    DatabaseAppend append;
    if (!open_database_for_appending(append, line.database, count)) {
        close_contact_store(store);
        return exit_failure;
    }
    StoredRecord record;
    std::uint64_t written = 0;
    while (written < count && take_from_store(store, record)) {
        append_stored_record(append, record);
        ++written;
    }
    bool whole = written == count && !store.failed;
    close_contact_store(store);
    if (!whole)
        report_error(append.file.shown, "could not be written, and is as it was: the temporary store of the "
                                        "contacts could not be read back");
    if (!close_database_append(append, whole))
        return exit_failure;

    for (const std::string& text : summary_lines(preparing.summary, append.file.shown, append.first_number,
                                                 static_cast<std::int16_t>(append.next_number - 2)))
        report_note(text);
    return finish_output() ? exit_success : exit_failure;
}

CommandRun add_import_options(CLI::App& command)
{
    auto line = std::make_shared<ImportLine>();
    add_database_option(command, line->database);
    add_choice_option(command, "--from", line->format, format_help(false), contact_format_names(false), Need::required);
    add_text_option(command, "INPUT", line->input, "the file of contacts; - for standard input", Need::required);
    add_text_option(command, "--encoding", line->encoding,
                    "the input's character set (iconv's names: CP1250, UTF-16, ...); UTF-8 without");
    add_flag_option(command, "--fit", line->fit,
                    "make every value storable instead of stopping (transliterated, cut), each change listed");
    add_flag_option(command, "--notes-get-the-rest", line->notes_get_the_rest,
                    "append what no field holds to Poznamky where it has room, e-mails first");
    add_flag_option(command, "--keep-duplicates", line->keep_duplicates,
                    "store a contact that equals a record already there, instead of skipping it");
    add_flag_option(command, "--create", line->create,
                    "create the database first when there is none (as ktk create does)");
    return [line] { return run_import(*line); };
}
