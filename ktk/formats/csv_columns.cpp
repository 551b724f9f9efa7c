// ---- The columns of CSV files, ours and other programs' ------------------------------
#include "ktk/formats/csv_columns.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>

#include "ktk/text/accent_folding.h"
#include "ktk/text/messages.h"

namespace {

// Address numbers for the addresses that Outlook and Thunderbird write in
// columns of their own; Google's numbered addresses come after them.
enum Address { home_address = 0, work_address = 1, other_address = 2, first_google_address = 10 };

struct KnownColumn {
    const char* name;  // folded: lower case, no accents
    ColumnKind kind;
    int field;
    int rank;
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

// Lower case, accents folded, blanks around dropped.
std::string folded_name(const std::string& name)
{
    std::size_t start = name.find_first_not_of(' ');
    std::size_t end = name.find_last_not_of(' ');
    std::string trimmed = start == std::string::npos ? std::string() : name.substr(start, end - start + 1);
    std::string folded;
    if (!folded_from_utf8(trimmed, folded))
        folded = trimmed;
    for (char& c : folded)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return folded;
}

// Google's numbered columns: "phone 2 - value" gives 2 and "value".
bool google_slot(const std::string& folded, const char* kind, int& number, std::string& part)
{
    std::string prefix = std::string(kind) + " ";
    if (folded.compare(0, prefix.size(), prefix) != 0)
        return false;
    char* end = nullptr;
    long value = std::strtol(folded.c_str() + prefix.size(), &end, 10);
    if (end == folded.c_str() + prefix.size() || value < 1 || value > 99 || std::string(end).compare(0, 3, " - ") != 0)
        return false;
    number = static_cast<int>(value);
    part = std::string(end + 3);
    return true;
}

CsvColumn column_of(const std::string& name)
{
    CsvColumn column;
    column.name = name;
    std::string folded = folded_name(name);
    if (folded.empty()) {
        column.kind = ColumnKind::housekeeping;  // a trailing separator's column
        return column;
    }
    for (int field = 0; field < field_count; ++field) {
        if (folded == folded_name(std::string(field_name(field)))) {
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
            return column;
        }
    }
    int number = 0;
    std::string part;
    if (google_slot(folded, "phone", number, part)) {
        column.slot = number;
        column.kind = part == "value"                     ? ColumnKind::phone_slot
                      : part == "label" || part == "type" ? ColumnKind::slot_label
                                                          : ColumnKind::unmapped;
        return column;
    }
    if (google_slot(folded, "address", number, part)) {
        column.slot = number;
        column.slot_is_address = true;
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
    if (google_slot(folded, "e-mail", number, part) && (part == "label" || part == "type"))
        column.kind = ColumnKind::housekeeping;
    return column;
}

std::string trimmed(const std::string& value)
{
    std::size_t start = value.find_first_not_of(' ');
    if (start == std::string::npos)
        return {};
    return value.substr(start, value.find_last_not_of(' ') - start + 1);
}

// What a Google label says of its telephone: the field and rank, or -1 for
// a fax or pager, which no field takes.
void phone_of_label(const std::string& label, int& field, int& rank)
{
    std::string folded = folded_name(label);
    field = field_home_telephone;
    rank = 3;
    if (folded.find("fax") != std::string::npos || folded.find("pager") != std::string::npos)
        field = -1;
    else if (folded.find("work") != std::string::npos)
        field = field_work_telephone, rank = 1;
    else if (folded.find("home") != std::string::npos)
        rank = 1;
    else if (folded.find("mobile") != std::string::npos || folded.find("cell") != std::string::npos)
        rank = 2;
}

int address_rank_of_label(const std::string& label)
{
    std::string folded = folded_name(label);
    if (folded.find("home") != std::string::npos)
        return 1;
    if (folded.find("work") != std::string::npos)
        return 2;
    return 3;
}

struct Candidate {
    std::size_t column;
    std::string value;
    int field;
    int rank;
    int address;
    int address_rank;  // of its address, among the addresses of the row
};

}  // namespace

bool columns_from_header(const std::vector<std::string>& header, std::uint64_t line, const std::string& shown,
                         std::vector<CsvColumn>& columns)
{
    columns.clear();
    for (const std::string& name : header) {
        CsvColumn column = column_of(name);
        if (column.kind != ColumnKind::unmapped && column.kind != ColumnKind::housekeeping) {
            for (const CsvColumn& taken : columns) {
                if (folded_name(taken.name) == folded_name(name)) {
                    report_error_at(shown, line, "", "the column " + quoted_input(name) + " comes twice");
                    return false;
                }
            }
        }
        columns.push_back(column);
    }
    // A file without a header row (or not a contact list at all) would
    // otherwise give contacts with nothing in them.
    bool any_stored = false;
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

void contact_from_row(const std::vector<CsvColumn>& columns, const std::vector<std::string>& row, std::uint64_t line,
                      Contact& contact)
{
    contact = Contact{};
    contact.line = line;
    contact.lines.fill(line);
    auto value_of = [&](std::size_t i) { return i < row.size() ? one_line(row[i]) : std::string(); };
    auto label_of = [&](int slot, bool address) {
        for (std::size_t i = 0; i < columns.size(); ++i)
            if (columns[i].kind == ColumnKind::slot_label && columns[i].slot == slot &&
                columns[i].slot_is_address == address)
                return value_of(i);
        return std::string();
    };
    // What no field holds, in the order of the columns.
    std::vector<std::pair<std::size_t, Leftover>> left;
    auto leave = [&](std::size_t i, const std::string& value, const std::string& reason) {
        left.emplace_back(i, Leftover{columns[i].name, reason, value,
                                      folded_name(columns[i].name).find("mail") != std::string::npos});
    };

    std::vector<Candidate> candidates;
    std::string full_name;
    std::vector<std::string> name_parts;
    for (std::size_t i = 0; i < columns.size(); ++i) {
        const CsvColumn& column = columns[i];
        std::string value = value_of(i);
        if (trimmed(value).empty() || column.kind == ColumnKind::slot_label || column.kind == ColumnKind::housekeeping)
            continue;
        switch (column.kind) {
        case ColumnKind::field: {
            int address_rank =
                column.slot_is_address ? address_rank_of_label(label_of(column.slot, true)) : column.address + 1;
            candidates.push_back({i, value, column.field, column.rank, column.address, address_rank});
            break;
        }
        case ColumnKind::phone_slot: {
            int field = 0;
            int rank = 0;
            phone_of_label(label_of(column.slot, false), field, rank);
            if (field < 0) {
                leave(i, value, "");
                break;
            }
            // Google puts several numbers of one label in one value: "a ::: b".
            std::size_t more = value.find(" ::: ");
            if (more != std::string::npos) {
                leave(i, value.substr(more + 5), std::string(field_name(field)) + " held the first");
                value.resize(more);
            }
            candidates.push_back({i, value, field, rank, -1, 0});
            break;
        }
        case ColumnKind::name_part:
            name_parts.push_back(value);
            break;
        case ColumnKind::full_name:
            if (full_name.empty())
                full_name = value;
            break;
        default:
            leave(i, value, "");
        }
    }

    // The address kept is the best one that has anything in it: its parts
    // are never mixed with another address's.
    int kept_address = -1;
    int kept_rank = 0;
    for (const Candidate& candidate : candidates) {
        if (candidate.address < 0)
            continue;
        if (kept_address < 0 || candidate.address_rank < kept_rank) {
            kept_address = candidate.address;
            kept_rank = candidate.address_rank;
        }
    }
    std::array<int, field_count> winner;
    winner.fill(-1);
    for (std::size_t c = 0; c < candidates.size(); ++c) {
        const Candidate& candidate = candidates[c];
        if (candidate.address >= 0 && candidate.address != kept_address)
            continue;
        int& best = winner[candidate.field];
        if (best < 0 || candidate.rank < candidates[best].rank)
            best = static_cast<int>(c);
    }
    for (int field = 0; field < field_count; ++field)
        if (winner[field] >= 0)
            contact.values[field] = candidates[winner[field]].value;
    for (std::size_t c = 0; c < candidates.size(); ++c) {
        const Candidate& candidate = candidates[c];
        int best = winner[candidate.field];
        if (best == static_cast<int>(c))
            continue;
        std::string reason =
            best >= 0 ? std::string(field_name(candidate.field)) + " held " + columns[candidates[best].column].name
                      : "another address was kept";
        leave(candidate.column, candidate.value, reason);
    }
    std::stable_sort(left.begin(), left.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    for (auto& [column, leftover] : left)
        contact.rest.push_back(std::move(leftover));
    for (const std::string& part : name_parts)
        contact.values[field_first_name] += (contact.values[field_first_name].empty() ? "" : " ") + part;
    if (contact.values[field_first_name].empty() && contact.values[field_surname].empty() && !full_name.empty()) {
        std::size_t blank = full_name.rfind(' ');
        if (blank == std::string::npos) {
            contact.values[field_surname] = full_name;
        } else {
            contact.values[field_first_name] = trimmed(full_name.substr(0, blank));
            contact.values[field_surname] = full_name.substr(blank + 1);
        }
    }
}
