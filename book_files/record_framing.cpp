// ---- Framing records between separator lines -------------------------------------------
#include "book_files/record_framing.h"

namespace {

// Takes the next lines when those given last are used up: a block of them,
// or the one line of a source that gives lines one by one.
bool take_next_lines(RecordFraming& framing)
{
    framing.block_next = 0;
    if (framing.next_lines)
        return framing.next_lines(framing.block) && !framing.block.empty();
    framing.block.clear();
    if (!framing.next_line(framing.line))
        return false;
    framing.block.emplace_back(framing.line);
    return true;
}

inline bool take_line(RecordFraming& framing, std::string_view& line)
{
    if (framing.block_next == framing.block.size() && !take_next_lines(framing))
        return false;
    line = framing.block[framing.block_next++];
    ++framing.lines_read;
    return true;
}

// Right after 11 fields any line that begins with "-" closes the record, as
// search takes it; before that only a line in separator form does, so that a
// value such as "-" stays a field. A record already too long ends at the
// next line in separator form.
bool closes_record(std::string_view line, std::uint64_t fields_so_far)
{
    if (line.empty() || line[0] != '-')
        return false;
    return fields_so_far == field_count || is_separator_form(line);
}

}  // namespace

bool read_record(RecordFraming& framing, FramedRecord& record)
{
    // The record's strings keep their room from one record to the next.
    for (std::string& field : record.fields)
        field.clear();
    record.first_line = 0;
    record.line_count = 0;
    record.closing_line = 0;
    record.closing_text.clear();
    record.number_known = false;
    record.number = 0;
    if (framing.ended)
        return false;
    std::string_view line;
    if (!framing.started) {
        framing.started = true;
        if (!take_line(framing, line)) {
            framing.file_empty = true;
            framing.ended = true;
            return false;
        }
        framing.first_line = line;
        framing.opens_with_separator = !line.empty() && line[0] == '-';
        if (framing.opens_with_separator)
            framing.last_separator = line;
        if (!framing.opens_with_separator) {
            // No opening separator: the first line is the first field.
            record.first_line = 1;
            record.fields[0] = line;
            record.line_count = 1;
        }
    }
    if (record.line_count == 0)
        record.first_line = framing.lines_read + 1;
    while (take_line(framing, line)) {
        if (closes_record(line, record.line_count)) {
            record.closing_line = framing.lines_read;
            record.closing_text.assign(line);
            record.number_known = record_number_from_separator(record.closing_text, record.number);
            framing.last_separator = record.closing_text;
            return true;
        }
        if (record.line_count < field_count)
            record.fields[record.line_count].assign(line);
        ++record.line_count;
    }
    framing.ended = true;
    if (record.line_count == 0)
        return false;
    // Cut short at the end of the file: the record of its opening separator.
    std::int16_t before = 0;
    if (!framing.last_separator.empty() && record_number_from_separator(framing.last_separator, before)) {
        record.number_known = true;
        record.number = static_cast<std::int16_t>(before + 1);
    }
    return true;
}
