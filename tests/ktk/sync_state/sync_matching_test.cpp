// The pairing of records with the state's entries: by place and hash, by
// hash, by place where a record still resembles what was agreed, by the
// nearest entry it resembles; and of new records with new cards, one to one.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ktk/sync_state/sync_matching.h"
#include "tests/ktk/stored_records.h"

namespace {

SyncEntry entry_for(const StoredRecord& record, std::uint64_t position)
{
    SyncEntry entry;
    entry.href = "card" + std::to_string(position) + ".vcf";
    entry.position = position;
    entry.base = packed_values(record);
    entry.record_hash = hash_of_values(record);
    entry.card_hash = entry.record_hash;
    return entry;
}

// A record counts as changed by its hash: an edit that only moves a value
// into the next field, or over an empty one, changes it too.
StoredRecord with(StoredRecord record, int field, const std::string& value)
{
    record[field] = value;
    return record;
}

TEST(SyncMatching, AValueMovedToAnotherFieldChangesTheHash)
{
    const StoredRecord jan = person("JAN", "NOVAK");
    const StoredRecord no_phone = person("JAN", "NOVAK", "NITRA", "");
    const struct {
        const char* what;
        StoredRecord before, after;
    } edits[] = {
        {"into the next field", with(jan, field_notes, "800101/0006"), with(jan, field_birth_number, "800101/0006")},
        {"over an empty field", jan, with(no_phone, field_work_telephone, "037/1")},
        {"a letter into the next field", jan, person("JA", "NNOVAK")},
    };
    for (const auto& edit : edits)
        EXPECT_NE(hash_of_values(edit.after), hash_of_values(edit.before)) << edit.what;
}

struct MatchCase {
    const char* what;
    std::vector<StoredRecord> records;
    std::vector<long> expected;
};

TEST(SyncMatching, RecordsFindTheirEntries)
{
    StoredRecord jan = person("JAN", "NOVAK"), eva = person("EVA", "KRALOVA"), ivo = person("IVO", "BIELY"),
                 nina = person("NINA", "HORVATHOVA");
    std::vector<SyncEntry> entries = {entry_for(jan, 1), entry_for(eva, 2), entry_for(ivo, 3)};
    StoredRecord eva_moved = person("EVA", "KRALOVA", "ZILINA");
    const MatchCase cases[] = {
        {"as they were", {jan, eva, ivo}, {0, 1, 2}},
        {"a record appended by the address book", {jan, eva, ivo, nina}, {0, 1, 2, -1}},
        {"the first deleted and the rest renumbered", {eva, ivo}, {1, 2}},
        {"edited in place", {jan, eva_moved, ivo}, {0, 1, 2}},
        {"typed anew in the place of a deleted one", {jan, nina, ivo}, {0, -1, 2}},
        {"moved and edited", {eva_moved, ivo}, {1, 2}},
        {"edited beyond likeness", {person("IVA", "NOVA", "ZILINA", "0905"), eva, ivo}, {-1, 1, 2}},
        {"two alike, one known", {jan, jan, eva, ivo}, {0, -1, 1, 2}},
        {"empty", {}, {}},
    };
    for (const MatchCase& c : cases)
        EXPECT_EQ(match_records(c.records, entries), c.expected) << c.what;
}

// Moved by a deletion before it, as it was, a record keeps its own entry
// even where it resembles the one whose place it took (two of a family).
TEST(SyncMatching, AMovedRecordKeepsItsEntryBesideOneItResembles)
{
    StoredRecord jan = person("JAN", "NOVAK"), jana = person("JANA", "NOVAK"), ivo = person("IVO", "BIELY");
    std::vector<SyncEntry> entries = {entry_for(jan, 1), entry_for(jana, 2), entry_for(ivo, 3)};
    EXPECT_EQ(match_records({jana, ivo}, entries), (std::vector<long>{1, 2}));
    EXPECT_EQ(match_records({jana, jan, ivo}, entries), (std::vector<long>{1, 0, 2})) << "the two swapped";
}

TEST(SyncMatching, AMovedAndEditedRecordTakesTheNearestEntryItResembles)
{
    // Both entries resemble the record that moved to place 2 and was edited there.
    std::vector<SyncEntry> entries = {entry_for(person("JAN", "NOVAK", "NITRA"), 1),
                                      entry_for(person("JAN", "NOVAK", "KOSICE"), 4)};
    std::vector<StoredRecord> records = {person("NINA", "HORVATHOVA", "TRNAVA", "033/1"),
                                         person("JAN", "NOVAK", "ZILINA")};
    EXPECT_EQ(match_records(records, entries), (std::vector<long>{-1, 0}));
}

// Nor does a card with nothing for a record (a group, say), whatever record
// is typed in that looks like it.
TEST(SyncMatching, TheCardOfARecordDeletedWithKtkStandsForNoRecord)
{
    StoredRecord jan = person("JAN", "NOVAK"), eva = person("EVA", "KRALOVA"), ivo = person("IVO", "BIELY");
    for (EntryState state : {EntryState::deleted_here, EntryState::card_only}) {
        SyncEntry deleted = entry_for(eva, 0);
        deleted.state = state;
        std::vector<SyncEntry> entries = {entry_for(jan, 1), deleted, entry_for(ivo, 2)};
        const MatchCase cases[] = {
            {"the others at their places", {jan, ivo}, {0, 2}},
            {"typed in again as it was", {jan, ivo, eva}, {0, 2, -1}},
            {"much like it", {jan, ivo, person("EVA", "KRALOVA", "ZILINA")}, {0, 2, -1}},
        };
        for (const MatchCase& c : cases)
            EXPECT_EQ(match_records(c.records, entries), c.expected) << c.what << ", " << static_cast<int>(state);
    }
}

TEST(SyncMatching, EqualRecordsAndCardsPairOneToOne)
{
    StoredRecord jan = person("JAN", "NOVAK"), eva = person("EVA", "KRALOVA"), ivo = person("IVO", "BIELY");
    std::vector<const StoredRecord*> records = {&jan, &jan, &eva, &ivo};
    std::vector<const StoredRecord*> cards = {&eva, &jan, &eva};
    EXPECT_EQ(adopt_cards(records, cards), (std::vector<long>{1, -1, 0, -1}));
}

// A town that the print of `town` passes for it: a changed value the print
// cannot tell from the agreed one.
std::string town_printed_as(const std::string& town)
{
    for (int i = 0;; ++i) {
        std::string other = "MESTO " + std::to_string(i);
        if (print_of_value(other) == print_of_value(town))
            return other;
    }
}

TEST(SyncMatching, TheAgreedValuesComeFromTheSidesWhereEachKeptWhatTheOtherChanged)
{
    const StoredRecord agreed = person("JAN", "NOVAK", "NITRA", "037/1");
    const std::string printed_alike = town_printed_as("NITRA");
    const struct {
        const char* what;
        StoredRecord record, card;
        std::uint64_t base_hash;
        bool found;
    } cases[] = {
        {"another field on each side", person("JAN", "NOVAK", "ZILINA"), person("JAN", "NOVAK", "NITRA", "0905"),
         hash_of_values(agreed), true},
        {"a field emptied here, one filled there", person("JAN", "NOVAK", ""), with(agreed, field_notes, "NOVY"),
         hash_of_values(agreed), true},
        {"a change here that the print passes for the agreed value", person("JAN", "NOVAK", printed_alike),
         person("JAN", "NOVAK", "NITRA", "0905"), hash_of_values(agreed), true},
        {"the same field on both sides", person("JAN", "NOVAK", "ZILINA"), person("JAN", "NOVAK", "TRNAVA", "0905"),
         hash_of_values(agreed), false},
        {"the same field to the same value on both sides", person("JAN", "NOVAK", "ZILINA"),
         person("JAN", "NOVAK", "ZILINA", "0905"), hash_of_values(agreed), false},
        {"a hash that no choice gives", person("JAN", "NOVAK", "ZILINA"), person("JAN", "NOVAK", "NITRA", "0905"),
         hash_of_values(agreed) + 1, false},
    };
    for (const auto& c : cases) {
        StoredRecord base;
        ASSERT_EQ(agreed_values_from_sides(c.record, c.card, print_of_values(agreed), c.base_hash, base), c.found)
            << c.what;
        if (c.found) {
            EXPECT_EQ(base, agreed) << c.what;
        }
    }
}

}  // namespace
