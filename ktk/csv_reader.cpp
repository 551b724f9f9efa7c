// ---- Reading CSV -------------------------------------------------------------------------
#include "ktk/csv_reader.h"

namespace {

CsvRead fail(CsvReader& reader, std::uint64_t line, const std::string& why)
{
    reader.error = why;
    reader.error_line = line;
    return CsvRead::failed;
}

CsvRead input_ended(CsvReader& reader)
{
    if (reader.input.too_long)
        return fail(reader, reader.input.line_number, "a line longer than any contact list holds");
    if (reader.input.failed)
        return fail(reader, reader.input.line_number, "could not be read");
    return CsvRead::end;
}

}  // namespace

CsvRead read_csv_row(CsvReader& reader, std::vector<std::string>& row, std::uint64_t& line)
{
    row.clear();
    std::string text;
    do {
        if (!next_input_line(reader.input, text))
            return input_ended(reader);
    } while (text.empty());
    line = reader.input.line_number;

    std::string field;
    std::size_t at = 0;
    for (;;) {
        if (at < text.size() && text[at] == '"') {
            // A quoted field, over as many lines as it takes.
            std::uint64_t opened = reader.input.line_number;
            ++at;
            for (;;) {
                if (at == text.size()) {
                    field.push_back('\n');
                    if (!next_input_line(reader.input, text)) {
                        if (input_ended(reader) == CsvRead::failed)
                            return CsvRead::failed;
                        return fail(reader, opened, "the quoted field begun on this line is not closed");
                    }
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
        row.push_back(std::move(field));
        field.clear();
        if (at >= text.size())
            return CsvRead::row;
        ++at;  // the comma
    }
}
