// ---- Reading a database record by record ---------------------------------------------
#include "ktk/database/database_reading.h"

#include "ktk/text/messages.h"

bool open_database_for_reading(DatabaseReader& reader, std::string_view given)
{
    if (!layer_file_from_argument(given, reader.file) || !is_plain_file(reader.file))
        return false;
    assign_text_file(reader.text, reader.file.name, reader.file.folder);
    int result = open_text_file_for_reading(reader.text);
    if (result != dos_ok) {
        report_error(reader.file.shown, "cannot be read: " + dos_error_text(result));
        return false;
    }
    // Framing and scan start afresh, so a reader used for an earlier file carries nothing over. A
    // probe lives in the scan, so it has to be set after opening.
    reader.framing = RecordFraming{};
    reader.scan = RecordScan{};
    // Lines are taken one at a time only for the records that the block
    // framing leaves: where they begin is kept for the record's offset.
    DatabaseReader* read = &reader;
    // The callback keeps the reader's address, so the reader must stay where it is, neither moved
    // nor copied, while records are read.
    reader.framing.next_line = [read](std::string& line) {
        if (text_file_at_end(read->text))
            return false;
        // The offset is taken before the line is read, so it is where the line begins.
        if (read->lines_taken < 2)
            read->line_offsets[read->lines_taken] = text_read_offset(read->text);
        ++read->lines_taken;
        read_file_line(read->text, line);
        return true;
    };
    return true;
}

std::string record_title(const FramedRecord& record)
{
    return record.number_known ? "record " + std::to_string(record.number) : "the record";
}

namespace {

// The next record read line by line, with where its first field line begins.
bool read_record_by_lines(DatabaseReader& reader, FramedRecord& record)
{
    reader.lines_taken = 0;
    std::uint64_t first_taken = reader.framing.lines_read + 1;
    // Both offsets start at the current position, which stands for a record that has no line to
    // take it from.
    reader.line_offsets[0] = reader.line_offsets[1] = text_read_offset(reader.text);
    if (!read_record(reader.framing, record))
        return false;
    reader.scan.record_offset = reader.line_offsets[record.first_line == first_taken ? 0 : 1];
    return true;
}

}  // namespace

bool next_database_record(DatabaseReader& reader, FramedRecord& record)
{
    // Noted before reading, which changes the framing's state.
    bool first = !reader.framing.started;
    bool between_records = reader.framing.started && !reader.framing.ended;
    // The block scan is tried only between records, so the first record goes line by line, as does
    // whatever the scan declines.
    if (!(between_records && scan_block_records(reader.scan, reader.text, reader.framing, record)) &&
        !read_record_by_lines(reader, record))
        return false;
    const std::string& shown = reader.file.shown;
    if (first && !reader.framing.opens_with_separator)
        report_warning_at(shown, 1, "the first line is no separator (\"--1\" is)");
    if (record.closing_line == 0)
        report_warning_at(shown, record.first_line, record_title(record) + " has no closing separator");
    if (record.line_count != field_count)
        report_warning_at(shown, record.first_line,
                          record_title(record) + " has " + std::to_string(record.line_count) +
                              " lines, not 11; ktk check tells more");
    else if (!record.number_known)
        report_warning_at(shown, record.closing_line, "the separator gives the record no number");
    return true;
}

void probe_database_records(DatabaseReader& reader, const RecordProbe& probe)
{
    reader.scan.probing = true;
    reader.scan.probe = probe;
    reader.scan.masks_offset = UINT64_MAX;
}

std::uint64_t database_record_offset(const DatabaseReader& reader)
{
    return reader.scan.record_offset;
}

bool close_database_reader(DatabaseReader& reader)
{
    // Kept from before the close, so that the report tells of the reading.
    int failure = reader.text.failure;
    close_text_file(reader.text);
    if (failure != dos_ok) {
        report_error(reader.file.shown, "could not be read to its end: " + dos_error_text(failure));
        return false;
    }
    return true;
}
