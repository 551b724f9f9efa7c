// A group's records merged into one: each field's rule, the disagreements
// and the choices that settle them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ktk/merge/record_merging.h"
#include "tests/ktk/stored_records.h"
#include "tests/support/case_name.h"

namespace {

// One row of the rules table: records go in, and what the merge must make of one field comes out.
// The row's name becomes part of the test's name through CaseName.
struct MergeCase {
    const char* name;
    int field;  // the field whose merge is checked (the names: Meno and Priezvisko both)
    std::vector<StoredRecord> records;
    // The expected values are written in UTF-8 and turned into code page 852 before comparing.
    // `surname` is looked at only where `field` is field_first_name; other rows leave it empty.
    std::string first, surname;  // the merged value of `field` (or of the names), UTF-8
    FieldMerge how;
};

class FieldRules : public testing::TestWithParam<MergeCase> { };

// Merges the row's records with no choice made, then checks the value, the way it was reached and
// the verdict on the whole merge.
TEST_P(FieldRules, EachFieldMergesByItsRule)
{
    const MergeCase& merge = GetParam();
    MergedRecord merged = merge_records(merge.records, no_choices);
    EXPECT_EQ(merged.values[merge.field], cp852(merge.first));
    EXPECT_EQ(merged.how[merge.field], merge.how);
    if (merge.field == field_first_name) {
        EXPECT_EQ(merged.values[field_surname], cp852(merge.surname));
        // An empty expected surname means that the whole name ended up in the first field. "NOVAK
        // JAN" with no surname against "JáN" and "NOVáK" gives "NOVáK JáN" as first name, marked
        // alike, while the surname is marked empty.
        EXPECT_EQ(merged.how[field_surname], merge.surname.empty() ? FieldMerge::empty : merge.how);
    }
    // The verdict covers the whole merged record, but the row speaks of one field. A row's records
    // may therefore disagree in the checked field and nowhere else, or this line fails for a
    // reason the row does not show.
    EXPECT_EQ(merge_disagrees(merged), merge.how == FieldMerge::disagrees);
}

StoredRecord name(const std::string& first, const std::string& surname)
{
    return stored({{field_first_name, first}, {field_surname, surname}});
}

// The same first name and surname go into each record, so the names agree and only the town can
// make the merge disagree.
StoredRecord town(const std::string& value)
{
    return stored({{field_first_name, "JAN"}, {field_surname, "NOVAK"}, {field_town, value}});
}

// A record with one value and no names, for the fields whose rule is checked without the names
// playing a part.
StoredRecord with(int field, const std::string& value)
{
    return stored({{field, value}});
}

// Joined to the 26 characters of "ALERGIA NA ORECHY A MLIEKO" by "; ", this makes 128 characters.
// That is too many for the notes, and the merge then reports a disagreement with an empty value
// instead of cutting the text.
const std::string long_note(100, 'X');

// Where spellings count as alike, the value kept is one of those given, not a tidied one: " HLAVNá
// 5" keeps its leading blank, and "0905 123 456" stays as typed although +421905123456 is the same
// number. Notes are the exception, as they are put together: "MA PSA", "ALERGIA" and "ma psa" give
// "MA PSA; ALERGIA", the third being the first in other letters.
INSTANTIATE_TEST_SUITE_P(
    RecordMerging, FieldRules,
    testing::Values(
        MergeCase{"a_value_one_record_has",
                  field_town,
                  {town(""), town("KOSICE"), town("  ")},
                  "KOSICE",
                  "",
                  FieldMerge::only_one},
        MergeCase{"no_value_at_all", field_street, {town("A"), town("A")}, "", "", FieldMerge::empty},
        MergeCase{"the_same_value", field_town, {town("KOSICE"), town("KOSICE")}, "KOSICE", "", FieldMerge::same},
        MergeCase{"the_accented_spelling_kept",
                  field_town,
                  {town("KOSICE"), town("KOšICE")},
                  "KOšICE",
                  "",
                  FieldMerge::alike},
        MergeCase{"the_first_accented_spelling_kept",
                  field_town,
                  {town("KOšICE"), town("KOSICE"), town("KOŠICE")},
                  "KOšICE",
                  "",
                  FieldMerge::alike},
        MergeCase{"blanks_run_together",
                  field_street,
                  {with(field_street, "HLAVNA  5"), with(field_street, " HLAVNá 5")},
                  " HLAVNá 5",
                  "",
                  FieldMerge::alike},
        MergeCase{"names_in_swapped_fields",
                  field_first_name,
                  {name("JAN", "NOVAK"), name("NOVáK", "JáN")},
                  "JáN",
                  "NOVáK",
                  FieldMerge::alike},
        MergeCase{"a_name_in_one_field",
                  field_first_name,
                  {name("NOVAK JAN", ""), name("JáN", "NOVáK")},
                  "NOVáK JáN",
                  "",
                  FieldMerge::alike},
        MergeCase{"a_name_one_record_has",
                  field_first_name,
                  {name("", ""), name("JáN", "NOVáK")},
                  "JáN",
                  "NOVáK",
                  FieldMerge::only_one},
        MergeCase{"a_telephone_keeps_the_first_form",
                  field_home_telephone,
                  {with(field_home_telephone, "0905 123 456"), with(field_home_telephone, "+421905123456"),
                   with(field_home_telephone, "00421 905/123456")},
                  "0905 123 456",
                  "",
                  FieldMerge::alike},
        MergeCase{"telephones_that_differ",
                  field_work_telephone,
                  {with(field_work_telephone, "055 1"), with(field_work_telephone, "055 2")},
                  "",
                  "",
                  FieldMerge::disagrees},
        MergeCase{"a_postal_code_without_blanks",
                  field_postal_code,
                  {with(field_postal_code, "040 01"), with(field_postal_code, "04001")},
                  "040 01",
                  "",
                  FieldMerge::alike},
        MergeCase{"a_birth_number_with_its_slash",
                  field_birth_number,
                  {with(field_birth_number, "8001010006"), with(field_birth_number, "800101/0006")},
                  "8001010006",
                  "",
                  FieldMerge::alike},
        MergeCase{"birth_numbers_that_differ",
                  field_birth_number,
                  {with(field_birth_number, "800101/0006"), with(field_birth_number, "800101/0017")},
                  "",
                  "",
                  FieldMerge::disagrees},
        MergeCase{"towns_that_differ", field_town, {town("KOSICE"), town("PRESOV")}, "", "", FieldMerge::disagrees},
        MergeCase{"surnames_that_differ_are_fields_of_their_own",
                  field_surname,
                  {name("EVA", "MALA"), name("EVA", "KOVACOVA")},
                  "",
                  "",
                  FieldMerge::disagrees},
        MergeCase{"notes_joined",
                  field_notes,
                  {with(field_notes, "MA PSA"), with(field_notes, "ALERGIA"), with(field_notes, "ma psa")},
                  "MA PSA; ALERGIA",
                  "",
                  FieldMerge::joined},
        MergeCase{"a_note_another_holds_left_out",
                  field_notes,
                  {with(field_notes, "PSA"), with(field_notes, "MA PSA BOBIKA")},
                  "MA PSA BOBIKA",
                  "",
                  FieldMerge::joined},
        MergeCase{"notes_too_long_together",
                  field_notes,
                  {with(field_notes, long_note), with(field_notes, "ALERGIA NA ORECHY A MLIEKO")},
                  "",
                  "",
                  FieldMerge::disagrees}),
    CaseName());

TEST(RecordMerging, AChoiceSettlesADisagreement)
{
    std::vector<StoredRecord> records = {town("KOSICE"), town("PRESOV"), town("")};
    FieldChoices choices = no_choices;
    // A choice is the index of a record in the list, counted from 0, so 1 takes the town of the
    // second record, PRESOV.
    choices[field_town] = 1;
    MergedRecord merged = merge_records(records, choices);
    EXPECT_FALSE(merge_disagrees(merged));
    EXPECT_EQ(merged.values[field_town], "PRESOV");
    EXPECT_EQ(merged.how[field_town], FieldMerge::taken);
    // An empty value may be chosen too.
    choices[field_town] = 2;
    // Record 2 has no town. Its index still counts as a choice, so the result is empty because it
    // was chosen, not because KOSICE and PRESOV disagree.
    EXPECT_EQ(merge_records(records, choices).values[field_town], "");
}

// Without a choice these two records merge as one name in swapped fields. A choice for either name
// field ends that pairing, and each field is then judged alone.
TEST(RecordMerging, AChosenNameFieldLeavesTheOtherToItsOwnRule)
{
    std::vector<StoredRecord> records = {name("JAN", "NOVAK"), name("NOVáK", "JáN")};
    FieldChoices choices = no_choices;
    choices[field_first_name] = 1;
    MergedRecord merged = merge_records(records, choices);
    EXPECT_EQ(merged.values[field_first_name], cp852("NOVáK"));
    // Taken alone, the surnames are "NOVAK" and "JáN", two different values, so the surname still
    // waits for a choice of its own.
    EXPECT_EQ(merged.how[field_surname], FieldMerge::disagrees);
}

}  // namespace
