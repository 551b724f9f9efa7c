// ---- The columns of CSV files, ours and other programs' ------------------------------
#include "ktk/formats/csv_columns.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>

#include "ktk/formats/contact_ranks.h"
#include "ktk/text/accent_folding.h"
#include "ktk/text/messages.h"

namespace {

// Address numbers for the addresses that Outlook and Thunderbird write in
// columns of their own; Google's numbered addresses come after them.
enum Address { home_address = 0, work_address = 1, other_address = 2, first_google_address = 10 };

// One row of the table that column_of searches from the top. Names are compared with == against a
// header that is already folded, so a name entered here with a capital, an accent or an outer
// blank would not match.
struct KnownColumn {
    const char* name;  // folded: lower case, no accents
    ColumnKind kind;
    int field;
    // The lower rank wins the field when a row has several values for it; on a tie, choose_values
    // keeps the column further left.
    int rank;
    // One of the Address numbers, or -1 for a column that is no part of an address. Columns that
    // share a number are kept or dropped together, so one contact does not mix the street of one
    // address with the town of another.
    int address;
};

constexpr ColumnKind F = ColumnKind::field;

// Ranks: ktk's own names 0; for one field a home column before a mobile
// one before any other; a job title before a company.
constexpr KnownColumn known_columns[] = {
    {"first name", F, field_first_name, 1, -1},
    {"given name", F, field_first_name, 1, -1},
    {"middle name", ColumnKind::name_part, field_first_name, 1, -1},
    {"additional name", ColumnKind::name_part, field_first_name, 1, -1},
    {"last name", F, field_surname, 1, -1},
    {"family name", F, field_surname, 1, -1},
    {"surname", F, field_surname, 1, -1},
    {"display name", ColumnKind::full_name, -1, 0, -1},
    {"name", ColumnKind::full_name, -1, 0, -1},
    {"full name", ColumnKind::full_name, -1, 0, -1},
    {"file as", ColumnKind::housekeeping, -1, 0, -1},
    // Addresses: Outlook's "Home Street", Thunderbird's "Home Address".
    {"home street", F, field_street, 1, home_address},
    {"home address", F, field_street, 2, home_address},
    {"home city", F, field_town, 1, home_address},
    {"home postal code", F, field_postal_code, 1, home_address},
    {"home zipcode", F, field_postal_code, 1, home_address},
    {"home zip", F, field_postal_code, 1, home_address},
    {"home country", F, field_country, 1, home_address},
    {"home country/region", F, field_country, 1, home_address},
    {"business street", F, field_street, 1, work_address},
    {"business city", F, field_town, 1, work_address},
    {"business postal code", F, field_postal_code, 1, work_address},
    {"business country", F, field_country, 1, work_address},
    {"business country/region", F, field_country, 1, work_address},
    {"work address", F, field_street, 2, work_address},
    {"work city", F, field_town, 1, work_address},
    {"work zipcode", F, field_postal_code, 1, work_address},
    {"work country", F, field_country, 1, work_address},
    {"other street", F, field_street, 1, other_address},
    {"other city", F, field_town, 1, other_address},
    {"other postal code", F, field_postal_code, 1, other_address},
    {"other country/region", F, field_country, 1, other_address},
    // Telephones.
    {"home phone", F, field_home_telephone, 1, -1},
    {"mobile phone", F, field_home_telephone, 2, -1},
    {"mobile number", F, field_home_telephone, 2, -1},
    {"mobile", F, field_home_telephone, 2, -1},
    {"primary phone", F, field_home_telephone, 3, -1},
    {"phone", F, field_home_telephone, 3, -1},
    {"home phone 2", F, field_home_telephone, 4, -1},
    {"other phone", F, field_home_telephone, 4, -1},
    {"business phone", F, field_work_telephone, 1, -1},
    {"work phone", F, field_work_telephone, 1, -1},
    {"company main phone", F, field_work_telephone, 2, -1},
    {"business phone 2", F, field_work_telephone, 3, -1},
    // Work, notes.
    {"job title", F, field_employment, 1, -1},
    {"organization title", F, field_employment, 1, -1},
    {"organization 1 - title", F, field_employment, 1, -1},
    {"company", F, field_employment, 3, -1},
    {"organization", F, field_employment, 3, -1},
    {"organization name", F, field_employment, 3, -1},
    {"organization 1 - name", F, field_employment, 3, -1},
    {"notes", F, field_notes, 1, -1},
    {"note", F, field_notes, 1, -1},
};

// Google's numbered columns: "phone 2 - value" gives 2 and "value".
bool google_slot(const std::string& folded, const char* kind, int& number, std::string& part)
{
    // The blank belongs to the prefix: "phone 2 - value" passes, while a bare "phone" or "phones"
    // does not.
    std::string prefix = std::string(kind) + " ";
    if (folded.compare(0, prefix.size(), prefix) != 0)
        return false;
    char* end = nullptr;
    // strtol leaves `end` at the first character after the number. For "phone 2 - value" that is "
    // - value", and skipping its three characters " - " gives the part "value".
    long value = std::strtol(folded.c_str() + prefix.size(), &end, 10);
    // `end` still at the start means there were no digits. The limits 1 to 99 also turn away a
    // number too big for long, which strtol returns as its largest or smallest value, and make the
    // cast to int below lossless.
    if (end == folded.c_str() + prefix.size() || value < 1 || value > 99 || std::string(end).compare(0, 3, " - ") != 0)
        return false;
    number = static_cast<int>(value);
    part = std::string(end + 3);
    return true;
}

// The rank of an address of Outlook's or Thunderbird's columns of their own.
int rank_of_address(int address)
{
    // An address of -1 also ends up in the last case; that does no harm, as kept_address passes
    // over candidates without an address.
    return address == home_address   ? home_address_rank
           : address == work_address ? work_address_rank
                                     : other_address_rank;
}

// Classifies one header name by the first match: ktk's own field names, then the table, then
// Google's numbered columns. A name that none of them knows keeps the defaults of CsvColumn, so it
// comes back as unmapped.
CsvColumn column_of(const std::string& name)
{
    CsvColumn column;
    column.name = name;
    std::string folded = folded_column_name(name);
    if (folded.empty()) {
        column.kind = ColumnKind::housekeeping;  // a trailing separator's column
        return column;
    }
    for (int field = 0; field < field_count; ++field) {
        // Both sides are folded, so case and accents do not matter. The column keeps rank 0, ahead
        // of the table's fields, which start at 1, and address -1, so its value competes whichever
        // address the row keeps.
        if (folded == folded_column_name(std::string(field_name(field)))) {
            column.kind = ColumnKind::field;
            column.field = field;
            return column;
        }
    }
    for (const KnownColumn& known : known_columns) {
        if (folded == known.name) {
            column.kind = known.kind;
            column.field = known.field;
            column.rank = known.rank;
            column.address = known.address;
            column.address_rank = rank_of_address(known.address);
            return column;
        }
    }
    int number = 0;
    std::string part;
    if (google_slot(folded, "phone", number, part)) {
        // label_of finds the label of a telephone by this number together with slot_is_address,
        // which stays false here; "Phone 1 - Label" and "Address 1 - Label" are thus told apart.
        column.slot = number;
        column.kind = part == "value"                     ? ColumnKind::phone_slot
                      : part == "label" || part == "type" ? ColumnKind::slot_label
                                                          : ColumnKind::unmapped;
        return column;
    }
    if (google_slot(folded, "address", number, part)) {
        column.slot = number;
        column.slot_is_address = true;
        // "Address 1 - City" gets address 11, clear of the numbers 0 to 2 used for home, work and
        // other. Its address_rank is left alone, because the label that decides it can differ from
        // row to row.
        column.address = first_google_address + number;
        struct Part {
            const char* name;
            int field;
        };
        static constexpr Part parts[] = {{"street", field_street},
                                         {"city", field_town},
                                         {"postal code", field_postal_code},
                                         {"country", field_country}};
        for (const Part& known : parts) {
            if (part == known.name) {
                column.kind = ColumnKind::field;
                column.field = known.field;
                return column;
            }
        }
        column.kind = part == "label" || part == "type" ? ColumnKind::slot_label
                      : part == "formatted"             ? ColumnKind::housekeeping
                                                        : ColumnKind::unmapped;
        return column;
    }
    // Only the label of an e-mail is dropped. "E-mail 1 - Value" stays unmapped, so the address
    // itself reaches the contact's leftovers.
    if (google_slot(folded, "e-mail", number, part) && (part == "label" || part == "type"))
        column.kind = ColumnKind::housekeeping;
    return column;
}

}  // namespace

// Builds `columns` afresh, one entry for each header name. After a false return it may hold some
// or all of the entries and is not meant for reading rows.
bool columns_from_header(const std::vector<std::string>& header, std::uint64_t line, const std::string& shown,
                         std::vector<CsvColumn>& columns)
{
    columns.clear();
    for (const std::string& name : header) {
        CsvColumn column = column_of(name);
        // Unmapped and housekeeping columns may repeat, such as the nameless ones that several
        // trailing separators make, since they compete for no field. For the others the folded
        // names count: "Mobile" beside "mobile" is refused, but "Mobile" beside "Mobile Phone"
        // passes and is settled by rank.
        if (column.kind != ColumnKind::unmapped && column.kind != ColumnKind::housekeeping) {
            for (const CsvColumn& taken : columns) {
                if (folded_column_name(taken.name) == folded_column_name(name)) {
                    report_error_at(shown, line, "", "the column " + quoted_input(name) + " comes twice");
                    return false;
                }
            }
        }
        // Kept even when no field takes it: contact_from_row pairs columns and values by position,
        // so leaving one out would shift all those after it.
        columns.push_back(column);
    }
    // A file without a header row (or not a contact list at all) would
    // otherwise give contacts with nothing in them.
    bool any_stored = false;
    // Labels do not count, as they only say something about the value of another column.
    for (const CsvColumn& column : columns)
        any_stored = any_stored || column.kind == ColumnKind::field || column.kind == ColumnKind::phone_slot ||
                     column.kind == ColumnKind::name_part || column.kind == ColumnKind::full_name;
    if (!any_stored) {
        report_error_at(shown, line, "",
                        "the header row names no column that a field takes (Meno, Priezvisko, ... "
                        "Poznamky, or the columns of another program's contacts)");
        return false;
    }
    return true;
}

std::string folded_column_name(const std::string& name)
{
    std::size_t start = name.find_first_not_of(' ');
    std::size_t end = name.find_last_not_of(' ');
    // A name that is empty or all blanks has to be caught here, because substr throws when its
    // start is npos.
    std::string trimmed = start == std::string::npos ? std::string() : name.substr(start, end - start + 1);
    std::string folded;
    // Text that cannot be folded is compared as it stands, only trimmed and lower-cased, so it can
    // still equal another name spelt the same way.
    if (!folded_from_utf8(trimmed, folded))
        folded = trimmed;
    // The cast to unsigned char matters for bytes above 127: where char is signed they are
    // negative, and tolower is undefined for negative values other than EOF.
    for (char& c : folded)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return folded;
}
