// ---- ktk import: the contacts of a vCard or CSV file appended, all or nothing ----------------
#include <cstdio>

#include "ktk/commands.h"
#include "ktk/contact_files.h"
#include "ktk/contact_store.h"
#include "ktk/database_appending.h"
#include "ktk/layer_files.h"
#include "ktk/messages.h"
#include "ktk/terminal_output.h"

namespace {

// Reads every contact of the input once, each checked as it is to be stored,
// into the store; false after reporting.
bool read_contacts(const CommandLine& line, const std::string& shown, ContactStore& store)
{
    auto keep = [&](const StoredRecord& record) {
        if (store.count == most_records) {
            report_error(shown, "holds more than 65535 contacts, more than a database takes");
            return false;
        }
        add_to_store(store, record);
        return true;
    };
    return for_each_contact(line.format, line.input, shown, keep) && start_taking_from_store(store);
}

}  // namespace

int run_import(const CommandLine& line)
{
    // The whole input is read and checked before the database is touched.
    std::string shown = line.input == "-" ? "standard input" : line.input;
    ContactStore store;
    if (!open_contact_store(store))
        return exit_failure;
    if (!read_contacts(line, shown, store)) {
        close_contact_store(store);
        return exit_failure;
    }
    std::uint64_t count = store.count;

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

    std::string report = std::to_string(count) + (count == 1 ? " contact" : " contacts") + " imported into " +
                         append.file.shown;
    if (count > 0)
        report += " as record" + std::string(count == 1 ? " " : "s ") + std::to_string(append.first_number) +
                  (count == 1 ? "" : " to " + std::to_string(static_cast<std::int16_t>(append.next_number - 2)));
    print_text(report + "\n");
    return finish_output() ? exit_success : exit_failure;
}
