// ktk sync's rules without a server: the decision for each record and card,
// the merge, the guards against mass deletion, and the pairing of records
// with the state's cards.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ktk/card_projection.h"
#include "ktk/sync_decisions.h"
#include "ktk/sync_matching.h"

namespace {

// Builds records by hand and checks two halves of ktk sync on them: what is decided about a record
// and its card, and which record belongs to which card. person supplies the material: it fills
// four fields and leaves the others empty, and its default town and phone make two people alike
// there unless a test says otherwise. The decision tests compare edits of one base. Most pairing
// tests turn records into entries with entry_for, hand match_records a changed list, and expect
// for each record the index of its entry, or -1 for none.
StoredRecord person(const std::string& first, const std::string& surname, const std::string& town = "NITRA",
                    const std::string& phone = "037/1")
{
    StoredRecord record;
    record[field_first_name] = first;
    record[field_surname] = surname;
    record[field_town] = town;
    record[field_home_telephone] = phone;
    return record;
}

const StoredRecord base = person("JAN", "NOVAK");
const StoredRecord moved_here = person("JAN", "NOVAK", "ZILINA");               // the town changed here
const StoredRecord new_phone_there = person("JAN", "NOVAK", "NITRA", "037/2");  // the phone changed there
const StoredRecord moved_there = person("JAN", "NOVAK", "KOSICE");              // the town changed there, otherwise

struct DecisionCase {
    const char* what;
    bool marked;
    Here here;
    There there;
    StoredRecord record, card;
    SyncOptions options;
    SyncAction action;
    StoredRecord values;  // expected where the action carries values
};

// The words are looked up by the enum's value, so their order must follow SyncAction: skip, for
// one, needs the value 12 to find its word here.
const char* action_name(SyncAction action)
{
    static const char* const names[] = {
        "nothing",     "update_there", "update_here",  "update_both",         "conflict",    "mark_deleted_there",
        "delete_here", "upload_again", "delete_there", "report_deleted_here", "append_here", "forget",
        "skip",        "upload",       "append"};
    return names[static_cast<int>(action)];
}

TEST(SyncDecisions, EachRowOfTheTable)
{
    SyncOptions plain;
    SyncOptions deleting;
    deleting.apply_deletions = true;
    SyncOptions here_wins;
    here_wins.prefer = Prefer::here;
    SyncOptions there_wins;
    there_wins.prefer = Prefer::there;
    // Has two uses: the missing record or card of a side that is gone, and an expected value that
    // is not checked.
    StoredRecord none{};
    StoredRecord both_merged = person("JAN", "NOVAK", "ZILINA", "037/2");
    // The base is NITRA with 037/1. ZILINA here and 037/2 there merge to a record that neither
    // side has, so both are written; a card that already reads ZILINA with 037/2 equals the merge,
    // and only the record is written. A loss on the server is marked once: with the mark set and
    // nothing changed here, nothing is left to do until deletions are applied. An edit on the
    // surviving side brings the pair back instead of deleting it.
    const DecisionCase cases[] = {
        {"both as agreed", false, Here::unchanged, There::unchanged, base, base, plain, SyncAction::nothing, none},
        {"changed here", false, Here::changed, There::unchanged, moved_here, base, plain, SyncAction::update_there,
         moved_here},
        {"changed there", false, Here::unchanged, There::changed, base, new_phone_there, plain, SyncAction::update_here,
         new_phone_there},
        {"different fields on both sides merge", false, Here::changed, There::changed, moved_here, new_phone_there,
         plain, SyncAction::update_both, both_merged},
        {"the same change on both sides", false, Here::changed, There::changed, moved_here, moved_here, plain,
         SyncAction::nothing, moved_here},
        {"a change there that holds all of the change here", false, Here::changed, There::changed, moved_here,
         person("JAN", "NOVAK", "ZILINA", "037/2"), plain, SyncAction::update_here, both_merged},
        {"the same field on both sides", false, Here::changed, There::changed, moved_here, moved_there, plain,
         SyncAction::conflict, none},
        {"the same field, here preferred", false, Here::changed, There::changed, moved_here, moved_there, here_wins,
         SyncAction::update_there, moved_here},
        {"the same field, there preferred", false, Here::changed, There::changed, moved_here, moved_there, there_wins,
         SyncAction::update_here, moved_there},
        {"gone there, kept here", false, Here::unchanged, There::gone, base, none, plain,
         SyncAction::mark_deleted_there, none},
        {"gone there, deletions applied", false, Here::unchanged, There::gone, base, none, deleting,
         SyncAction::delete_here, none},
        {"gone there before, still kept", true, Here::unchanged, There::gone, base, none, plain, SyncAction::nothing,
         none},
        {"gone there before, deletions applied now", true, Here::unchanged, There::gone, base, none, deleting,
         SyncAction::delete_here, none},
        {"changed here, gone there", false, Here::changed, There::gone, moved_here, none, deleting,
         SyncAction::upload_again, moved_here},
        {"changed here after it went there", true, Here::changed, There::gone, moved_here, none, plain,
         SyncAction::upload_again, moved_here},
        {"gone here, kept there", false, Here::gone, There::unchanged, none, base, plain,
         SyncAction::report_deleted_here, none},
        {"gone here, deletions applied", false, Here::gone, There::unchanged, none, base, deleting,
         SyncAction::delete_there, none},
        {"gone here, changed there", false, Here::gone, There::changed, none, new_phone_there, deleting,
         SyncAction::append_here, new_phone_there},
        {"gone on both sides", false, Here::gone, There::gone, none, none, plain, SyncAction::forget, none},
        {"gone on both sides, marked", true, Here::gone, There::gone, none, none, deleting, SyncAction::forget, none},
        {"the card can no longer be held", false, Here::changed, There::unreadable, moved_here, base, plain,
         SyncAction::skip, none},
        {"a card back after it was marked gone", true, Here::unchanged, There::changed, base, new_phone_there, plain,
         SyncAction::update_here, new_phone_there},
    };
    for (const DecisionCase& c : cases) {
        PairFacts facts;
        facts.here = c.here;
        facts.there = c.there;
        facts.marked_deleted_there = c.marked;
        facts.base = base;
        facts.record = c.record;
        facts.card = c.card;
        PairDecision decision = decide_pair(facts, c.options);
        EXPECT_STREQ(action_name(decision.action), action_name(c.action)) << c.what;
        // Values count only where something is to be written. An empty expectation is passed over
        // too, so a row that should carry values but lists none goes unchecked in that column.
        if (decision.action != SyncAction::nothing && decision.action != SyncAction::conflict && c.values != none) {
            EXPECT_EQ(decision.values, c.values) << c.what;
        }
        EXPECT_EQ(decision.action == SyncAction::skip, !decision.reason.empty()) << c.what;
    }
}

// The town differs on both sides and is the one conflict. The notes changed only here and the
// employment only there, so both survive, and a preferred side decides the town without undoing
// the notes.
TEST(SyncDecisions, AConflictNamesItsFieldsAndTheMergeKeepsTheRest)
{
    StoredRecord here = moved_here, there = moved_there;
    here[field_notes] = "ZMENENE TU";
    there[field_employment] = "UCITEL";
    StoredRecord values;
    std::vector<int> conflicts;
    merge_values(base, here, there, Prefer::none, values, conflicts);
    EXPECT_EQ(conflicts, std::vector<int>{field_town});
    EXPECT_EQ(values[field_notes], "ZMENENE TU");
    EXPECT_EQ(values[field_employment], "UCITEL");
    merge_values(base, here, there, Prefer::there, values, conflicts);
    EXPECT_EQ(values[field_town], "KOSICE");
    EXPECT_EQ(values[field_notes], "ZMENENE TU");
}

struct GuardCase {
    const char* what;
    DeletionCounts counts;
    bool force;
    bool allowed;
};

// A tenth is still allowed and one more is not: 10 of 100 passes, 11 is refused, for cards and
// records alike. The only card may not go either. A book with no cards is refused if paired
// records have just lost theirs, even with no deletion planned, while one that never had pairs
// passes.
TEST(SyncDecisions, DeletionGuards)
{
    const GuardCase cases[] = {
        // cards, records, paired, delete there, delete here, gone there
        {"nothing deleted", {100, 100, 100, 0, 0, 0}, false, true},
        {"a tenth of the cards", {100, 100, 100, 10, 0, 0}, false, true},
        {"more than a tenth of the cards", {100, 100, 100, 11, 0, 0}, false, false},
        {"a tenth of the records", {100, 100, 100, 0, 10, 10}, false, true},
        {"more than a tenth of the records", {100, 100, 100, 0, 11, 11}, false, false},
        {"the only card of a small book", {1, 1, 1, 1, 0, 0}, false, false},
        {"the server's book emptied", {0, 50, 50, 0, 0, 50}, false, false},
        {"the server's book emptied of its only card", {0, 1, 1, 0, 0, 1}, false, false},
        {"an empty book that was always empty", {0, 50, 0, 0, 0, 0}, false, true},
        {"forced", {0, 50, 50, 0, 50, 50}, true, true},
        {"forced beyond a tenth", {100, 100, 100, 50, 50, 50}, true, true},
    };
    for (const GuardCase& c : cases) {
        SyncOptions options;
        options.force_delete = c.force;
        std::string why;
        EXPECT_EQ(deletions_allowed(c.counts, options, why), c.allowed) << c.what;
        EXPECT_EQ(why.empty(), c.allowed) << c.what;
    }
}

// Deletions on either side become skips that carry the given reason. A mark deletes nothing, so it
// is held back only when the flag is true; an update is left alone in both runs.
TEST(SyncDecisions, HeldBackDeletionsBecomeSkipsWithTheReason)
{
    std::vector<PairDecision> decisions(4);
    decisions[0].action = SyncAction::delete_here;
    decisions[1].action = SyncAction::delete_there;
    decisions[2].action = SyncAction::mark_deleted_there;
    decisions[3].action = SyncAction::update_there;
    std::vector<PairDecision> emptied = decisions;
    for (PairDecision& decision : decisions)
        hold_back_deletion(decision, false, "too many");
    EXPECT_EQ(decisions[0].action, SyncAction::skip);
    EXPECT_EQ(decisions[0].reason, "too many");
    EXPECT_EQ(decisions[1].action, SyncAction::skip);
    EXPECT_EQ(decisions[2].action, SyncAction::mark_deleted_there);
    EXPECT_EQ(decisions[3].action, SyncAction::update_there);
    for (PairDecision& decision : emptied)
        hold_back_deletion(decision, true, "emptied");
    EXPECT_EQ(emptied[2].action, SyncAction::skip);
    EXPECT_EQ(emptied[3].action, SyncAction::update_there);
}

// ---- Pairing records with the state ----------------------------------------------------

SyncEntry entry_for(const StoredRecord& record, std::uint64_t position)
{
    // Describes a record and a card in agreement: the base and both hashes come from the same
    // values. The position is the record's place in the database, counted from 1, while the tests
    // expect indexes into the entries, counted from 0. The state stays at its default, which the
    // tests expect to be open to matching.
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
    // The record is a copy, so the caller's own stays as it was.
    record[field] = value;
    return record;
}

// Guards against a hash that runs the values together. JAN and NOVAK give the same letters as JA
// and NNOVAK, and a phone moved from the home to the empty work field leaves the same texts in the
// record. If such edits hashed alike, the record would count as unchanged and the edit would never
// be sent.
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

// One row of a matching table. The expected list has a number for each record, in the order of the
// records: the index of its entry, or -1 where it has none.
struct MatchCase {
    const char* what;
    std::vector<StoredRecord> records;
    std::vector<long> expected;
};

// Place alone does not decide. With JAN deleted, EVA stands at place 1 but still finds entry 1,
// which was made for place 2, and NINA typed into EVA's place finds nothing. A changed town leaves
// enough likeness, whereas the record that shares none of its four filled fields with JAN gets -1.
// An entry serves one record: of two equal JANs the first takes entry 0 and the second stays
// without.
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
    // JAN and JANA share surname, town and phone, so either resembles the other's entry. In the
    // first list JANA stands at place 1, where JAN was; matching by place and likeness first would
    // give her entry 0, so equal values have to be settled before likeness.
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
    // NINA takes place 1 but resembles neither entry, so both are free for JAN at place 2. His
    // town equals neither, so nearness decides: position 1 is one step away and position 4 is two,
    // which gives index 0.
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
        // Position 0 belongs to no record, since places count from 1. IVO's entry therefore has
        // position 2, although its index in the list is 2 as well only because this entry sits
        // between the others.
        SyncEntry deleted = entry_for(eva, 0);
        deleted.state = state;
        std::vector<SyncEntry> entries = {entry_for(jan, 1), deleted, entry_for(ivo, 2)};
        const MatchCase cases[] = {
            {"the others at their places", {jan, ivo}, {0, 2}},
            {"typed in again as it was", {jan, ivo, eva}, {0, 2, -1}},
            {"much like it", {jan, ivo, person("EVA", "KRALOVA", "ZILINA")}, {0, 2, -1}},
        };
        // The state is printed as a number, so a failure tells which of the two states it came
        // from.
        for (const MatchCase& c : cases)
            EXPECT_EQ(match_records(c.records, entries), c.expected) << c.what << ", " << static_cast<int>(state);
    }
}

// Without a state to go by, equal values make a pair, and either side is used once. The first JAN
// takes card 1 and the second finds none left. EVA takes card 0, the first of her two equal cards,
// so card 2 stays unpaired, and IVO has no equal at all.
TEST(SyncMatching, EqualRecordsAndCardsPairOneToOne)
{
    StoredRecord jan = person("JAN", "NOVAK"), eva = person("EVA", "KRALOVA"), ivo = person("IVO", "BIELY");
    // The lists hold addresses of the local records above, which must outlive the call. The same
    // address given twice still counts as two records.
    std::vector<const StoredRecord*> records = {&jan, &jan, &eva, &ivo};
    std::vector<const StoredRecord*> cards = {&eva, &jan, &eva};
    EXPECT_EQ(adopt_cards(records, cards), (std::vector<long>{1, -1, 0, -1}));
}

}  // namespace
