// The keys an import tells duplicates by: the same for records that differ
// only in the case of their letters, different for any other difference.
#include <gtest/gtest.h>

#include "book_files/database_format.h"
#include "ktk/database/record_keys.h"
#include "tests/ktk/stored_records.h"
#include "tests/support/case_name.h"

namespace {

// Compares the keys that key_of gives for two records and asks only whether they are equal, so no
// key's own value is fixed here. Each case says which answer is right.
struct KeyPair {
    const char* name;
    StoredRecord one;
    StoredRecord other;
    bool same;
};

class RecordKey : public testing::TestWithParam<KeyPair> { };

TEST_P(RecordKey, TellsRecordsApartButForCase)
{
    const KeyPair& pair = GetParam();
    EXPECT_EQ(key_of(pair.one) == key_of(pair.other), pair.same);
}

// Both records of ALetterMovedAcrossAFieldsEnd read ANNA when their values are joined, so a key
// made of the bare text without the fields' ends would fail there. NOVÁK and NOVÁČ differ in a
// letter, not in case, and must not meet.
INSTANTIATE_TEST_SUITE_P(
    Records, RecordKey,
    testing::Values(KeyPair{"AccentedLettersInOtherCase", stored({{field_first_name, "JáN"}, {field_town, "žilina"}}),
                            stored({{field_first_name, "JÁN"}, {field_town, "ŽILINA"}}), true},
                    KeyPair{"AnotherLetter", stored({{field_surname, "NOVÁK"}}), stored({{field_surname, "NOVÁČ"}}),
                            false},
                    KeyPair{"AValueMovedToTheNextField", stored({{field_first_name, "JÁN"}}),
                            stored({{field_surname, "JÁN"}}), false},
                    KeyPair{"ALetterMovedAcrossAFieldsEnd", stored({{field_first_name, "ANNA"}, {field_surname, ""}}),
                            stored({{field_first_name, "ANN"}, {field_surname, "A"}}), false},
                    KeyPair{"EmptyRecords", StoredRecord{}, StoredRecord{}, true}),
    CaseName());

}  // namespace
