// ---- ktk export: every record in one of the formats of the table --------------------------
#include "ktk/commands/commands.h"
#include "ktk/database/database_reading.h"
#include "ktk/export/export_output.h"
#include "ktk/export/record_identity.h"
#include "ktk/export/vdir_export.h"
#include "ktk/formats/contact_formats.h"
#include "ktk/text/messages.h"

int run_export(const CommandLine& line)
{
    const ContactFormat* format = find_contact_format(line.format);
    if (format == nullptr || format->record == nullptr) {
        report_error(line.format, "is no format that ktk writes");
        return exit_failure;
    }
    if (format->one_file_per_record && (line.output.empty() || line.output == "-")) {
        report_error(line.database, std::string("--to ") + format->name + " writes a folder: name it with -o FOLDER");
        return exit_failure;
    }
    DatabaseReader reader;
    if (!open_database_for_reading(reader, line.database))
        return exit_failure;
    RecordIdentities identities;
    if (!open_record_identities(identities, reader.file)) {
        close_database_reader(reader);
        return exit_failure;
    }
    if (format->one_file_per_record) {
        bool written = export_to_vdir(reader, identities, *format, line.output, line.vcard_version);
        bool read_whole = close_database_reader(reader);
        return read_whole && written ? exit_success : exit_failure;
    }
    ExportOutput output;
    if (!open_export_output(output, line.output, reader.file)) {
        close_database_reader(reader);
        return exit_failure;
    }
    if (format->start != nullptr)
        format->start(output.pending);
    bool first = true;
    std::uint64_t position = 0;
    FramedRecord record;
    while (next_database_record(reader, record)) {
        ExportedRecord exported{record, format->carries_uid ? record_uid(identities, record) : std::string(),
                                ++position, line.vcard_version};
        format->record(output.pending, exported, first);
        first = false;
        pass_export_output(output);
    }
    if (format->end != nullptr)
        format->end(output.pending, first);
    bool read_whole = close_database_reader(reader);
    bool written = close_export_output(output, read_whole);
    return read_whole && written ? exit_success : exit_failure;
}
