// ---- The decisions of ktk sync -------------------------------------------------------------
#include "ktk/sync/sync_decisions.h"

namespace {

// Turns what each side did since the base into one SyncAction, and judges a run's deletions as a
// whole. decide_pair takes the facts of one pair: a card that is gone goes to gone_there, a change
// on both sides to merged, which settles it field by field through merge_values. The side
// preferred in a conflict comes from take_preference, narrowed to one record by
// options_for_record. deletions_allowed only judges the counts; a decision changes when
// hold_back_deletion is called on it with the reason. No state is kept between calls.
PairDecision decided(SyncAction action, const StoredRecord& values = {})
{
    PairDecision decision;
    decision.action = action;
    decision.values = values;
    return decision;
}

PairDecision merged(const PairFacts& facts, const SyncOptions& options)
{
    PairDecision decision;
    // A base that neither side holds for any field they differ in: each such
    // field counts as changed on both.
    StoredRecord unknown;
    // The made-up base is longer than both values, so it can match neither: "Nova" here and
    // "Novak" there give "Novak?". Fields that are equal stay empty, as merge_values finds them
    // agreed before it looks at the base.
    for (int field = 0; !facts.base_known && field < field_count; ++field)
        if (facts.record[field] != facts.card[field])
            unknown[field] = facts.record[field].size() > facts.card[field].size() ? facts.record[field] + "?"
                                                                                   : facts.card[field] + "?";
    const StoredRecord& base = facts.base_known ? facts.base : unknown;
    merge_values(base, facts.record, facts.card, options.prefer, decision.values, decision.conflicts);
    // One unsettled field holds back the whole pair, and the half-merged values are cleared so
    // that none of them is written. With a preferred side the merge goes on, though `conflicts`
    // still names the fields.
    if (!decision.conflicts.empty() && options.prefer == Prefer::none) {
        decision.action = SyncAction::conflict;
        decision.values = {};
        return decision;
    }
    // Compared exactly, unlike in merge_values: a record's "JáN" against the card's "JÁN" merges
    // to "JáN", which leaves the record alone and updates the card. Where both sides made the same
    // change, neither differs and nothing is written.
    bool here_differs = decision.values != facts.record;
    bool there_differs = decision.values != facts.card;
    decision.action = here_differs && there_differs ? SyncAction::update_both
                      : here_differs                ? SyncAction::update_here
                      : there_differs               ? SyncAction::update_there
                                                    : SyncAction::nothing;
    return decision;
}

// The card is gone from the server (now or before).
PairDecision gone_there(const PairFacts& facts, const SyncOptions& options)
{
    switch (facts.here) {
    case Here::unchanged:
        if (options.apply_deletions)
            return decided(SyncAction::delete_here);
        // Told on every run (as a deletion here is) until it is applied.
        return decided(SyncAction::mark_deleted_there);
    // A change here outweighs the deletion there, even with --apply-deletions, so the new values
    // are not lost.
    case Here::changed:
        return decided(SyncAction::upload_again, facts.record);
    default:
        return decided(SyncAction::forget);
    }
}

}  // namespace

void merge_values(const StoredRecord& base, const StoredRecord& here, const StoredRecord& there, Prefer prefer,
                  StoredRecord& values, std::vector<int>& conflicts)
{
    conflicts.clear();
    // Values that differ only in the case of their letters agree: the
    // server holds a record's "JáN" as "JÁN".
    for (int field = 0; field < field_count; ++field) {
        // The record's value also stands when the card changed only the case of its letters. With
        // base "A", here "B" and there "A", the result is "B".
        if (same_but_case(here[field], there[field]) || same_but_case(there[field], base[field])) {
            values[field] = here[field];
        } else if (same_but_case(here[field], base[field])) {
            values[field] = there[field];
        } else {
            // Listed even when a preference settles it. Without one the record's value is only a
            // filler, which merged throws away.
            conflicts.push_back(field);
            values[field] = prefer == Prefer::there ? there[field] : here[field];
        }
    }
}

PairDecision decide_pair(const PairFacts& facts, const SyncOptions& options)
{
    if (facts.there == There::gone)
        return gone_there(facts, options);
    // Tested before the record's side is looked at, so a record deleted here does not delete such
    // a card even with --apply-deletions.
    if (facts.there == There::unreadable) {
        PairDecision decision = decided(SyncAction::skip);
        decision.reason = "the server's card changed into one that no record can hold";
        return decision;
    }
    switch (facts.here) {
    case Here::unchanged:
        return facts.there == There::changed ? decided(SyncAction::update_here, facts.card)
                                             : decided(SyncAction::nothing);
    case Here::changed:
        return facts.there == There::changed ? merged(facts, options) : decided(SyncAction::update_there, facts.record);
    default:
        // The record is gone here. A card changed meanwhile wins over that deletion and comes back
        // as a record, whatever the options say.
        if (facts.there == There::changed)
            return decided(SyncAction::append_here, facts.card);
        return decided(options.apply_deletions ? SyncAction::delete_there : SyncAction::report_deleted_here);
    }
}

SyncOptions options_for_record(const SyncOptions& options, std::int32_t number)
{
    SyncOptions one{options.apply_deletions, options.force_delete, options.prefer};
    // The last match counts, but take_preference refuses opposite sides for one number, so
    // repeated entries agree.
    for (const RecordPreference& record : options.prefer_records)
        if (record.number == number)
            one.prefer = record.prefer;
    return one;
}

bool take_preference(const std::string& text, SyncOptions& options, std::string& why)
{
    std::size_t colon = text.find(':');
    std::string side = text.substr(0, colon);
    Prefer prefer = side == "here" ? Prefer::here : side == "there" ? Prefer::there : Prefer::none;
    // Set beforehand for the plain refusals below; it is filled on success too, so it means
    // something only after false.
    why = "--prefer " + text + ": give here or there, for one record here:N or there:N";
    if (prefer == Prefer::none)
        return false;
    if (colon == std::string::npos) {
        if (options.prefer != Prefer::none && options.prefer != prefer) {
            why = "--prefer here and --prefer there cannot both hold for every conflict";
            return false;
        }
        options.prefer = prefer;
        return true;
    }
    std::string number = text.substr(colon + 1);
    // The length and digit tests must come before std::stol, which throws on text without a number
    // or one out of range. "here:00017" is taken as record 17; "here:0" and "here:65536" are
    // refused.
    if (number.empty() || number.size() > 5 || number.find_first_not_of("0123456789") != std::string::npos ||
        std::stol(number) < 1 || std::stol(number) > 65535)
        return false;
    RecordPreference record{static_cast<std::int32_t>(std::stol(number)), prefer};
    for (const RecordPreference& given : options.prefer_records)
        if (given.number == record.number && given.prefer != prefer) {
            why = "--prefer: record " + number + " is given both sides";
            return false;
        }
    options.prefer_records.push_back(record);
    return true;
}

bool is_deletion(SyncAction action)
{
    return action == SyncAction::delete_here || action == SyncAction::delete_there;
}

bool deletions_allowed(const DeletionCounts& counts, const SyncOptions& options, std::string& why)
{
    if (options.force_delete)
        return true;
    // Checked even when no deletion is planned, since without --apply-deletions the run would
    // still mark every such record as deleted there.
    if (counts.cards == 0 && counts.paired > 0 && counts.gone_there > 0) {
        why = "the server's book is empty, but " + std::to_string(counts.paired) +
              " cards were there before; nothing is deleted or marked deleted (--force-delete if that is meant)";
        return false;
    }
    // Emptying a side, or more than a tenth of it and more than a few at once:
    // an ordinary deletion in a small book goes through.
    auto all_of = [](std::uint64_t deleted, std::uint64_t held) { return deleted > 0 && deleted >= held; };
    // Both limits must be passed: 6 of 59 is refused (60 > 59), 6 of 60 goes through, and so does
    // 5 of 6. Emptying a side is caught by all_of, even for a single card.
    auto too_many = [](std::uint64_t deleted, std::uint64_t held) {
        return deleted > few_deletions && deleted * 10 > held;
    };
    if (all_of(counts.delete_there, counts.cards) || all_of(counts.delete_here, counts.records)) {
        // When both sides would be emptied, only the cards are named.
        bool cards = all_of(counts.delete_there, counts.cards);
        std::uint64_t deleted = cards ? counts.delete_there : counts.delete_here;
        why = "the run would delete " +
              std::string(deleted == 1 ? "the only " : "all " + std::to_string(deleted) + " ") +
              (cards ? (deleted == 1 ? "card of the server's book" : "cards of the server's book")
                     : (deleted == 1 ? "record of the database" : "records of the database")) +
              "; nothing is deleted (--force-delete if that is meant)";
        return false;
    }
    if (too_many(counts.delete_there, counts.cards) || too_many(counts.delete_here, counts.records)) {
        why = "the run would delete " + std::to_string(counts.delete_there) + " of " + std::to_string(counts.cards) +
              " cards and " + std::to_string(counts.delete_here) + " of " + std::to_string(counts.records) +
              " records, more than " + std::to_string(few_deletions) +
              " and more than a tenth; nothing is deleted (--force-delete if that is meant)";
        return false;
    }
    return true;
}

void hold_back_deletion(PairDecision& decision, bool book_emptied, const std::string& why)
{
    // A mark is held back only for an emptied book; after the other refusals it may go on, as it
    // removes no record. Decisions that delete nothing pass through unchanged.
    if (is_deletion(decision.action) || (book_emptied && decision.action == SyncAction::mark_deleted_there)) {
        decision.action = SyncAction::skip;
        decision.reason = why;
    }
}
