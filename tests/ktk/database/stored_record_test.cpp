// The one hash of ktk and the hashes of records that sync states keep: a
// state written by an earlier ktk must find its records unchanged, or every
// record would be uploaded again as changed here.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "ktk/database/stored_record.h"
#include "tests/support/case_name.h"

namespace {

TEST(Fnv1a, GivesThePublishedValues)
{
    // The test vectors of FNV's authors for FNV-1a, 64 bits.
    const std::pair<const char*, std::uint64_t> cases[] = {
        {"", 0xcbf29ce484222325ull},
        {"a", 0xaf63dc4c8601ec8cull},
        {"foobar", 0x85944171f73967e8ull},
    };
    for (const auto& [bytes, hash] : cases)
        EXPECT_EQ(add_to_fnv1a(fnv1a_start, bytes), hash) << bytes;
    EXPECT_EQ(add_to_fnv1a(add_to_fnv1a(fnv1a_start, "foo"), "bar"), 0x85944171f73967e8ull);
}

struct KeptHash {
    const char* name;
    StoredRecord values;  // code page 852
    std::uint64_t hash;   // as sync states of earlier versions hold it
};

class RecordHash : public testing::TestWithParam<KeptHash> { };

TEST_P(RecordHash, IsTheOneSyncStatesHold)
{
    EXPECT_EQ(hash_of_values(GetParam().values), GetParam().hash);
}

INSTANTIATE_TEST_SUITE_P(Records, RecordHash,
                         testing::Values(KeptHash{"empty", StoredRecord{}, 0x6b54ea71af95ef15ull},
                                         KeptHash{"blanks", StoredRecord{"   "}, 0x4e998879709fbae2ull},
                                         KeptHash{"full",
                                                  StoredRecord{"J\xa0N", "NOV\xa0K", "HLAVN\xa0 1", "BRATISLAVA",
                                                               "SLOVENSKO", "81101", "0905 123 456",
                                                               "\xa3\x9fTOVN\xa1K", "02 333 444", "800101/0006",
                                                               "POZN\xa0MKA"},
                                                  0xc87d766d2a30bd9cull}),
                         CaseName());

// Each value is taken with its length: the same bytes spread over other
// fields are another record.
TEST(RecordHash, SameBytesInOtherFieldsDiffer)
{
    const std::pair<StoredRecord, StoredRecord> cases[] = {
        {StoredRecord{"   "}, StoredRecord{"", "   "}},
        {StoredRecord{"AB"}, StoredRecord{"A", "B"}},
        {StoredRecord{"", "", "", "", "", "", "", "", "", "", "X"}, StoredRecord{"X"}},
    };
    for (const auto& [one, other] : cases)
        EXPECT_NE(hash_of_values(one), hash_of_values(other)) << one[0] << "|" << other[0];
}

}  // namespace
