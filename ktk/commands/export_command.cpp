// ---- ktk export: every record in one of the formats of the table --------------------------
#include <memory>
#include <string>

#include "ktk/commands/command_options.h"
#include "ktk/commands/commands.h"
#include "ktk/database/database_reading.h"
#include "ktk/export/export_output.h"
#include "ktk/export/record_identity.h"
#include "ktk/export/vdir_export.h"
#include "ktk/formats/contact_formats.h"
#include "ktk/text/messages.h"

namespace {

// What ktk export is given.
struct ExportLine {
    std::string database;
    std::string format;                 // --to
    std::string output;                 // -o; empty for standard output
    std::string vcard_version = "4.0";  // --vcard-version
};

}  // namespace

int run_export(const ExportLine& line)
{
    // A format can be known and yet have no `record` function; such a one cannot be exported to
    // and is refused like an unknown name.
    const ContactFormat* format = find_contact_format(line.format);
    if (format == nullptr || format->record == nullptr) {
        report_error(line.format, "is no format that ktk writes");
        return exit_failure;
    }
    // A folder cannot go to standard output, so both ways of asking for that, no -o and "-o -",
    // are refused before the database is opened.
    if (format->one_file_per_record && (line.output.empty() || line.output == "-")) {
        report_error(line.database, std::string("--to ") + format->name + " writes a folder: name it with -o FOLDER");
        return exit_failure;
    }
    DatabaseReader reader;
    if (!open_database_for_reading(reader, line.database))
        return exit_failure;
    RecordIdentities identities;
    // The identities are opened from the reader's file, so the reader has to be open first, and is
    // closed again if this fails.
    if (!open_record_identities(identities, reader.file)) {
        close_database_reader(reader);
        return exit_failure;
    }
    if (format->one_file_per_record) {
        bool written = export_to_vdir(reader, identities, *format, line.output, line.vcard_version);
        // The reader is closed before the two results are combined, so it is closed even when the
        // writing failed. Success needs both.
        bool read_whole = close_database_reader(reader);
        return read_whole && written ? exit_success : exit_failure;
    }
    ExportOutput output;
    if (!open_export_output(output, line.output, reader.file)) {
        close_database_reader(reader);
        return exit_failure;
    }
    // A format without opening or closing text leaves `start` or `end` null. The format functions
    // only add to output.pending; pass_export_output takes it on after each record.
    if (format->start != nullptr)
        format->start(output.pending);
    bool first = true;
    std::uint64_t position = 0;
    FramedRecord record;
    while (next_database_record(reader, record)) {
        // The position counts from 1: it is raised before it is handed over. A format that carries
        // no UID gets an empty one, and none is worked out.
        ExportedRecord exported{record, format->carries_uid ? record_uid(identities, record) : std::string(),
                                ++position, line.vcard_version};
        format->record(output.pending, exported, first);
        first = false;
        pass_export_output(output);
    }
    // `first` is still true here when the database held no record, so a format can close an empty
    // list differently from a filled one.
    if (format->end != nullptr)
        format->end(output.pending, first);
    // The order matters: closing the reader tells whether every record was read, and
    // close_export_output needs that answer to finish the output.
    bool read_whole = close_database_reader(reader);
    bool written = close_export_output(output, read_whole);
    return read_whole && written ? exit_success : exit_failure;
}

CommandRun add_export_options(CLI::App& command)
{
    auto line = std::make_shared<ExportLine>();
    add_database_option(command, line->database);
    // `true` asks for the formats that can be written; import passes `false` to the same functions
    // for those it reads.
    add_choice_option(command, "--to", line->format, format_help(true), contact_format_names(true), Need::required);
    add_text_option(command, "-o,--output", line->output,
                    "the file to write (replaced whole), or the folder for vdir; standard output without");
    add_choice_option(command, "--vcard-version", line->vcard_version, "4.0 (without the option) or 3.0",
                      {"4.0", "3.0"});
    return [line] { return run_export(*line); };
}
