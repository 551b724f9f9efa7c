// ---- Contacts from vCard and CSV files ---------------------------------------------------
#include "ktk/contact_files.h"

#include <cctype>
#include <vector>

#include "ktk/contacts.h"
#include "ktk/csv_reader.h"
#include "ktk/messages.h"
#include "ktk/vcard_reader.h"

namespace {

// Turns a vCard or CSV file into stored records and hands them to a callback one at a time.
// for_each_contact picks the reader by format name. Both readers open the input, then loop: read
// one card or row, build a Contact, convert it with store_contact, pass the result on. The first
// failure, or a false from the callback, ends the loop, and contacts handed over before that stay
// handed over. The CSV path needs its header first, because the column map made from it places the
// values of each later row.
bool vcard_contacts(const std::string& path, const std::string& shown,
                    const std::function<bool(const StoredRecord&)>& take)
{
    VcardReader reader;
    if (!open_input_lines(reader.input, path, shown))
        return false;
    Vcard card;
    for (;;) {
        VcardRead read = read_vcard(reader, card);
        if (read == VcardRead::end)
            return true;
        if (read == VcardRead::failed) {
            report_error_at(shown, reader.error_line, "", reader.error);
            return false;
        }
        // The || keeps the order: a contact that store_contact refuses never reaches `take`.
        StoredRecord stored;
        if (!store_contact(contact_from_vcard(card), shown, stored) || !take(stored))
            return false;
    }
}

// Strips blanks only, so a tab beside a name stays and keeps it from matching. The cast to
// unsigned char is needed because tolower is undefined for negative values.
std::string lower_trimmed(const std::string& text)
{
    std::size_t start = text.find_first_not_of(' ');
    std::size_t end = text.find_last_not_of(' ');
    // Text of blanks alone gives npos, and substr from there would throw.
    std::string out = start == std::string::npos ? std::string() : text.substr(start, end - start + 1);
    for (char& c : out)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

std::string known_columns()
{
    std::string names;
    for (int field = 0; field < field_count; ++field)
        names += (field > 0 ? ", " : "") + std::string(field_name(field));
    return names;
}

// Which field each column holds, matched by name without regard to case.
bool columns_from_header(const std::vector<std::string>& header, std::uint64_t line, const std::string& shown,
                         std::vector<int>& columns)
{
    columns.clear();
    for (const std::string& name : header) {
        // Columns may come in any order, and a field without a column stays empty. A header naming
        // field 4 and then field 0 gives {4, 0}, so the second value of each row goes to
        // values[0].
        int found = -1;
        for (int field = 0; field < field_count; ++field)
            if (lower_trimmed(std::string(field_name(field))) == lower_trimmed(name))
                found = field;
        if (found < 0) {
            report_error_at(shown, line, "", "unknown column " + quoted_input(name) + "; the columns are " + known_columns());
            return false;
        }
        // With two columns for one field, the later value would silently replace the earlier one.
        for (int taken : columns) {
            if (taken == found) {
                report_error_at(shown, line, "", "the column " + quoted_input(name) + " comes twice");
                return false;
            }
        }
        columns.push_back(found);
    }
    return true;
}

bool csv_contacts(const std::string& path, const std::string& shown,
                  const std::function<bool(const StoredRecord&)>& take)
{
    CsvReader reader;
    if (!open_input_lines(reader.input, path, shown))
        return false;
    std::vector<std::string> row;
    std::uint64_t line = 0;
    CsvRead read = read_csv_row(reader, row, line);
    // read_csv_row skips empty lines, so a file of nothing but empty lines ends here too.
    if (read == CsvRead::end) {
        report_error(shown, "holds no header row (" + known_columns() + ")");
        return false;
    }
    std::vector<int> columns;
    if (read == CsvRead::failed) {
        report_error_at(shown, reader.error_line, "", reader.error);
        return false;
    }
    if (!columns_from_header(row, line, shown, columns))
        return false;
    for (;;) {
        read = read_csv_row(reader, row, line);
        if (read == CsvRead::end)
            return true;
        if (read == CsvRead::failed) {
            report_error_at(shown, reader.error_line, "", reader.error);
            return false;
        }
        // The count must match exactly; the loop below indexes the row by column number and relies
        // on it.
        if (row.size() != columns.size()) {
            report_error_at(shown, line, "",
                            std::to_string(row.size()) + " values in a row under a header of " +
                                std::to_string(columns.size()) + " columns");
            return false;
        }
        Contact contact;
        contact.line = line;
        // Every field gets the line where its row begins, so an error in a quoted field further
        // down is still reported at that first line.
        contact.lines.fill(line);
        for (std::size_t column = 0; column < columns.size(); ++column)
            contact.values[columns[column]] = row[column];
        // A quoted field can span lines. Its line ends must become blanks before store_contact,
        // which refuses control characters.
        for (std::string& value : contact.values)
            for (char& c : value)
                if (c == '\n' || c == '\r')
                    c = ' ';
        StoredRecord stored;
        if (!store_contact(contact, shown, stored) || !take(stored))
            return false;
    }
}

}  // namespace

bool for_each_contact(const std::string& format, const std::string& path, const std::string& shown,
                      const std::function<bool(const StoredRecord&)>& take)
{
    // Any name other than "vcard" is read as CSV, so the format must be checked before this call.
    return format == "vcard" ? vcard_contacts(path, shown, take) : csv_contacts(path, shown, take);
}
