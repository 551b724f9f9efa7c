// ---- The contact of one CSV row -----------------------------------------------------------------
#include "ktk/formats/csv_rows.h"

#include <algorithm>
#include <array>

#include "ktk/formats/contact_ranks.h"

namespace {

std::string trimmed(const std::string& value)
{
    std::size_t start = value.find_first_not_of(' ');
    if (start == std::string::npos)
        return {};
    return value.substr(start, value.find_last_not_of(' ') - start + 1);
}

struct Candidate {
    std::size_t column;
    std::string value;
    int field;
    int rank;
    int address;
    int address_rank;  // of its address, among the addresses of the row
};

// A row being read: the values that vie for each field, the names given in
// parts or whole, and what no field holds, by column.
struct RowReading {
    const std::vector<CsvColumn>& columns;
    const std::vector<std::string>& row;
    std::vector<Candidate> candidates;
    std::string full_name;
    std::vector<std::string> name_parts;
    std::vector<std::pair<std::size_t, Leftover>> left;  // in the order of the columns, once sorted
};

// The value of column `i` (fewer values than columns leave the rest empty).
std::string value_of(const RowReading& reading, std::size_t i)
{
    return i < reading.row.size() ? one_line(reading.row[i]) : std::string();
}

// The value of the label column of Google's slot, of an address or a telephone.
std::string label_of(const RowReading& reading, int slot, bool address)
{
    for (std::size_t i = 0; i < reading.columns.size(); ++i)
        if (reading.columns[i].kind == ColumnKind::slot_label && reading.columns[i].slot == slot &&
            reading.columns[i].slot_is_address == address)
            return value_of(reading, i);
    return {};
}

void leave(RowReading& reading, std::size_t i, const std::string& value, const std::string& reason)
{
    const std::string& name = reading.columns[i].name;
    reading.left.emplace_back(
        i, Leftover{name, reason, value, folded_column_name(name).find("mail") != std::string::npos});
}

// A telephone of Google's slots: its label says which field it vies for.
void take_phone_slot(RowReading& reading, std::size_t i, std::string value)
{
    const TelephoneKind& kind =
        telephone_kind_of_label(folded_column_name(label_of(reading, reading.columns[i].slot, false)));
    if (kind.field == no_field) {
        leave(reading, i, value, "");
        return;
    }
    // Google puts several numbers of one label in one value: "a ::: b".
    std::size_t more = value.find(" ::: ");
    if (more != std::string::npos) {
        leave(reading, i, value.substr(more + 5), std::string(field_name(kind.field)) + " held the first");
        value.resize(more);
    }
    reading.candidates.push_back({i, value, kind.field, kind.rank, -1, 0});
}

// Every column with a value: a candidate for its field, a part of the name,
// or what no field holds.
void take_columns(RowReading& reading)
{
    for (std::size_t i = 0; i < reading.columns.size(); ++i) {
        const CsvColumn& column = reading.columns[i];
        std::string value = value_of(reading, i);
        if (trimmed(value).empty() || column.kind == ColumnKind::slot_label || column.kind == ColumnKind::housekeeping)
            continue;
        switch (column.kind) {
        case ColumnKind::field: {
            int address_rank = column.slot_is_address
                                   ? address_rank_of_label(folded_column_name(label_of(reading, column.slot, true)))
                                   : column.address_rank;
            reading.candidates.push_back({i, value, column.field, column.rank, column.address, address_rank});
            break;
        }
        case ColumnKind::phone_slot:
            take_phone_slot(reading, i, value);
            break;
        case ColumnKind::name_part:
            reading.name_parts.push_back(value);
            break;
        case ColumnKind::full_name:
            if (reading.full_name.empty())
                reading.full_name = value;
            break;
        default:
            leave(reading, i, value, "");
        }
    }
}

// The address kept is the best one that has anything in it: its parts are
// never mixed with another address's. -1 when there is none.
int kept_address(const std::vector<Candidate>& candidates)
{
    int kept = -1;
    int kept_rank = 0;
    for (const Candidate& candidate : candidates) {
        if (candidate.address < 0)
            continue;
        if (kept < 0 || candidate.address_rank < kept_rank) {
            kept = candidate.address;
            kept_rank = candidate.address_rank;
        }
    }
    return kept;
}

// Each field takes its candidate of the lowest rank; the others are left,
// with the reason.
void choose_values(RowReading& reading, Contact& contact)
{
    const std::vector<Candidate>& candidates = reading.candidates;
    int address = kept_address(candidates);
    std::array<int, field_count> winner;
    winner.fill(-1);
    for (std::size_t c = 0; c < candidates.size(); ++c) {
        const Candidate& candidate = candidates[c];
        if (candidate.address >= 0 && candidate.address != address)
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
        std::string reason = best >= 0 ? std::string(field_name(candidate.field)) + " held " +
                                             reading.columns[candidates[best].column].name
                                       : "another address was kept";
        leave(reading, candidate.column, candidate.value, reason);
    }
}

// A middle name joins the first name; a name given whole is split at its
// last blank when neither the first name nor the surname is there.
void take_names(const RowReading& reading, Contact& contact)
{
    std::string& first = contact.values[field_first_name];
    std::string& surname = contact.values[field_surname];
    for (const std::string& part : reading.name_parts)
        first += (first.empty() ? "" : " ") + part;
    if (!first.empty() || !surname.empty() || reading.full_name.empty())
        return;
    std::size_t blank = reading.full_name.rfind(' ');
    if (blank == std::string::npos) {
        surname = reading.full_name;
    } else {
        first = trimmed(reading.full_name.substr(0, blank));
        surname = reading.full_name.substr(blank + 1);
    }
}

}  // namespace

void contact_from_row(const std::vector<CsvColumn>& columns, const std::vector<std::string>& row, std::uint64_t line,
                      Contact& contact)
{
    contact = Contact{};
    contact.line = line;
    contact.lines.fill(line);
    RowReading reading{columns, row, {}, {}, {}, {}};
    reading.candidates.reserve(columns.size());
    take_columns(reading);
    choose_values(reading, contact);
    std::stable_sort(reading.left.begin(), reading.left.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    for (auto& [column, leftover] : reading.left)
        contact.rest.push_back(std::move(leftover));
    take_names(reading, contact);
}
