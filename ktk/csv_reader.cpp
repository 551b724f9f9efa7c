// ---- Reading CSV -------------------------------------------------------------------------
#include "ktk/csv_reader.h"

namespace {

// A row takes at most this many bytes over all its lines, and this many
// values: far more than any contact holds, so that a quote never closed
// stops the reading early instead of gathering the rest of the file.
constexpr std::size_t longest_row = 1 << 20;
constexpr std::size_t most_values = 256;

CsvRead fail(CsvReader& reader, std::uint64_t line, const std::string& why)
{
    reader.error = why;
    reader.error_line = line;
    return CsvRead::failed;
}

CsvRead input_ended(CsvReader& reader)
{
    if (reader.input.failed)
        return fail(reader, reader.input.line_number, "could not be read");
    return CsvRead::end;
}

// The next line of the input; false at its end, or with the reader's error
// set at a line too long.
bool take_line(CsvReader& reader, std::string& text)
{
    if (!next_input_line(reader.input, text))
        return false;
    if (reader.input.cut) {
        fail(reader, reader.input.line_number, "a line longer than any contact list holds");
        return false;
    }
    return true;
}

}  // namespace

CsvRead read_csv_row(CsvReader& reader, std::vector<std::string>& row, std::uint64_t& line)
{
    row.clear();
    std::string text;
    do {
        if (!take_line(reader, text))
            return reader.error.empty() ? input_ended(reader) : CsvRead::failed;
    } while (text.empty());
    line = reader.input.line_number;

    std::string field;
    std::size_t at = 0;
    std::size_t row_bytes = text.size();
    for (;;) {
        if (at < text.size() && text[at] == '"') {
            // A quoted field, over as many lines as it takes.
            std::uint64_t opened = reader.input.line_number;
            ++at;
            for (;;) {
                if (at == text.size()) {
                    field.push_back('\n');
                    if (!take_line(reader, text)) {
                        if (!reader.error.empty() || input_ended(reader) == CsvRead::failed)
                            return CsvRead::failed;
                        return fail(reader, opened, "the quoted field begun on this line is not closed");
                    }
                    row_bytes += text.size() + 1;
                    if (row_bytes > longest_row)
                        return fail(reader, opened, "the quoted field begun on this line runs on for more than "
                                                    "1 MiB; is its closing quote missing?");
                    at = 0;
                    continue;
                }
                if (text[at] == '"') {
                    if (at + 1 < text.size() && text[at + 1] == '"') {
                        field.push_back('"');
                        at += 2;
                        continue;
                    }
                    ++at;
                    break;
                }
                field.push_back(text[at++]);
            }
            if (at < text.size() && text[at] != ',')
                return fail(reader, reader.input.line_number, "a character after the closing quote of a field");
        } else {
            std::size_t comma = text.find(',', at);
            std::size_t end = comma == std::string::npos ? text.size() : comma;
            field.assign(text, at, end - at);
            at = end;
        }
        if (row.size() == most_values)
            return fail(reader, line, "more than " + std::to_string(most_values) + " values in a row");
        row.push_back(std::move(field));
        field.clear();
        if (at >= text.size())
            return CsvRead::row;
        ++at;  // the comma
    }
}
