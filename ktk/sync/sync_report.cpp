// ---- What ktk sync tells: a line per change, and a summary ------------------------------------
#include "ktk/sync/sync_report.h"

#include <algorithm>
#include <cstdio>

#include "book_files/field_table.h"
#include "ktk/sync/sync_run.h"
#include "ktk/sync/sync_waiting.h"
#include "ktk/text/messages.h"
#include "ktk/text/terminal_output.h"
#include "ktk/text/text_codes.h"
#include "platform/terminal_width/terminal_width.h"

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

void tell(const SyncRun& run, const std::string& line)
{
    print_text((run.dry_run ? "dry run: " : "") + line + "\n");
}

// A line of what waits to be settled: told, and noted for the state.
void tell_waiting(SyncRun& run, const PlannedChange& change, WaitingKind kind, const std::string& line)
{
    tell(run, line);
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

// A card left on the server, paired with no record: why, as its card shows
// it, else as the last run told it.
std::string left_there_line(SyncRun& run, const PlannedChange& change, const std::string& name)
{
    if (change.card < 0) {
        std::string before = told_before(run, entry_at(run, change.entry).href, WaitingKind::left_there);
        return before.empty() ? "left on the server: " + name + ": nothing for a record" : before;
    }
    const CardProjection projection = card_details(run, change.card).projection;
    return "left on the server: " + name + ": " +
           (projection.is_group           ? std::string("a group card, not a person")
            : projection.left_out.empty() ? std::string("nothing storable")
                                          : "nothing storable (not stored: " + projection.left_out + ")");
}

void tell_fitted(SyncRun& run, const std::string& name, const FittedValue& value)
{
    ++run.tally.fitted;
    tell(run, "fitted: " + name + ": field \"" + std::string(field_name(value.field)) +
                  "\": " + quoted_input(value.before) + " \u2192 " + quoted_input(value.after));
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
// line (empty for none).
std::string outside_line(const SyncRun& run)
{
    if (run.outside_count == 0)
        return {};
    std::string names;
    for (const std::string& shown : run.outside_shown)
        names += (names.empty() ? "" : ", ") + shown;
    if (run.outside_count > run.outside_shown.size())
        names += " and " + std::to_string(run.outside_count - run.outside_shown.size()) + " more";
    return "skipped: " + std::to_string(run.outside_count) + (run.outside_count == 1 ? " href" : " hrefs") +
           " of the server's listing outside the address book " + run.book + ", left alone: " + names;
}

}  // namespace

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
        tell(run, "uploaded: " + name);
        tell_fitted_there(run, change, name, true);
        break;
    case SyncAction::update_there:
        ++tally.updated_there;
        tell(run, "updated there: " + name);
        tell_fitted_there(run, change, name, false);
        break;
    case SyncAction::update_here:
    case SyncAction::update_both:
        ++tally.updated_here;
        tell(run, "updated here: " + name);
        tell_fitted_here(run, change, name);
        break;
    case SyncAction::append:
    case SyncAction::append_here:
        ++tally.appended;
        tell(run, "updated here: " + name + ", a card new to this database, appended");
        tell_fitted_here(run, change, name);
        break;
    case SyncAction::leave_there:
        ++tally.left_there;
        tell_waiting(run, change, WaitingKind::left_there, left_there_line(run, change, name));
        break;
    case SyncAction::delete_there:
        ++tally.deleted_there;
        tell(run, "deleted there: " + name + ", as it was deleted here");
        break;
    case SyncAction::delete_here:
        ++tally.deleted_here;
        tell(run, "deleted here: " + name + ", as it was deleted on the server");
        break;
    case SyncAction::mark_deleted_there:
        ++tally.marked_deleted;
        tell_waiting(run, change, WaitingKind::deleted_there,
                     "deleted there: " + name +
                         "; the record is kept and not uploaded again (--apply-deletions deletes it here too)");
        break;
    case SyncAction::report_deleted_here:
        ++tally.marked_deleted;
        tell_waiting(run, change, WaitingKind::deleted_here,
                     "deleted here: " + name +
                         "; its card stays on the server (--apply-deletions deletes it there too)");
        break;
    case SyncAction::conflict:
        ++tally.conflicts;
        tell_waiting(run, change, WaitingKind::conflict,
                     "conflict: " + name + ": " + conflicts_text(run, change) + "; nothing changed, " +
                         settling_words(run, change));
        break;
    case SyncAction::skip:
        ++tally.skipped;
        tell_waiting(run, change, WaitingKind::skipped, "skipped: " + name + ": " + reason_of(run, change));
        break;
    default:
        break;
    }
}

void show_progress(const char* what, std::uint64_t done, std::uint64_t total)
{
    constexpr std::uint64_t few_hundred = 300;
    constexpr std::uint64_t step = 50;
    static const bool on_terminal = error_output_is_terminal();
    if (!on_terminal || total <= few_hundred || (done % step != 0 && done != total))
        return;
    std::fflush(stdout);
    if (done >= total)
        std::fprintf(stderr, "\r\033[K");
    else
        std::fprintf(stderr, "\rktk sync: %s %llu of %llu", what, static_cast<unsigned long long>(done),
                     static_cast<unsigned long long>(total));
    std::fflush(stderr);
}

void note_waiting_outside(SyncRun& run)
{
    std::string line = outside_line(run);
    if (!line.empty())
        note_waiting(run, PlannedChange{}, WaitingKind::skipped, line);
}

std::string summary_text(const SyncRun& run)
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
    if (!run.failed)
        return told.empty() ? "in step, nothing to do" : told;
    // A run that stopped tells what it did and what it left, never "in step".
    std::string pending = pending_summary(run);
    std::string line = told.empty() && pending.empty() ? "stopped before anything was changed"
                                                       : "stopped: " + (told.empty() ? "nothing done" : told);
    if (!pending.empty())
        line += "; not done: " + pending;
    line += told.empty() && pending.empty() ? "" : "; the next sync goes on from here";
    return line;
}

bool report_summary(const SyncRun& run)
{
    std::string outside = outside_line(run);
    if (!outside.empty())
        tell(run, outside);
    print_text("ktk sync: " + run.file.shown + ": " + summary_text(run) +
               (run.dry_run ? " (dry run: nothing was changed)\n" : "\n"));
    const SyncTally& t = run.tally;
    return t.conflicts > 0 || t.skipped > 0 || run.outside_count > 0;
}
