// ---- ktk export: every record as a vCard, a CSV row or a JSON object ---------------------
#include "ktk/commands.h"
#include "ktk/csv_writer.h"
#include "ktk/database_reading.h"
#include "ktk/export_output.h"
#include "ktk/json_writer.h"
#include "ktk/messages.h"
#include "ktk/vcard_writer.h"

int run_export(const CommandLine& line)
{
    DatabaseReader reader;
    if (!open_database_for_reading(reader, line.database))
        return exit_failure;
    ExportOutput output;
    if (!open_export_output(output, line.output, reader.file)) {
        close_database_reader(reader);
        return exit_failure;
    }
    if (line.format == "csv")
        append_csv_header(output.pending);
    else if (line.format == "json")
        append_json_start(output.pending);
    bool first = true;
    FramedRecord record;
    while (next_database_record(reader, record)) {
        if (line.format == "vcard")
            append_vcard(output.pending, record.fields);
        else if (line.format == "csv")
            append_csv_record(output.pending, record.fields);
        else
            append_json_record(output.pending, record, first);
        first = false;
        pass_export_output(output);
    }
    if (line.format == "json")
        append_json_end(output.pending, first);
    bool read_whole = close_database_reader(reader);
    bool written = close_export_output(output, read_whole);
    return read_whole && written ? exit_success : exit_failure;
}
