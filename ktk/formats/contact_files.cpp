// ---- Contacts from vCard and CSV files ---------------------------------------------------
#include "ktk/formats/contact_files.h"

#include <vector>

#include "ktk/formats/contacts.h"
#include "ktk/formats/csv_columns.h"
#include "ktk/formats/csv_reader.h"
#include "ktk/formats/csv_rows.h"
#include "ktk/formats/vcard_reader.h"
#include "ktk/text/messages.h"

// Reads contacts as a stream: a card or row becomes a Contact and goes to `take` before the next
// one is read, so what was taken before an error stays taken. A CSV file must begin with a header,
// whose columns then decide how the rows are understood. Broken input is reported with its line,
// while a false from `take` ends the reading with no further message here.
bool read_vcard_contacts(const ContactInput& input, const ContactTake& take)
{
    VcardReader reader;
    if (!open_input_lines(reader.input, input.path, input.shown, input.charset))
        return false;
    Vcard card;
    for (;;) {
        VcardRead read = read_vcard(reader, card);
        if (read == VcardRead::end)
            break;
        if (read == VcardRead::failed) {
            report_error_at(input.shown, reader.error_line, "", reader.error);
            close_input_lines(reader.input);
            return false;
        }
        Contact contact = contact_from_vcard(card);
        if (!take(contact)) {
            close_input_lines(reader.input);
            return false;
        }
    }
    close_input_lines(reader.input);
    return true;
}

namespace {

bool csv_rows(CsvReader& reader, const ContactInput& input, const ContactTake& take)
{
    std::vector<std::string> row;
    std::uint64_t line = 0;
    CsvRead read = read_csv_row(reader, row, line);
    // The end of the file is an error only at this first read; in the loop below it is success, so
    // a file with just a header gives true without calling `take`.
    if (read == CsvRead::end) {
        report_error(input.shown, "holds no header row (Meno, Priezvisko, ... Poznamky, or the columns of "
                                  "another program's contacts)");
        return false;
    }
    if (read == CsvRead::failed) {
        report_error_at(input.shown, reader.error_line, "", reader.error);
        return false;
    }
    std::vector<CsvColumn> columns;
    if (!columns_from_header(row, line, input.shown, columns))
        return false;
    for (;;) {
        read = read_csv_row(reader, row, line);
        if (read == CsvRead::end)
            return true;
        if (read == CsvRead::failed) {
            report_error_at(input.shown, reader.error_line, "", reader.error);
            return false;
        }
        // contact_from_row gets only rows as long as the header. Ten values under eleven columns
        // stop the whole reading, not just that row.
        if (row.size() != columns.size()) {
            report_error_at(input.shown, line, "",
                            std::to_string(row.size()) + " values in a row under a header of " +
                                std::to_string(columns.size()) + " columns");
            return false;
        }
        // Made anew for each row, so that no value of the row before stays in a field this one
        // leaves alone.
        Contact contact;
        contact_from_row(columns, row, line, contact);
        if (!take(contact))
            return false;
    }
}

}  // namespace

bool read_csv_contacts(const ContactInput& input, const ContactTake& take)
{
    CsvReader reader;
    if (!open_input_lines(reader.input, input.path, input.shown, input.charset))
        return false;
    // csv_rows returns from many places without closing the input; it is closed here once,
    // whatever the result.
    bool whole = csv_rows(reader, input, take);
    close_input_lines(reader.input);
    return whole;
}
