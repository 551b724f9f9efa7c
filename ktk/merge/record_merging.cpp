// ---- A group's records merged into one --------------------------------------------------
#include "ktk/merge/record_merging.h"

#include <algorithm>
#include <string_view>

#include "ktk/merge/record_forms.h"
#include "ktk/text/accent_folding.h"

namespace {

// Merges a group's records field by field and notes in how the way each value came about.
// merge_records first tries the two name fields as a pair in merge_names, unless a choice was made
// for either; merge_field then handles the fields left over, comparing their forms but keeping a
// value as it was written. A valid choice overrides both. Values that can't be brought together
// leave the field empty and marked as disagreeing, which merge_disagrees looks for.
constexpr char notes_between[] = "; ";

// The value with each word in the accented spelling that some record gives
// the same word, its blanks and commas as they were.
std::string accented_words(std::string_view value, const std::vector<std::string_view>& spellings)
{
    std::string out;
    std::size_t at = 0;
    for (std::string_view word : written_words(value)) {
        // The word is a view into value, so the difference of the pointers is its offset; it and
        // the next position must be worked out before word is pointed at another record's
        // spelling.
        auto start = static_cast<std::size_t>(word.data() - value.data());
        out.append(value.substr(at, start - at));
        at = start + word.size();
        if (!has_accents(word)) {
            std::string folded = folded_from_cp852(word);
            // The first accented spelling in the records' order wins: "NOVAK, JAN" with "NOVáK"
            // and "JáN" among the spellings becomes "NOVáK, JáN".
            for (std::string_view spelling : spellings)
                if (has_accents(spelling) && folded_from_cp852(spelling) == folded) {
                    word = spelling;
                    break;
                }
        }
        out.append(word);
    }
    return out.append(value.substr(at));
}

bool has_name(const StoredRecord& record)
{
    return !name_form(record).empty();
}

// Meno and Priezvisko as one name, when every record that has a name has
// the same one; false when they differ, and each field goes its own way.
bool merge_names(const std::vector<StoredRecord>& records, MergedRecord& merged)
{
    const StoredRecord* first = nullptr;
    std::string form;
    std::size_t named = 0;
    bool all_same = true;
    std::vector<std::string_view> spellings;
    for (const StoredRecord& record : records) {
        if (!has_name(record))
            continue;
        if (first == nullptr) {
            first = &record;
            form = name_form(record);
        } else if (name_form(record) != form) {
            // Nothing has been written to merged yet, so merge_field can still fill both fields
            // afresh.
            return false;
        }
        all_same = all_same && record[field_first_name] == (*first)[field_first_name] &&
                   record[field_surname] == (*first)[field_surname];
        ++named;
        for (int field : {field_first_name, field_surname})
            for (std::string_view word : written_words(record[field]))
                spellings.push_back(word);
    }
    // The counts are tested before all_same, which is also true when there is one name or none.
    FieldMerge how = named == 0   ? FieldMerge::empty
                     : named == 1 ? FieldMerge::only_one
                     : all_same   ? FieldMerge::same
                                  : FieldMerge::alike;
    for (int field : {field_first_name, field_surname}) {
        merged.values[field] = first != nullptr ? accented_words((*first)[field], spellings) : std::string();
        // A first record with "JAN NOVAK" all in one field leaves the other field empty, and that
        // one is marked empty whatever the names did.
        merged.how[field] = merged.values[field].empty() ? FieldMerge::empty : how;
    }
    return true;
}

bool keeps_accents(int field)
{
    return field != field_home_telephone && field != field_work_telephone && field != field_postal_code &&
           field != field_birth_number;
}

// Whether `form` is held in another, longer form of `forms`.
bool held_in_another(const std::string& form, const std::vector<std::string>& forms)
{
    return std::any_of(forms.begin(), forms.end(), [&](const std::string& other) {
        // The other form must be strictly longer, or two equal notes would each count as held in
        // the other and both be lost.
        return other.size() > form.size() && other.find(form) != std::string::npos;
    });
}

// Notes that differ, joined in the records' order; false when they do not
// fit into one field.
bool join_notes(const std::vector<const std::string*>& values, const std::vector<std::string>& forms,
                std::string& joined)
{
    joined.clear();
    std::vector<std::string> taken;
    for (std::size_t i = 0; i < values.size(); ++i) {
        // Forms decide what is left out, but the values are joined as written: "kolega", "KOLEGA z
        // prace" and "Kolega z prace" give "KOLEGA z prace", the first being held in the second
        // and the third repeating it.
        if (held_in_another(forms[i], forms) || std::find(taken.begin(), taken.end(), forms[i]) != taken.end())
            continue;
        taken.push_back(forms[i]);
        joined += (joined.empty() ? "" : notes_between) + *values[i];
    }
    return joined.size() <= longest_stored_value;
}

void merge_field(const std::vector<StoredRecord>& records, int field, MergedRecord& merged)
{
    std::vector<const std::string*> values;
    std::vector<std::string> forms;
    for (const StoredRecord& record : records) {
        std::string form = compared_form(field, record[field]);
        if (form.empty())
            continue;
        values.push_back(&record[field]);
        forms.push_back(std::move(form));
    }
    std::string& value = merged.values[field];
    FieldMerge& how = merged.how[field];
    if (values.empty()) {
        how = FieldMerge::empty;
        return;
    }
    bool one_form = std::all_of(forms.begin(), forms.end(), [&](const std::string& f) { return f == forms[0]; });
    if (!one_form) {
        // join_notes builds its text straight in value, so a text too long for the field has to be
        // cleared below.
        bool joined = field == field_notes && join_notes(values, forms, value);
        how = joined ? FieldMerge::joined : FieldMerge::disagrees;
        if (!joined)
            value.clear();
        return;
    }
    value = *values[0];
    if (values.size() == 1) {
        how = FieldMerge::only_one;
        return;
    }
    bool same = std::all_of(values.begin(), values.end(), [&](const std::string* v) { return *v == value; });
    how = same ? FieldMerge::same : FieldMerge::alike;
    // The first record's value gives way just when it has no accent itself; an accented one stays
    // even if a later record places its accents otherwise.
    if (keeps_accents(field) && !has_accents(value))
        for (const std::string* other : values)
            if (has_accents(*other)) {
                value = *other;
                break;
            }
}

}  // namespace

MergedRecord merge_records(const std::vector<StoredRecord>& records, const FieldChoices& choices)
{
    MergedRecord merged;
    // A choice for one name field takes one record's part of the name, so the pair can't be merged
    // as a whole; the other field is then merged by itself.
    bool names_chosen = choices[field_first_name] >= 0 || choices[field_surname] >= 0;
    bool names_done = !names_chosen && merge_names(records, merged);
    for (int field = 0; field < field_count; ++field) {
        int chosen = choices[static_cast<std::size_t>(field)];
        // A choice beyond the last record is passed over and the field merged as usual; a valid
        // one is taken even if that record's value is empty.
        if (chosen >= 0 && static_cast<std::size_t>(chosen) < records.size()) {
            merged.values[field] = records[static_cast<std::size_t>(chosen)][field];
            merged.how[field] = FieldMerge::taken;
        } else if (!names_done || (field != field_first_name && field != field_surname)) {
            merge_field(records, field, merged);
        }
    }
    return merged;
}

bool merge_disagrees(const MergedRecord& merged)
{
    return std::find(merged.how.begin(), merged.how.end(), FieldMerge::disagrees) != merged.how.end();
}
