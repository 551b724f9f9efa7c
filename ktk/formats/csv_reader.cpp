// ---- Reading CSV -------------------------------------------------------------------------
#include "ktk/formats/csv_reader.h"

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
        return fail(reader, reader.input.line_number, input_failure_text(reader.input));
    return CsvRead::end;
}

// The next line of the input; false at its end, or with the reader's error
// set at a line too long.
bool take_line(CsvReader& reader, std::string& text)
{
    if (!next_input_line(reader.input, text))
        return false;
    if (reader.input.cut) {
        fail(reader, reader.input.line_number, "a line of more than 1 MiB, longer than any contact list holds");
        return false;
    }
    return true;
}

// The next line that is not empty; false at the end, or with the reader's
// error set past `longest_row` bytes of empty lines (an endless input of
// them ends there).
bool take_filled_line(CsvReader& reader, std::string& text)
{
    std::uint64_t from = input_bytes_taken(reader.input);
    do {
        if (!take_line(reader, text))
            return false;
        if (input_bytes_taken(reader.input) - from > longest_row) {
            fail(reader, reader.input.line_number, "more than 1 MiB of empty lines");
            return false;
        }
    } while (text.empty());
    return true;
}

}  // namespace

char separator_of_header(const std::string& line)
{
    std::size_t counts[3] = {0, 0, 0};
    static constexpr char separators[3] = {',', ';', '\t'};
    bool quoted = false;
    for (char c : line) {
        if (c == '"')
            quoted = !quoted;
        for (int i = 0; i < 3; ++i)
            if (!quoted && c == separators[i])
                ++counts[i];
    }
    int most = 0;
    for (int i = 1; i < 3; ++i)
        if (counts[i] > counts[most])
            most = i;
    return separators[most];
}

CsvRead read_csv_row(CsvReader& reader, std::vector<std::string>& row, std::uint64_t& line)
{
    row.clear();
    std::string text;
    if (!take_filled_line(reader, text))
        return reader.error.empty() ? input_ended(reader) : CsvRead::failed;
    if (reader.separator == 0) {
        // Excel may name the separator in a line of its own before the header.
        if (text.size() == 5 && text.compare(0, 4, "sep=") == 0) {
            reader.separator = text[4];
            if (!take_filled_line(reader, text))
                return reader.error.empty() ? input_ended(reader) : CsvRead::failed;
        } else {
            reader.separator = separator_of_header(text);
        }
    }
    const char separator = reader.separator;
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
                        return fail(reader, opened,
                                    "the quoted field begun on this line runs on for more than "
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
            if (at < text.size() && text[at] != separator)
                return fail(reader, reader.input.line_number, "a character after the closing quote of a field");
        } else {
            std::size_t comma = text.find(separator, at);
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
        ++at;  // the separator
    }
}
