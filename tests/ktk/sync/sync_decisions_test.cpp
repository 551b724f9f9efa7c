// ktk sync's decisions without a server: the decision for each record and
// card, the merge, and the guards against mass deletion.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ktk/sync/sync_decisions.h"
#include "tests/ktk/stored_records.h"

namespace {

// Feeds hand-made facts to the decision functions of ktk sync and checks what comes back. The four
// records below are shared ground: one agreed base and three edits of it, which tests copy before
// changing. Most tests walk a table whose rows carry input, expected answer and a name printed on
// failure. The merge compares both sides with the base, the guards weigh counts of planned
// deletions, and holding back turns a decision into a skip. Preferences are taken from text first
// and then looked up by record number.
const StoredRecord base = person("JAN", "NOVAK");
const StoredRecord moved_here = person("JAN", "NOVAK", "ZILINA");               // the town changed here
// The town is spelt out to reach the phone argument. It has to equal the base's town: another one
// would be a second change, in conflict with the town of moved_here.
const StoredRecord new_phone_there = person("JAN", "NOVAK", "NITRA", "037/2");  // the phone changed there
const StoredRecord moved_there = person("JAN", "NOVAK", "KOSICE");              // the town changed there, otherwise

// One row of the table, filled by position. The record and the card have the same type, so
// swapping them still compiles and tests the wrong sides.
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

// Turns an action into its word, so that a failed row prints names instead of numbers. The words
// are indexed by the enum's value, so they must stay in the order in which SyncAction declares its
// members.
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
    // Stands for the side that is gone, and in the last column for values that are not checked.
    StoredRecord none{};
    StoredRecord both_merged = person("JAN", "NOVAK", "ZILINA", "037/2");
    // With ZILINA here and 037/2 there the merge differs from both sides, so both are written;
    // where the card already has both edits the merge equals the card, and only the record is
    // written. An edit outweighs a deletion even with deletions applied: the edited record is
    // uploaded again, the edited card is appended. When one side is gone and the other unchanged,
    // the loss is marked or reported by default, and carried out only with apply_deletions.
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
        {"gone there before, still kept: told again", true, Here::unchanged, There::gone, base, none, plain,
         SyncAction::mark_deleted_there, none},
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
        // Nothing and conflict leave no values to write, so none are compared. The row with the
        // same change on both sides lists moved_here, yet its action is nothing and that column
        // goes unread.
        if (decision.action != SyncAction::nothing && decision.action != SyncAction::conflict && c.values != none) {
            EXPECT_EQ(decision.values, c.values) << c.what;
        }
        // Compares two truths, so it fails both for a skip without a reason and for a reason on
        // another action.
        EXPECT_EQ(decision.action == SyncAction::skip, !decision.reason.empty()) << c.what;
    }
}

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
    // The preference settles only the field in dispute: the town becomes KOSICE, while the notes,
    // changed only here, keep their text although there is preferred.
    merge_values(base, here, there, Prefer::there, values, conflicts);
    EXPECT_EQ(values[field_town], "KOSICE");
    EXPECT_EQ(values[field_notes], "ZMENENE TU");
}

TEST(SyncDecisions, ValuesThatDifferOnlyInCaseAgree)
{
    // The record's "DLHá 2" (code page 852) is on the server as "DLHÁ 2":
    // changed so on both sides, or there alone, it is no change of its own.
    StoredRecord here = moved_here, there = moved_here;
    // The space after the escape matters: a hex escape takes in all hex digits that follow, so a
    // digit directly behind it would become part of the number.
    here[field_street] = "DLH\xA0 2";
    there[field_street] = "DLH\xB5 2";
    there[field_town] = "ZILINA";
    StoredRecord values;
    std::vector<int> conflicts;
    merge_values(base, here, there, Prefer::none, values, conflicts);
    EXPECT_EQ(conflicts, std::vector<int>{});
    EXPECT_EQ(values, here);
    StoredRecord base_with_street = base;
    base_with_street[field_street] = "DLH\xA0 2";
    // Starts again from the base, so the card has the old town and differs from base_with_street
    // only in the case of one letter. If that counted as a change, the merge would take the card's
    // spelling and no longer equal here.
    there = base;
    there[field_street] = "DLH\xB5 2";
    merge_values(base_with_street, here, there, Prefer::none, values, conflicts);
    EXPECT_EQ(conflicts, std::vector<int>{});
    EXPECT_EQ(values, here);
}

struct GuardCase {
    const char* what;
    DeletionCounts counts;
    bool force;
    bool allowed;
};

// Up to five deletions pass if something is left, as 5 of 10 does. Beyond that a tenth is the
// most: 6 of 60 passes, 6 of 40, where a tenth is 4, does not. Losing everything is refused even
// for 1 of 1. An empty book is refused when paired records lost their cards, though no deletion is
// planned, but not when nothing was paired. Force lifts these limits.
TEST(SyncDecisions, DeletionGuards)
{
    const GuardCase cases[] = {
        // cards, records, paired, delete there, delete here, gone there
        {"nothing deleted", {100, 100, 100, 0, 0, 0}, false, true},
        {"a tenth of the cards", {100, 100, 100, 10, 0, 0}, false, true},
        {"more than a tenth of the cards", {100, 100, 100, 11, 0, 0}, false, false},
        {"a tenth of the records", {100, 100, 100, 0, 10, 10}, false, true},
        {"more than a tenth of the records", {100, 100, 100, 0, 11, 11}, false, false},
        {"one record of four", {4, 4, 4, 0, 1, 1}, false, true},
        {"one card of four", {4, 4, 4, 1, 0, 0}, false, true},
        {"a few cards, half of the book", {10, 10, 10, 5, 0, 0}, false, true},
        {"a few records, half of the database", {10, 10, 10, 0, 5, 5}, false, true},
        {"more than a few cards and a tenth", {40, 40, 40, 6, 0, 0}, false, false},
        {"more than a few records and a tenth", {40, 40, 40, 0, 6, 6}, false, false},
        {"more than a few, a tenth of the cards", {60, 60, 60, 6, 0, 0}, false, true},
        {"the only card of a small book", {1, 1, 1, 1, 0, 0}, false, false},
        {"every card of a small book", {3, 5, 3, 3, 0, 0}, false, false},
        {"every record of a small database", {5, 3, 3, 0, 3, 3}, false, false},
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

// The flag passed to hold_back_deletion tells whether marks are held back too. Without it the two
// deletions become skips and the mark stays; with it the mark becomes a skip as well. The update
// goes through either way.
TEST(SyncDecisions, HeldBackDeletionsBecomeSkipsWithTheReason)
{
    std::vector<PairDecision> decisions(4);
    decisions[0].action = SyncAction::delete_here;
    decisions[1].action = SyncAction::delete_there;
    decisions[2].action = SyncAction::mark_deleted_there;
    decisions[3].action = SyncAction::update_there;
    // Copied before the first loop, because holding back rewrites the decisions in place.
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

// --prefer as given, one record or all: the side each record's conflicts
// take, or why the words are refused.
TEST(SyncDecisions, PreferencesNameASideForOneRecordOrForAll)
{
    struct PreferenceCase {
        const char* what;
        std::vector<std::string> given;
        bool taken;
        Prefer for_17, for_20;  // as taken
    };
    // A side for one record goes before the side for all: there with here:17 gives here for 17 and
    // there for 20. Repeating the same words is accepted, but two sides for the same record, or
    // for all, are refused.
    const std::vector<PreferenceCase> cases = {
        {"every conflict", {"there"}, true, Prefer::there, Prefer::there},
        {"one record", {"here:17"}, true, Prefer::here, Prefer::none},
        {"two records, each its side", {"here:17", "there:20"}, true, Prefer::here, Prefer::there},
        {"one record, the rest the other way", {"there", "here:17"}, true, Prefer::here, Prefer::there},
        {"a record given twice alike", {"here:17", "here:17"}, true, Prefer::here, Prefer::none},
        {"a record given both sides", {"here:17", "there:17"}, false, Prefer::none, Prefer::none},
        {"both sides for all", {"here", "there"}, false, Prefer::none, Prefer::none},
        {"record 0", {"here:0"}, false, Prefer::none, Prefer::none},
        {"beyond the last record number", {"here:65536"}, false, Prefer::none, Prefer::none},
        {"no number", {"here:"}, false, Prefer::none, Prefer::none},
        {"not a number", {"here:1x"}, false, Prefer::none, Prefer::none},
        {"a sign", {"there:-1"}, false, Prefer::none, Prefer::none},
        {"no side", {"17"}, false, Prefer::none, Prefer::none},
        {"another word", {"mine:17"}, false, Prefer::none, Prefer::none},
    };
    for (const PreferenceCase& c : cases) {
        SyncOptions options;
        std::string why;
        // Once a text is refused the && below skips the rest, so why still holds the words of the
        // first refusal.
        bool taken = true;
        for (const std::string& text : c.given)
            taken = taken && take_preference(text, options, why);
        EXPECT_EQ(taken, c.taken) << c.what << ": " << why;
        if (!c.taken) {
            EXPECT_NE(why.find("--prefer"), std::string::npos) << c.what;
            continue;
        }
        EXPECT_EQ(options_for_record(options, 17).prefer, c.for_17) << c.what;
        EXPECT_EQ(options_for_record(options, 20).prefer, c.for_20) << c.what;
    }
}

}  // namespace
