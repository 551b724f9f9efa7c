// Which records stand for one person: pairs that must and must not group,
// and groups of three where a pair alone does not tell.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ktk/merge/record_grouping.h"
#include "tests/ktk/stored_records.h"
#include "tests/support/case_name.h"

namespace {

// Starts from the record that stored() builds out of the field and value pairs, then sets the two
// names. The names are written last, so a pair in more that gave either name field would be
// overwritten.
StoredRecord named(const std::string& first, const std::string& surname,
                   std::initializer_list<std::pair<int, std::string>> more = {})
{
    StoredRecord record = stored(more);
    record[field_first_name] = cp852(first);
    record[field_surname] = cp852(surname);
    return record;
}

// Runs records through the two steps of grouping: facts_of for each record, then group_records
// over the facts. The numbers in the result are positions in records, which holds only because
// facts is filled in the same order. A record that matches no other appears in no group, so an
// empty result means nobody was matched.
std::vector<std::vector<std::uint32_t>> groups_of(const std::vector<StoredRecord>& records)
{
    std::vector<RecordFacts> facts;
    for (const StoredRecord& record : records)
        facts.push_back(facts_of(record));
    return group_records(facts);
}

// Two records and whether they must be taken for one person; grouped states the answer for both
// orders in which the pair is tried.
struct PairCase {
    const char* name;
    StoredRecord first, second;
    bool grouped;
};

class Pairs : public testing::TestWithParam<PairCase> { };

TEST_P(Pairs, GroupOrNot)
{
    const PairCase& pair = GetParam();
    // Stays empty for a pair that must not group: the test expects no groups of one, just no
    // groups.
    std::vector<std::vector<std::uint32_t>> expected;
    if (pair.grouped)
        expected.push_back({0, 1});
    EXPECT_EQ(groups_of({pair.first, pair.second}), expected);
    // Whatever stands between them, and in either order.
    StoredRecord other = named("IVAN", "BIELY", {{field_town, "NITRA"}});
    // With the unrelated record at position 1, the pair now stands at 0 and 2. The exact
    // comparison also proves that the record between them is not drawn in.
    if (pair.grouped)
        expected = {{0, 2}};
    EXPECT_EQ(groups_of({pair.second, other, pair.first}), expected);
}

// The common first side of several cases, so that each of them differs from it only in what the
// second record holds.
const StoredRecord jan_kosice = named("JAN", "NOVAK", {{field_town, "KOSICE"}});

// The pairs that group show that names match as words, whatever their order, accents or field, and
// that a match needs support: an equal town, telephone or valid birth number, or a side that holds
// nothing but its name. A valid birth number joins even different surnames. It is valid when its
// ten digits divide by 11: 8001010006 and 8001010017 both do, so they keep two records apart,
// while 8001010007 leaves 1 and joins nobody. Telephones compare with +421 or 00421 turned into
// the national 0, so +421905123456 equals 0905-123-456, but +420 603 123 456 is not 0603 123 456.
INSTANTIATE_TEST_SUITE_P(
    RecordGrouping, Pairs,
    testing::Values(
        PairCase{"the_names_in_the_other_order", jan_kosice, named("NOVAK", "JAN", {{field_town, "KOSICE"}}), true},
        PairCase{"accents_and_their_case", jan_kosice, named("JÁN", "NOVáK", {{field_town, "KOšICE"}}), true},
        PairCase{"the_whole_name_in_one_field", jan_kosice, named("NOVAK, JAN", "", {{field_town, "KOSICE"}}), true},
        PairCase{"blanks_around_and_between", jan_kosice, named(" JAN ", "NOVAK", {{field_town, "KOSICE  "}}), true},
        PairCase{"a_telephone_written_otherwise", named("JAN", "NOVAK", {{field_home_telephone, "0905 123 456"}}),
                 named("JAN", "NOVAK", {{field_home_telephone, "00421 905/123456"}, {field_town, "PRESOV"}}), true},
        PairCase{"plus_421_and_the_national_0", named("JAN", "NOVAK", {{field_work_telephone, "+421905123456"}}),
                 named("JAN", "NOVAK", {{field_home_telephone, "0905-123-456"}}), true},
        PairCase{"the_same_birth_number_written_otherwise",
                 named("JAN", "NOVAK", {{field_birth_number, "800101/0006"}, {field_town, "KOSICE"}}),
                 named("JAN", "NOVAK", {{field_birth_number, "8001010006"}, {field_town, "PRESOV"}}), true},
        PairCase{"a_valid_birth_number_whatever_the_names", named("EVA", "MALA", {{field_birth_number, "806101/0001"}}),
                 named("EVA", "KOVACOVA", {{field_birth_number, "8061010001"}, {field_town, "NITRA"}}), true},
        PairCase{"one_side_with_nothing_but_the_name", named("JAN", "NOVAK"),
                 named("JÁN", "NOVÁK", {{field_town, "KOSICE"}, {field_home_telephone, "0905 123 456"}}), true},
        PairCase{"both_with_nothing_but_the_name", named("JAN", "NOVAK"), named("NOVAK", "JAN"), true},
        PairCase{"a_shared_surname_only", jan_kosice, named("PETER", "NOVAK", {{field_town, "KOSICE"}}), false},
        PairCase{"a_name_of_one_word", named("", "NOVAK", {{field_town, "KOSICE"}}),
                 named("NOVAK", "", {{field_town, "KOSICE"}}), false},
        PairCase{"no_names_the_same_town_and_telephone",
                 stored({{field_town, "KOSICE"}, {field_home_telephone, "055 1"}}),
                 stored({{field_town, "KOSICE"}, {field_home_telephone, "055 1"}}), false},
        PairCase{"one_name_within_the_other", named("JAN", "NOVAK"), named("JAN PETER", "NOVAK"), false},
        PairCase{"the_same_name_in_other_towns", jan_kosice, named("JAN", "NOVAK", {{field_town, "PRESOV"}}), false},
        PairCase{"two_valid_birth_numbers_that_differ",
                 named("JAN", "NOVAK", {{field_birth_number, "800101/0006"}, {field_town, "KOSICE"}}),
                 named("JAN", "NOVAK", {{field_birth_number, "800101/0017"}, {field_town, "KOSICE"}}), false},
        PairCase{"an_invalid_birth_number_whatever_the_names",
                 named("EVA", "MALA", {{field_birth_number, "800101/0007"}}),
                 named("EVA", "KOVACOVA", {{field_birth_number, "800101/0007"}}), false},
        PairCase{"the_same_name_and_invalid_birth_numbers_that_differ",
                 named("JAN", "NOVAK", {{field_birth_number, "1234"}}),
                 named("JAN", "NOVAK", {{field_birth_number, "5678"}}), false},
        PairCase{"telephones_a_digit_apart", named("JAN", "NOVAK", {{field_home_telephone, "0905 123 456"}}),
                 named("JAN", "NOVAK", {{field_home_telephone, "0905 123 457"}}), false},
        PairCase{"a_czech_number_against_a_slovak_one",
                 named("JAN", "NOVAK", {{field_home_telephone, "+420 603 123 456"}}),
                 named("JAN", "NOVAK", {{field_home_telephone, "0603 123 456"}}), false}),
    CaseName());

TEST(RecordGrouping, ARecordWithNothingButItsNameJoinsTheOneGroupOfItsName)
{
    // The bare record also has its names swapped, so it has to be found by its words and not field
    // by field.
    StoredRecord kosice = named("JAN", "NOVAK", {{field_town, "KOSICE"}}),
                 presov = named("JAN", "NOVAK", {{field_town, "PRESOV"}}), bare = named("NOVAK", "JAN");
    using Groups = std::vector<std::vector<std::uint32_t>>;
    // The two full records agree on the town and count as one person, so the bare one has a single
    // group to join.
    EXPECT_EQ(groups_of({kosice, bare, kosice}), (Groups{{0, 1, 2}}));
    // Two people of that name: which one it is cannot be told.
    EXPECT_EQ(groups_of({kosice, bare, presov}), Groups{});
    // KOSICE at 1 and 3 still group, although PRESOV at 2 makes the name ambiguous; only the bare
    // record at 0 is left out.
    EXPECT_EQ(groups_of({bare, kosice, presov, kosice}), (Groups{{1, 3}}));
}

// Records 0 and 1 share a town, 1 and 2 a telephone, so joining matches blindly would put 0 and 2
// together despite their different valid birth numbers.
TEST(RecordGrouping, NoChainJoinsTwoBirthNumbers)
{
    // Each record is one person with the next, but the first and the last
    // hold birth numbers of two people.
    std::vector<StoredRecord> chain = {
        named("JAN", "NOVAK", {{field_birth_number, "800101/0006"}, {field_town, "KOSICE"}}),
        named("JAN", "NOVAK", {{field_town, "KOSICE"}, {field_home_telephone, "055 1"}}),
        named("JAN", "NOVAK", {{field_birth_number, "800101/0017"}, {field_home_telephone, "055 1"}}),
    };
    std::vector<std::vector<std::uint32_t>> groups = groups_of(chain);
    // Has to stop the test on failure, since the lines below index groups[0].
    ASSERT_EQ(groups.size(), 1u);
    EXPECT_EQ(groups[0].size(), 2u);
    // The positions in a pair add up to 1 for 0 and 1, 3 for 1 and 2, and 2 only for 0 and 2, the
    // forbidden pair. Which neighbour the middle record joins is left open.
    EXPECT_EQ(groups[0][0] + groups[0][1] == 2 ? 1 : 0, 0) << "the two birth numbers in one group";
}

TEST(RecordGrouping, GroupsComeInTheOrderOfTheirFirstRecords)
{
    StoredRecord eva = named("EVA", "MALA", {{field_town, "NITRA"}}), jan = named("JAN", "NOVAK");
    StoredRecord ivo = named("IVO", "BIELY", {{field_birth_number, "800101/0006"}});
    using Groups = std::vector<std::vector<std::uint32_t>>;
    // Groups are ordered by their lowest position, here 0, 1 and 2, and positions rise within each
    // group. The three people are joined on different grounds: eva by name and town, jan by a bare
    // name, ivo by a birth number.
    EXPECT_EQ(groups_of({eva, jan, ivo, jan, eva, ivo, jan}), (Groups{{0, 4}, {1, 3, 6}, {2, 5}}));
}

}  // namespace
