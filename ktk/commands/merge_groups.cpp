// ---- The groups that ktk merge works on -------------------------------------------------
#include "ktk/commands/merge_groups.h"

#include <algorithm>
#include <map>

#include "ktk/text/messages.h"
#include "ktk/text/terminal_output.h"

namespace {

// Builds the groups for ktk merge and merges the records of each. find_merge_groups takes them
// from the record lists or from the keys, the latter narrowed by group number, then enters the
// --take choices, and last reads the records and merges them; the order matters, as choices need
// the places and merging needs the choices. Places count from 1 while the snapshot is read from 0,
// hence the steps of one between them. A step that fails ends the search with false, and the
// caller abandons the change.
constexpr char unreadable[] = "could not be read again as it was read; nothing was changed";

// The groups that the records make, numbered from 1: of those that share
// a name or a birth number with another, the only ones read again. False
// after reporting a record that cannot be read again.
bool groups_of_records(RecordChange& change, GroupingKeys& keys, std::vector<MergeGroup>& groups)
{
    // The keys only narrow the records down to candidates; what is grouped in the end is decided
    // by group_records from facts read afresh.
    std::vector<std::uint32_t> places = records_to_group(keys);
    std::vector<RecordFacts> facts;
    facts.reserve(places.size());
    StoredRecord record;
    for (std::uint32_t r : places) {
        if (!snapshot_record(change.snapshot, r, record)) {
            report_error(change.file.shown, unreadable);
            return false;
        }
        facts.push_back(facts_of(record));
    }
    for (const std::vector<std::uint32_t>& found : group_records(facts)) {
        MergeGroup group;
        group.number = groups.size() + 1;
        // group_records answers with indexes into facts, which runs parallel to places: with
        // places 3, 8 and 20 (from 0), a found group of 0 and 2 becomes records 4 and 21.
        for (std::uint32_t i : found)
            group.places.push_back(places[i] + 1);
        groups.push_back(std::move(group));
    }
    return true;
}

// Those numbered with --group, in the order of their numbers.
bool groups_numbered(const RecordChange& change, const std::vector<long>& numbers, std::vector<MergeGroup>& groups)
{
    std::vector<MergeGroup> chosen;
    for (long number : numbers) {
        // Tested before the index is formed below, since number - 1 must lie within groups.
        if (number < 1 || static_cast<std::size_t>(number) > groups.size()) {
            report_error(change.file.shown, "holds no group " + std::to_string(number) + " (" +
                                                std::to_string(groups.size()) +
                                                " found; ktk merge without --apply shows them)");
            return false;
        }
        // A number given twice takes its group once.
        auto& group = groups[static_cast<std::size_t>(number - 1)];
        // A number of 0 marks a group as already taken. The copy in chosen is made before the
        // mark, so it keeps its number: 2, 2, 5 gives groups 2 and 5, still called so in messages.
        if (group.number != 0)
            chosen.push_back(group);
        group.number = 0;
    }
    groups = std::move(chosen);
    return true;
}

// The groups that --records names: "4,17" is one, of records 4 and 17.
bool groups_named(const RecordChange& change, const std::vector<std::string>& lists, std::vector<MergeGroup>& groups)
{
    std::map<std::uint64_t, std::string> named;  // each place, by the list that named it
    for (const std::string& list : lists) {
        MergeGroup group;
        group.number = groups.size() + 1;
        std::size_t at = 0;
        // For "4,17" the first turn cuts out "4" and moves at to 2, the second finds no comma,
        // takes "17" and ends. A comma at the end leaves one more, empty piece, which
        // place_of_record has to judge.
        for (;;) {
            std::size_t comma = list.find(',', at);
            std::string number = list.substr(at, comma == std::string::npos ? std::string::npos : comma - at);
            std::uint64_t place = 0;
            if (!place_of_record(change, number, place))
                return false;
            // One map serves all the lists, because a record in two groups could be kept by one
            // and removed by the other in the same rewrite. If the place is there already, emplace
            // leaves it alone and where gives the list that named it first.
            auto [where, added] = named.emplace(place, list);
            if (!added) {
                report_error(change.file.shown, "record " + number + " is named twice (--records " + where->second +
                                                    (where->second == list ? "" : ", --records " + list) + ")");
                return false;
            }
            group.places.push_back(place);
            if (comma == std::string::npos)
                break;
            at = comma + 1;
        }
        if (group.places.size() < 2) {
            report_error(change.file.shown, "--records " + list + " names one record; a merge takes two or more");
            return false;
        }
        // write_merges keeps the first place and removes the rest, so "17,4" must merge into the
        // earlier of the two records, as "4,17" does.
        std::sort(group.places.begin(), group.places.end());
        groups.push_back(std::move(group));
    }
    return true;
}

// Takes "N:FIELD" into the choices of the group that holds record N.
bool take_choice(const RecordChange& change, const std::string& argument, std::vector<MergeGroup>& groups)
{
    std::string take = utf8_from_argument(argument);
    std::size_t colon = take.find(':');
    // A missing colon and an unknown field both end as -1 and share one message.
    int field = colon == std::string::npos ? -1 : field_named(take.substr(colon + 1));
    if (colon == std::string::npos || field < 0) {
        report_error(change.file.shown, "--take " + quoted_input(take) +
                                            " is no N:FIELD (a record's number and a field: " + field_list() + ")");
        return false;
    }
    std::string number = take.substr(0, colon);
    std::uint64_t place = 0;
    if (!place_of_record(change, number, place))
        return false;
    for (MergeGroup& group : groups) {
        auto found = std::find(group.places.begin(), group.places.end(), place);
        if (found == group.places.end())
            continue;
        // The choice is the record's position within the group, not its place in the file: in a
        // group of places 4, 9 and 17, taking from place 17 stores 2.
        int chosen = static_cast<int>(found - group.places.begin());
        int& choice = group.choices[static_cast<std::size_t>(field)];
        // A negative choice means none yet. The same choice given twice passes; two different
        // records for one field do not.
        if (choice >= 0 && choice != chosen) {
            report_error(change.file.shown, "group " + std::to_string(group.number) + " is given two values of " +
                                                std::string(field_name(field)) + " (--take)");
            return false;
        }
        choice = chosen;
        return true;
    }
    // Also reached for a record whose group was found but not selected with --group, as groups
    // then holds only the selected ones.
    report_error(change.file.shown,
                 "record " + number + " is in no group to merge (--take " + quoted_input(take) + ")");
    return false;
}

}  // namespace

bool find_merge_groups(RecordChange& change, const MergeSelection& selection, GroupingKeys& keys,
                       std::vector<MergeGroup>& groups)
{
    groups.clear();
    if (!selection.record_lists.empty()) {
        if (!groups_named(change, selection.record_lists, groups))
            return false;
    } else if (!groups_of_records(change, keys, groups) ||
               (!selection.groups.empty() && !groups_numbered(change, selection.groups, groups))) {
        return false;
    }
    for (const std::string& take : selection.takes)
        if (!take_choice(change, take, groups))
            return false;
    // Only the groups that remain have their records read in full. They are stored in the order of
    // places, which the choices count on.
    for (MergeGroup& group : groups) {
        group.records.resize(group.places.size());
        for (std::size_t i = 0; i < group.places.size(); ++i)
            if (!snapshot_record(change.snapshot, group.places[i] - 1, group.records[i])) {
                report_error(change.file.shown, unreadable);
                return false;
            }
        merge_group(group);
    }
    return true;
}

// Works out merged afresh from the records and the present choices, so it can be called after each
// changed choice, as settle_fields does.
void merge_group(MergeGroup& group)
{
    group.merged = merge_records(group.records, group.choices);
}

// The place must be from 1 to the number of records; 0 would wrap around to a huge index.
std::string record_title(const RecordChange& change, std::uint64_t place)
{
    std::int32_t number = change.snapshot.numbers[place - 1];
    return number == no_record_number ? std::string("?") : std::to_string(number);
}

// The titles follow the order of places, as the records do, so title i belongs to record i.
ShownGroup shown_group(const RecordChange& change, const MergeGroup& group)
{
    ShownGroup shown;
    shown.number = group.number;
    for (std::uint64_t place : group.places)
        shown.titles.push_back(record_title(change, place));
    shown.records = group.records;
    shown.merged = group.merged;
    return shown;
}
