// ---- ktk import: the contacts of a vCard or CSV file appended, all or nothing ----------------
#include <cstdio>

#include "ktk/commands.h"
#include "ktk/contact_files.h"
#include "ktk/database_appending.h"
#include "ktk/layer_files.h"
#include "ktk/messages.h"
#include "ktk/terminal_output.h"

int run_import(const CommandLine& line)
{
    // Every contact is read and checked before the database is touched; the
    // second reading writes them.
    std::string path = absolute_from_argument(line.input).string();
    std::uint64_t count = 0;
    auto count_one = [&count](const StoredRecord&) {
        ++count;
        return true;
    };
    if (!for_each_contact(line.format, path, line.input, count_one))
        return exit_failure;

    DatabaseAppend append;
    if (!open_database_for_appending(append, line.database, count))
        return exit_failure;
    std::uint64_t written = 0;
    auto write_one = [&](const StoredRecord& record) {
        if (++written > count)
            return false;
        append_stored_record(append, record);
        return true;
    };
    bool whole = for_each_contact(line.format, path, line.input, write_one) && written == count;
    if (!whole && written != count)
        report_error(line.input, "changed while it was imported");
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
