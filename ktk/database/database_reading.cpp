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
    TextFile* text = &reader.text;
    reader.framing = RecordFraming{};
    // The lines are taken a block at a time and framed where they lie in
    // the reader's block; each is copied only into the record it belongs to.
    reader.framing.next_lines = [text](std::vector<std::string_view>& lines) {
        read_block_lines(*text, lines);
        return !lines.empty();
    };
    return true;
}

std::string record_title(const FramedRecord& record)
{
    return record.number_known ? "record " + std::to_string(record.number) : "the record";
}

bool next_database_record(DatabaseReader& reader, FramedRecord& record)
{
    bool first = !reader.framing.started;
    if (!read_record(reader.framing, record))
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

bool close_database_reader(DatabaseReader& reader)
{
    int failure = reader.text.failure;
    close_text_file(reader.text);
    if (failure != dos_ok) {
        report_error(reader.file.shown, "could not be read to its end: " + dos_error_text(failure));
        return false;
    }
    return true;
}
