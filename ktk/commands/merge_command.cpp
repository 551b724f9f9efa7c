// ---- ktk merge: near-duplicates found, shown side by side, merged -----------------------------
#include <algorithm>
#include <memory>

#include "book_files/counter_text.h"
#include "ktk/commands/command_options.h"
#include "ktk/commands/commands.h"
#include "ktk/commands/merge_groups.h"
#include "ktk/commands/merge_questions.h"
#include "ktk/commands/record_changing.h"
#include "ktk/database/konfig_file.h"
#include "ktk/text/messages.h"
#include "ktk/text/terminal_output.h"

namespace {

// Carries out ktk merge: the options become a selection, the database is read, find_merge_groups
// builds the groups, and run_merge then goes one of three ways: straight to write_merges with
// --apply, through ask_and_merge on a terminal, or to preview. A RecordChange carries the opened
// database along, and once opened it ends in abandon_record_change or finish_record_change. Asking
// uses two of them: one read without the lock for the questions, and one opened afterwards for
// writing, which takes over the answers only if still_as_read holds.
constexpr int exit_groups_left = 3;  // a group was left, its values disagreeing

// What ktk merge is given.
struct MergeLine {
    std::string database;
    bool apply = false;                     // --apply
    bool preview = false;                   // --preview: never ask
    std::vector<std::string> groups;        // --group N ...
    std::vector<std::string> record_lists;  // --records N,N... ...
    std::vector<std::string> takes;         // --take N:FIELD ...
    std::string konfig;                     // --konfig; empty without
};

// The options as a selection of groups; false after reporting one that is
// none.
bool selection_of(const MergeLine& line, MergeSelection& selection)
{
    // find_merge_groups looks at the record lists first and would pass over the group numbers
    // without a word, so both together are refused here.
    if (!line.groups.empty() && !line.record_lists.empty()) {
        report_error(line.database, "--group numbers the groups found, --records names one: give one or the other");
        return false;
    }
    for (const std::string& given : line.groups) {
        // std::stol stops at the first character that is no digit, so the whole text was a number
        // only if end reaches its size: "3x" gives 3 with end 1 of 2 and is refused. Text without
        // digits, or too large for a long, throws and is refused by way of end 0.
        std::size_t end = 0;
        long number = 0;
        try {
            number = std::stol(given, &end);
        } catch (const std::exception&) {
            end = 0;
        }
        if (end == 0 || end != given.size() || number < 1) {
            report_error(line.database, "--group " + quoted_input(given) + " is no group's number");
            return false;
        }
        selection.groups.push_back(number);
    }
    // groups_numbered takes the numbers as they come, so this sort is what puts the chosen groups
    // in order. Numbers given twice stay in and are dropped there.
    std::sort(selection.groups.begin(), selection.groups.end());
    selection.record_lists = line.record_lists;
    selection.takes = line.takes;
    return true;
}

void print_tables(const RecordChange& change, const std::vector<MergeGroup>& groups)
{
    int columns = output_columns();
    for (const MergeGroup& group : groups)
        print_text(merge_table(shown_group(change, group), columns) + "\n");
}

// Only 1 takes the singular: 0 gives "0 groups".
std::string counted(std::size_t count, const char* one, const char* many)
{
    return std::to_string(count) + " " + (count == 1 ? one : many);
}

// The groups shown, and what --apply would do with them.
int preview(RecordChange& change, const std::vector<MergeGroup>& groups)
{
    print_tables(change, groups);
    // Groups that disagree are only counted and told of; they do not change the exit code of a
    // preview, as exit_groups_left comes from write_merges alone.
    std::size_t left = static_cast<std::size_t>(std::count_if(
        groups.begin(), groups.end(), [](const MergeGroup& group) { return merge_disagrees(group.merged); }));
    std::string told = change.file.shown + ": " + counted(groups.size(), "group", "groups") + " of records to merge";
    if (left > 0)
        told += ", " + std::to_string(left) + " of them with values that disagree (--take settles them)";
    report_note(told + "; nothing was changed (--apply merges)");
    abandon_record_change(change);
    return finish_output() ? exit_success : exit_failure;
}

// Writes the groups whose values do not disagree, merged, and tells what
// it merged and what it left. The change holds the lock.
int write_merges(RecordChange& change, const std::vector<MergeGroup>& groups, const std::string& konfig)
{
    // Collects the whole change first, by the places in the file as it was read, so that one
    // rewrite does all the groups.
    RecordChanges changes;
    std::vector<std::vector<std::uint64_t>> merged;
    std::vector<const MergeGroup*> done, left;
    for (const MergeGroup& group : groups) {
        if (merge_disagrees(group.merged)) {
            left.push_back(&group);
            continue;
        }
        done.push_back(&group);
        merged.push_back(group.places);
        // The places are in file order, so the merged record stays where the group's first one
        // was: for places 4, 17 and 30, record 4 gets the merged values and 17 and 30 are removed.
        changes.replaced[group.places.front()] = group.merged.values;
        changes.removed.insert(group.places.begin() + 1, group.places.end());
    }
    // Worded before the change is finished or abandoned, because shown_group takes the records'
    // numbers from its snapshot.
    std::vector<std::string> told;
    told.reserve(left.size());
    for (const MergeGroup* group : left)
        told.push_back("group " + std::to_string(group->number) + ": " +
                       disagreements_text(shown_group(change, *group)));
    // With every group left there is nothing to rewrite, so the change is given up and no backup
    // is named. Failed output outranks the code for groups left.
    if (done.empty()) {
        abandon_record_change(change);
        for (const std::string& text : told)
            print_text(text + "\n");
        report_note(change.file.shown + ": no group merged; nothing was changed");
        return !finish_output() ? exit_failure : left.empty() ? exit_success : exit_groups_left;
    }
    // Only the first half of each sentence, with the old numbers. The second half needs the new
    // place, which is known after the rewrite, and nothing is told as merged before that has
    // succeeded.
    std::vector<std::string> merges_told;
    merges_told.reserve(done.size());
    for (const MergeGroup* group : done)
        merges_told.push_back("group " + std::to_string(group->number) + ": " +
                              records_named(shown_group(change, *group).titles) + " merged into one, ");
    RewriteResult result;
    if (!finish_record_change(change, changes, result, &merged))
        return exit_failure;
    // new_place is indexed from 0 by the old place: a group whose first place is 7 looks up
    // new_place[6]. merges_told runs parallel to done, so i serves both.
    for (std::size_t i = 0; i < done.size(); ++i)
        print_text(merges_told[i] + "now record " + std::to_string(result.new_place[done[i]->places.front() - 1]) +
                   "\n");
    for (const std::string& text : told)
        print_text(text + "\n");
    // A group of n records removes n - 1: groups of 3 and 2 records count as 3 removed.
    report_note(change.file.shown + ": " + counted(done.size(), "group", "groups") + " merged, " +
                counted(changes.removed.size(), "record", "records") + " removed, the records after renumbered, " +
                std::to_string(result.records) + " left; the old file is kept as " + result.backup);
    // The database is already rewritten here, so a counter that cannot be written ends in
    // exit_failure with the merge in place.
    bool counter_written = false;
    if (!konfig.empty() && !keep_counter_in_step(konfig, result.last_number, counter_written))
        return exit_failure;
    if (counter_written)
        report_note(konfig + ": the counter is now " + text_from_count(result.last_number));
    if (!finish_output())
        return exit_failure;
    return left.empty() ? exit_success : exit_groups_left;
}

// Whether the database read under the lock begins with the records of the
// one read before, at their places: what was answered still holds.
bool still_as_read(const DatabaseSnapshot& before, const DatabaseSnapshot& now)
{
    // Records added at the end meanwhile are no hindrance: with 100 read before and 102 now, the
    // first 100 are compared. The size is tested first because std::equal reads as many hashes
    // from now as before holds.
    std::size_t count = before.hashes.size();
    return now.hashes.size() >= count && std::equal(before.hashes.begin(), before.hashes.end(), now.hashes.begin()) &&
           std::equal(before.starts.begin(), before.starts.end(), now.starts.begin());
}

// Asks group by group, then merges what was answered under the lock.
int ask_and_merge(RecordChange& read, std::vector<MergeGroup>& groups, const MergeLine& line)
{
    // Copies of the groups answered y, with their choices and merged values, so they outlast the
    // first reading.
    std::vector<MergeGroup> accepted;
    ask_about_groups(read, groups, accepted);
    if (accepted.empty()) {
        abandon_record_change(read);
        report_note(read.file.shown + ": nothing was changed");
        return finish_output() ? exit_success : exit_failure;
    }
    // Opened without a taker, since the groups are not looked for again: the accepted ones bring
    // their places and merged values from the first reading.
    RecordChange change;
    if (!open_record_change(change, line.database)) {
        abandon_record_change(read);
        return exit_failure;
    }
    // Compared before the first reading is given up, as both snapshots are needed.
    bool holds = still_as_read(read.snapshot, change.snapshot);
    abandon_record_change(read);
    if (!holds) {
        abandon_record_change(change);
        report_error(change.file.shown, "was changed while the questions were answered; nothing was changed "
                                        "(ktk merge asks again)");
        return exit_failure;
    }
    return write_merges(change, accepted, line.konfig);
}

}  // namespace

int run_merge(const MergeLine& line)
{
    MergeSelection selection;
    if (!selection_of(line, selection))
        return exit_failure;
    // Read only to learn early whether it can be read; its contents are not used here. Otherwise a
    // wrong --konfig would show only after the database was rewritten.
    if (!line.konfig.empty()) {
        KonfigLines konfig;
        if (!read_konfig(line.konfig, konfig))
            return exit_failure;
    }
    bool asking = !line.apply && !line.preview && asking_on_terminal();
    // Only --apply changes the database without asking first: it holds the
    // lock from the first read. A preview holds none, and asks with none
    // held, so that record entry in kartoteka never waits for an answer.
    // Each record is looked at once, as it is read: what grouping keeps of it
    // is a name's and a birth number's hash.
    GroupingKeys keys;
    // Left empty with --records, where the groups are named and no keys are needed. Otherwise it
    // fills keys during the opening below, with r counted from 0.
    RecordTaker take;
    if (selection.record_lists.empty())
        take = [&keys](std::size_t r, const StoredRecord& record) {
            add_grouping_keys(keys, static_cast<std::uint32_t>(r), record);
        };
    RecordChange change;
    bool opened = line.apply ? open_record_change(change, line.database, take)
                             : open_records_to_read(change, line.database, take);
    if (!opened)
        return exit_failure;
    std::vector<MergeGroup> groups;
    if (!find_merge_groups(change, selection, keys, groups)) {
        abandon_record_change(change);
        return exit_failure;
    }
    // Finding nothing to merge is a success, not an error.
    if (groups.empty()) {
        abandon_record_change(change);
        report_note(change.file.shown + ": no records to merge; nothing was changed");
        return finish_output() ? exit_success : exit_failure;
    }
    if (line.apply)
        return write_merges(change, groups, line.konfig);
    if (asking)
        return ask_and_merge(change, groups, line);
    return preview(change, groups);
}

// The options write into the members of line when the command line is parsed, after this function
// has returned. The returned function shares ownership of line, which keeps it alive until the
// command has run.
CommandRun add_merge_options(CLI::App& command)
{
    auto line = std::make_shared<MergeLine>();
    add_database_option(command, line->database);
    add_flag_option(command, "--apply", line->apply,
                    "merge every group whose values do not disagree (without it, the groups are shown, and on a "
                    "terminal asked about one by one)");
    add_flag_option(command, "--preview", line->preview, "only show the groups, also on a terminal; never ask");
    add_repeated_option(command, "--group", line->groups, "N, only the group numbered N (as shown without --apply)");
    add_repeated_option(command, "--records", line->record_lists,
                        "N,N,..., these records as one group, whatever the rules find");
    add_repeated_option(command, "--take", line->takes,
                        "N:FIELD, the field takes the value of record N in its group (settles a disagreement)");
    add_text_option(command, "--konfig", line->konfig, "also write the new counter into this konfig.dtb");
    return [line] { return run_merge(*line); };
}
