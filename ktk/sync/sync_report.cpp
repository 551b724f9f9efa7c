// ---- What ktk sync tells: a line per change, and a summary ------------------------------------
#include "ktk/sync/sync_report.h"

#include <algorithm>

#include "book_files/field_table.h"
#include "ktk/sync/sync_run.h"
#include "ktk/sync/sync_waiting.h"
#include "ktk/text/messages.h"
#include "ktk/text/progress_line.h"
#include "ktk/text/terminal_output.h"
#include "ktk/text/text_codes.h"

namespace {

std::string display(const std::string& cp852)
{
    std::string out;
    append_display_from_cp852(out, cp852);
    return out;
}

// How a record or card is named in the output: its name, or its place.
std::string shown_name(const StoredRecord& values)
{
    const std::string& first = values[field_first_name];
    const std::string& surname = values[field_surname];
    std::string name = first.empty() || surname.empty() ? first + surname : first + " " + surname;
    if (name.empty())
        name = values[field_employment];
    return name.empty() ? std::string("(no name)") : display(name);
}

// A card's own name (UTF-8) as the terminal can show it.
std::string card_name(const CardProjection& projection)
{
    if (projection.name.empty())
        return shown_name(projection.values);
    std::string out;
    append_visible_text(out, projection.name);
    return out;
}

// "record 12, JAN NOVAK", or the card's name when there is no record: as
// the record it becomes, or as it shows itself where it becomes none.
std::string named(SyncRun& run, const PlannedChange& change)
{
    if (change.record >= 0) {
        auto r = static_cast<std::size_t>(change.record);
        std::int32_t number = run.snapshot.numbers[r];
        return "record " + (number == no_record_number ? std::string("?") : std::to_string(number)) + ", " +
               shown_name(record_of(run, change.record));
    }
    if (change.card >= 0) {
        const ServerCard& card = run.cards[static_cast<std::size_t>(change.card)];
        CardDetails details = card_details(run, change.card);
        if (card.fetched && !card.unreadable)
            return card.fits && !card.is_group ? shown_name(details.projection.values) : card_name(details.projection);
        return "the card " + details.href;
    }
    if (change.entry >= 0) {
        // The values it was agreed on, where the state keeps them.
        std::string agreed = held_base(run.held, static_cast<std::size_t>(change.entry));
        if (!agreed.empty())
            return shown_name(unpacked_values(agreed));
        return "the card " + entry_at(run, change.entry).href;
    }
    return shown_name(planned_values(run, change));
}

std::string conflicts_text(SyncRun& run, const PlannedChange& change)
{
    const StoredRecord here = record_of(run, change.record);
    const StoredRecord there = card_details(run, change.card).projection.values;
    std::string out;
    for (int field : conflict_fields(change.decision.conflicts))
        out += std::string(out.empty() ? "" : "; ") + std::string(field_name(field)) + " here \"" +
               display(here[field]) + "\", there \"" + display(there[field]) + "\"";
    return out;
}

// A line of the run on standard output. A routine one (a change made as
// asked) is told with --verbose, and without it only where standard output
// is no terminal (a log); one that asks for attention (a conflict, a skip,
// a deletion not carried over) is told always, with --quiet too.
void tell(const SyncRun& run, const std::string& line, bool routine)
{
    if (routine && !run.verbose && (run.quiet || printing_to_terminal()))
        return;
    clear_progress_line();
    print_text(line + "\n");
}

// The words of a change done, or of one that a dry run would do.
std::string done_or_would(const SyncRun& run, const std::string& done, const std::string& would)
{
    return run.dry_run ? would : done;
}

// A line of what waits to be settled: told (always: it asks for
// attention), and noted for the state.
void tell_waiting(SyncRun& run, const PlannedChange& change, WaitingKind kind, const std::string& line)
{
    tell(run, line, false);
    note_waiting(run, change, kind, line);
}

// The words that settle the conflicts of a record: for it alone where it
// has a number, else for every conflict of the run.
std::string settling_words(const SyncRun& run, const PlannedChange& change)
{
    std::int32_t number = run.snapshot.numbers[static_cast<std::size_t>(change.record)];
    if (number == no_record_number)
        return "--prefer here or --prefer there decides";
    std::string n = std::to_string(number);
    return "--prefer here:" + n + " or --prefer there:" + n + " decides";
}

// A card left on the server, paired with no record. One with nothing
// storable waits for a name on the phone: told on every run (as its card
// shows it, else as the last run told it). A group card is the phone's own,
// nothing to settle: told as routine, once, as it comes or changes.
void tell_left_there(SyncRun& run, const PlannedChange& change, const std::string& name)
{
    if (change.card < 0) {
        std::string before = told_before(run, entry_at(run, change.entry).href, WaitingKind::left_there);
        if (before.empty())
            return;
        ++run.tally.left_there;
        tell_waiting(run, change, WaitingKind::left_there, before);
        return;
    }
    ++run.tally.left_there;
    const CardProjection projection = card_details(run, change.card).projection;
    if (projection.is_group) {
        tell(run, "left on the server: " + name + ": a group card, not a person", true);
        return;
    }
    tell_waiting(run, change, WaitingKind::left_there,
                 "left on the server: " + name + ": " +
                     (projection.left_out.empty() ? std::string("nothing storable")
                                                  : "nothing storable (not stored: " + projection.left_out + ")"));
}

void tell_fitted(SyncRun& run, const std::string& name, const FittedValue& value)
{
    ++run.tally.fitted;
    tell(run,
         "fitted: " + name + ": field \"" + std::string(field_name(value.field)) + "\": " + quoted_input(value.before) +
             " \u2192 " + quoted_input(value.after),
         false);
}

// The values of the card that it brings into the record here, where they
// had to be fitted (Ø made O, an emoji dropped): each is told once, as the
// card brings it.
void tell_fitted_here(SyncRun& run, const PlannedChange& change, const std::string& name)
{
    if (change.card < 0)
        return;
    CardDetails card = card_details(run, change.card);
    if (card.projection.fitted.empty())
        return;
    StoredRecord values = planned_values(run, change);
    StoredRecord record = change.record >= 0 ? record_of(run, change.record) : StoredRecord{};
    for (const FittedValue& value : card.projection.fitted)
        if (change.record < 0 ||
            (values[value.field] == card.projection.values[value.field] && values[value.field] != record[value.field]))
            tell_fitted(run, name, value);
}

// The values of the record that go to the server fitted (a TAB made a
// blank): each is told once, as it goes.
void tell_fitted_there(SyncRun& run, const PlannedChange& change, const std::string& name, bool all)
{
    if (change.record < 0 || !run.snapshot.unfitted[static_cast<std::size_t>(change.record)])
        return;
    StoredRecord seen;
    std::vector<FittedValue> fitted;
    fit_record(stored_record_of(run, change.record), seen, &fitted);
    StoredRecord values = planned_values(run, change);
    StoredRecord card = change.card >= 0 ? card_details(run, change.card).projection.values : StoredRecord{};
    for (const FittedValue& value : fitted)
        if (all || (values[value.field] == seen[value.field] && values[value.field] != card[value.field]))
            tell_fitted(run, name, value);
}

// Whether the change's card was left on the server for no record until now
// (it held nothing a record could take).
bool left_for_no_record(const SyncRun& run, const PlannedChange& change)
{
    return change.entry >= 0 && run.held.entries[static_cast<std::size_t>(change.entry)].state == EntryState::card_only;
}

// What a change not told would have done, in the words of a stopped run's
// summary; null for one that changes nothing.
const char* pending_text(SyncAction action)
{
    switch (action) {
    case SyncAction::upload:
    case SyncAction::upload_again:
        return "to upload";
    case SyncAction::update_there:
        return "to update there";
    case SyncAction::update_here:
    case SyncAction::update_both:
        return "to update here";
    case SyncAction::append:
    case SyncAction::append_here:
        return "new to append here";
    case SyncAction::delete_there:
        return "to delete there";
    case SyncAction::delete_here:
        return "to delete here";
    case SyncAction::mark_deleted_there:
    case SyncAction::report_deleted_here:
        return "deleted on one side to note";
    default:
        return nullptr;
    }
}

// "998 to upload, 2 to update here": what a stopped run did not do.
std::string pending_summary(const SyncRun& run)
{
    std::vector<std::pair<const char*, std::uint64_t>> counts;
    for (const PlannedChange& change : run.plan) {
        const char* what = change.reported ? nullptr : pending_text(change.decision.action);
        if (what == nullptr)
            continue;
        auto place = std::find_if(counts.begin(), counts.end(), [what](const auto& c) { return c.first == what; });
        if (place == counts.end())
            counts.emplace_back(what, 1);
        else
            ++place->second;
    }
    std::string out;
    for (const auto& [what, count] : counts)
        out += (out.empty() ? "" : ", ") + std::to_string(count) + " " + what;
    return out;
}

// The hrefs of the server's listing that are no cards of the book, in one
// line (empty for none): told with the summary, and waiting, since every
// run skips them.
std::string outside_line(const SyncRun& run)
{
    if (run.outside_count == 0)
        return {};
    std::string names;
    for (const std::string& shown : run.outside_shown)
        names += (names.empty() ? "" : ", ") + shown;
    if (run.outside_count > run.outside_shown.size())
        names += " and " + std::to_string(run.outside_count - run.outside_shown.size()) + " more";
    return done_or_would(run, "skipped: ", "would skip: ") + std::to_string(run.outside_count) +
           (run.outside_count == 1 ? " href" : " hrefs") + " of the server's listing outside the address book " +
           run.book + ", left alone: " + names;
}

}  // namespace

void report_line(const SyncRun& run, const std::string& line, bool routine)
{
    tell(run, line, routine);
}

void report_change(SyncRun& run, PlannedChange& change)
{
    report_change(run, change, change.decision.action);
}

void report_change(SyncRun& run, PlannedChange& change, SyncAction shown_as)
{
    if (change.reported)
        return;
    if (shown_as == change.decision.action)
        change.reported = true;
    SyncTally& tally = run.tally;
    std::string name = named(run, change);
    switch (shown_as) {
    case SyncAction::nothing:
        if (change.entry < 0)
            ++tally.adopted;
        break;
    case SyncAction::upload:
    case SyncAction::upload_again:
        ++tally.uploaded;
        tell(run, done_or_would(run, "uploaded: ", "would upload: ") + name, true);
        tell_fitted_there(run, change, name, true);
        break;
    case SyncAction::update_there:
        ++tally.updated_there;
        tell(run, done_or_would(run, "updated there: ", "would update there: ") + name, true);
        tell_fitted_there(run, change, name, false);
        break;
    case SyncAction::update_here:
    case SyncAction::update_both:
        ++tally.updated_here;
        tell(run, done_or_would(run, "updated here: ", "would update here: ") + name, true);
        tell_fitted_here(run, change, name);
        break;
    case SyncAction::append:
        ++tally.appended;
        tell(run, done_or_would(run, "new here: ", "would be new here: ") + name, true);
        tell_fitted_here(run, change, name);
        break;
    case SyncAction::append_here:
        ++tally.appended;
        if (left_for_no_record(run, change))
            tell(run, done_or_would(run, "new here: ", "would be new here: ") + name, true);
        else
            tell(run,
                 done_or_would(run, "appended again: ", "would append again: ") + name +
                     ", deleted here but changed on the server",
                 true);
        tell_fitted_here(run, change, name);
        break;
    case SyncAction::leave_there:
        tell_left_there(run, change, name);
        break;
    case SyncAction::delete_there:
        ++tally.deleted_there;
        tell(run, done_or_would(run, "deleted there: ", "would delete there: ") + name + ", as it was deleted here",
             true);
        break;
    case SyncAction::delete_here:
        ++tally.deleted_here;
        tell(run,
             done_or_would(run, "deleted here: ", "would delete here: ") + name + ", as it was deleted on the server",
             true);
        break;
    case SyncAction::mark_deleted_there:
        ++tally.marked_deleted;
        tell_waiting(run, change, WaitingKind::deleted_there,
                     "deleted there: " + name +
                         done_or_would(run,
                                       "; the record is kept and not uploaded again (--apply-deletions deletes it "
                                       "here too)",
                                       "; the record would be kept and not uploaded again (--apply-deletions would "
                                       "delete it here too)"));
        break;
    case SyncAction::report_deleted_here:
        ++tally.marked_deleted;
        tell_waiting(run, change, WaitingKind::deleted_here,
                     "deleted here: " + name +
                         done_or_would(run, "; its card stays on the server (--apply-deletions deletes it there too)",
                                       "; its card would stay on the server (--apply-deletions would delete it "
                                       "there too)"));
        break;
    case SyncAction::conflict:
        ++tally.conflicts;
        tell_waiting(run, change, WaitingKind::conflict,
                     "conflict: " + name + ": " + conflicts_text(run, change) +
                         done_or_would(run, "; nothing changed, ", "; nothing would change, ") +
                         settling_words(run, change));
        break;
    case SyncAction::skip:
        ++tally.skipped;
        tell_waiting(run, change, WaitingKind::skipped,
                     done_or_would(run, "skipped: ", "would skip: ") + name + ": " + reason_of(run, change));
        break;
    default:
        break;
    }
}

namespace {

// "3 uploaded, 1 new here, 2 paired": what a run did.
std::string done_summary(const SyncRun& run)
{
    const SyncTally& t = run.tally;
    const std::pair<std::uint64_t, const char*> counts[] = {
        {t.uploaded, "uploaded"},
        {t.updated_here, "updated here"},
        {t.updated_there, "updated there"},
        {t.appended, "new here"},
        {t.deleted_here, "deleted here"},
        {t.deleted_there, "deleted there"},
        {t.marked_deleted, "deleted on one side only"},
        {t.adopted, "paired"},
        {t.left_there, "left on the server"},
        {t.fitted, t.fitted == 1 ? "value fitted" : "values fitted"},
        {t.conflicts, t.conflicts == 1 ? "conflict" : "conflicts"},
        {t.skipped + run.outside_count, "skipped"},
    };
    std::string told;
    for (const auto& [count, what] : counts)
        if (count > 0)
            told += (told.empty() ? "" : ", ") + std::to_string(count) + " " + what;
    return told;
}

// "would upload 3, add 1 new here; 1 conflict": what a dry run would do,
// and what waits whatever is done.
std::string dry_run_summary(const SyncRun& run)
{
    const SyncTally& t = run.tally;
    const std::pair<std::uint64_t, const char*> would[] = {
        {t.uploaded, "upload %"},
        {t.updated_here, "update % here"},
        {t.updated_there, "update % there"},
        {t.appended, "add % new here"},
        {t.deleted_here, "delete % here"},
        {t.deleted_there, "delete % there"},
        {t.adopted, "pair %"},
        {t.left_there, "leave % on the server"},
        {t.skipped + run.outside_count, "skip %"},
    };
    std::string told;
    for (const auto& [count, words] : would)
        if (count > 0) {
            std::string phrase = words;
            phrase.replace(phrase.find('%'), 1, std::to_string(count));
            told += (told.empty() ? "would " : ", ") + phrase;
        }
    std::string waiting;
    if (t.conflicts > 0)
        waiting = std::to_string(t.conflicts) + (t.conflicts == 1 ? " conflict" : " conflicts");
    if (t.marked_deleted > 0)
        waiting += (waiting.empty() ? "" : ", ") + std::to_string(t.marked_deleted) + " deleted on one side only";
    if (told.empty() && waiting.empty())
        return "in step, nothing would be done";
    return told + (told.empty() || waiting.empty() ? "" : "; ") + waiting;
}

// What a run that stopped did, what stopped it and what it left undone.
std::string stopped_summary(const SyncRun& run)
{
    std::string told = done_summary(run);
    std::string pending = pending_summary(run);
    // What stopped it, its file left out where that is the database the line names.
    const KeptError& kept = first_error_kept();
    std::string reason = kept.file.empty() || kept.file == run.file.shown ? kept.text : kept.file + ": " + kept.text;
    if (told.empty() && pending.empty())
        return "stopped before anything was changed" + (reason.empty() ? std::string() : ": " + reason);
    std::string line = "stopped" + (reason.empty() ? std::string() : ": " + reason) + "; " +
                       (told.empty() ? std::string("nothing done") : "done: " + told);
    if (!pending.empty())
        line += "; not done: " + pending;
    return line + "; the next sync goes on from here";
}

}  // namespace

void note_waiting_outside(SyncRun& run)
{
    std::string line = outside_line(run);
    if (!line.empty())
        note_waiting(run, PlannedChange{}, WaitingKind::skipped, line);
}

std::string summary_text(const SyncRun& run)
{
    if (run.failed)
        return stopped_summary(run);
    if (run.dry_run)
        return dry_run_summary(run);
    std::string told = done_summary(run);
    return told.empty() ? "in step, nothing to do" : told;
}

bool report_summary(const SyncRun& run)
{
    const SyncTally& t = run.tally;
    bool unfinished = t.conflicts > 0 || t.skipped > 0 || run.outside_count > 0;
    std::string outside = outside_line(run);
    if (!outside.empty())
        tell(run, outside, false);
    // A run that stopped tells why, what it did and what it left, never "in step".
    std::string line = summary_text(run);
    // --quiet tells only a run that stopped or left something undone.
    if (!run.quiet || run.failed || unfinished) {
        clear_progress_line();
        print_text("ktk sync: " + run.file.shown + ": " + line +
                   (run.dry_run ? " (dry run: nothing was changed)\n" : "\n"));
    }
    return unfinished;
}
