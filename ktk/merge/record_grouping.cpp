// ---- Records grouped by the person they stand for ----------------------------------------
#include "ktk/merge/record_grouping.h"

#include <algorithm>
#include <numeric>
#include <string_view>
#include <utility>

#include "ktk/merge/record_forms.h"

namespace {

// A form's hash, never 0 (which stands for none), and told apart from the
// same text as a form of another kind.
std::uint64_t hash_of_form(char kind, const std::string& form)
{
    if (form.empty())
        return 0;
    // The kind goes in ahead of the text, so that a town and a name of the same letters get
    // different keys and can be sorted in one list.
    std::uint64_t hash = add_to_fnv1a(add_to_fnv1a(fnv1a_start, std::string_view(&kind, 1)), form);
    return hash == 0 ? 1 : hash;
}

// Records joined into groups, each group knowing its valid birth number:
// two groups of two such numbers are never joined.
struct Groups {
    // A root is its own parent; size and birth_number are kept up to date at roots alone, so go
    // through root_of before reading them.
    std::vector<std::uint32_t> parent;
    std::vector<std::uint32_t> size;
    std::vector<std::uint64_t> birth_number;  // of the group, at its root
};

std::uint32_t root_of(Groups& groups, std::uint32_t r)
{
    while (groups.parent[r] != r) {
        // Each step hangs the record on its grandparent, which shortens the path for later calls;
        // even a lookup therefore writes to groups.
        groups.parent[r] = groups.parent[groups.parent[r]];
        r = groups.parent[r];
    }
    return r;
}

void join(Groups& groups, std::uint32_t a, std::uint32_t b)
{
    a = root_of(groups, a);
    b = root_of(groups, b);
    std::uint64_t first = groups.birth_number[a], second = groups.birth_number[b];
    // The numbers compared are those of whole groups: once a record without a number has joined
    // one with number A, it can't bring in a record with number B.
    if (a == b || (first != 0 && second != 0 && first != second))
        return;
    // The smaller group goes under the larger, which keeps the paths to the root short.
    if (groups.size[a] < groups.size[b])
        std::swap(a, b);
    groups.parent[b] = a;
    groups.size[a] += groups.size[b];
    // If both numbers are set they are equal by now, so taking either loses nothing.
    groups.birth_number[a] = first != 0 ? first : second;
}

// Joins the records of `keyed` (a key, a record) whose keys are equal.
void join_equal_keys(Groups& groups, std::vector<std::pair<std::uint64_t, std::uint32_t>>& keyed)
{
    std::sort(keyed.begin(), keyed.end());
    // Equal keys are neighbours after the sort, so joining neighbours is enough: three records of
    // one key take two joins, not three pairs.
    for (std::size_t i = 1; i < keyed.size(); ++i)
        if (keyed[i].first == keyed[i - 1].first)
            join(groups, keyed[i - 1].second, keyed[i].second);
}

// The records of one name: joined where a fact agrees; those without
// facts join the group of the others when there is one.
void join_one_name(Groups& groups, const std::vector<RecordFacts>& facts, const std::uint32_t* members,
                   std::size_t count, std::vector<std::pair<std::uint64_t, std::uint32_t>>& keyed)
{
    keyed.clear();
    for (std::size_t i = 0; i < count; ++i) {
        const RecordFacts& record = facts[members[i]];
        // Both telephones are hashed as one kind, so a home number meets another record's work
        // number. A record with the same number twice is joined with itself, which join ignores.
        for (std::uint64_t fact : {record.birth_number, record.town, record.phones[0], record.phones[1]})
            if (fact != 0)
                keyed.emplace_back(fact, members[i]);
    }
    join_equal_keys(groups, keyed);
    std::uint32_t found = 0, without = 0;
    bool several = false, any = false;
    bool any_without = false;
    for (std::size_t i = 0; i < count; ++i) {
        // holds_facts is tested rather than the hashes, because a birth number that isn't valid
        // has hash 0 and still counts as a fact: such a record isn't free to join whatever group
        // its name has.
        if (!facts[members[i]].holds_facts) {
            // Records without facts are chained to one another first, so that one join after the
            // loop moves them all.
            if (any_without)
                join(groups, without, members[i]);
            without = members[i];
            any_without = true;
            continue;
        }
        std::uint32_t root = root_of(groups, members[i]);
        // The joins in this loop touch just the records without facts, so the roots compared here
        // stay put; a second root means that the name has several groups.
        several = several || (any && root != found);
        found = root;
        any = true;
    }
    // With one JAN NOVAK in KOSICE and another in PRESOV, several is true and a bare JAN NOVAK is
    // left out of both.
    if (any_without && any && !several)
        join(groups, found, without);
}

// The hash of a name of two words at least; 0 for any other.
std::uint64_t name_hash(const StoredRecord& record)
{
    std::string name = name_form(record);
    // name_form puts one blank between words, so a blank in it proves two words; a lone "jan" gets
    // 0 and takes no part in grouping by name.
    return name.find(' ') != std::string::npos ? hash_of_form('n', name) : 0;
}

std::uint64_t birth_number_hash(const StoredRecord& record)
{
    return hash_of_form('b', birth_number_form(record[field_birth_number]));
}

}  // namespace

RecordFacts facts_of(const StoredRecord& record)
{
    RecordFacts facts;
    facts.name = name_hash(record);
    facts.birth_number = birth_number_hash(record);
    facts.town = hash_of_form('t', compared_form(field_town, record[field_town]));
    facts.phones[0] = hash_of_form('p', compared_form(field_home_telephone, record[field_home_telephone]));
    facts.phones[1] = hash_of_form('p', compared_form(field_work_telephone, record[field_work_telephone]));
    // compared_form falls back on text for a number that isn't valid, so this is true where the
    // birth_number hash is 0 but something was written.
    facts.holds_facts = facts.town != 0 || facts.phones[0] != 0 || facts.phones[1] != 0 ||
                        !compared_form(field_birth_number, record[field_birth_number]).empty();
    return facts;
}

void add_grouping_keys(GroupingKeys& keys, std::uint32_t r, const StoredRecord& record)
{
    if (std::uint64_t name = name_hash(record))
        keys.names.emplace_back(name, r);
    if (std::uint64_t birth_number = birth_number_hash(record))
        keys.birth_numbers.emplace_back(birth_number, r);
}

std::vector<std::uint32_t> records_to_group(GroupingKeys& keys)
{
    std::vector<std::uint32_t> shared;
    for (auto* keyed : {&keys.names, &keys.birth_numbers}) {
        std::sort(keyed->begin(), keyed->end());
        // After the sort a record shares its key if the neighbour on either side has it; both
        // sides are looked at so that the first and last of a run are kept too.
        for (std::size_t i = 0; i < keyed->size(); ++i)
            if ((i > 0 && (*keyed)[i - 1].first == (*keyed)[i].first) ||
                (i + 1 < keyed->size() && (*keyed)[i + 1].first == (*keyed)[i].first))
                shared.push_back((*keyed)[i].second);
        *keyed = {};
    }
    // A record that shares both its name and its birth number was added twice; unique drops
    // repeats just where they are adjacent, hence the sort, which also restores file order.
    std::sort(shared.begin(), shared.end());
    shared.erase(std::unique(shared.begin(), shared.end()), shared.end());
    return shared;
}

std::vector<std::vector<std::uint32_t>> group_records(const std::vector<RecordFacts>& facts)
{
    auto count = static_cast<std::uint32_t>(facts.size());
    Groups groups;
    groups.parent.resize(count);
    std::iota(groups.parent.begin(), groups.parent.end(), 0u);
    groups.size.assign(count, 1);
    groups.birth_number.resize(count);
    for (std::uint32_t r = 0; r < count; ++r)
        groups.birth_number[r] = facts[r].birth_number;

    std::vector<std::pair<std::uint64_t, std::uint32_t>> keyed, within;
    // Equal birth numbers are joined here across the whole list, as the pass by name below sees
    // the records of one name at a time.
    for (std::uint32_t r = 0; r < count; ++r)
        if (facts[r].birth_number != 0)
            keyed.emplace_back(facts[r].birth_number, r);
    join_equal_keys(groups, keyed);

    keyed.clear();
    for (std::uint32_t r = 0; r < count; ++r)
        if (facts[r].name != 0)
            keyed.emplace_back(facts[r].name, r);
    std::sort(keyed.begin(), keyed.end());
    std::vector<std::uint32_t> members;
    for (std::size_t start = 0; start < keyed.size();) {
        std::size_t end = start + 1;
        while (end < keyed.size() && keyed[end].first == keyed[start].first)
            ++end;
        // An equal name doesn't join by itself: the run from start up to end goes to
        // join_one_name, which looks for a further fact. A run of one has nobody to join.
        if (end - start > 1) {
            members.clear();
            for (std::size_t i = start; i < end; ++i)
                members.push_back(keyed[i].second);
            join_one_name(groups, facts, members.data(), members.size(), within);
        }
        start = end;
    }
    keyed = {};

    // The groups in the order of their first records.
    std::vector<std::vector<std::uint32_t>> found;
    std::vector<std::int32_t> group_of_root(count, -1);
    // Going up through the places puts the records of a group in file order, and numbers the
    // groups by their first records.
    for (std::uint32_t r = 0; r < count; ++r) {
        std::uint32_t root = root_of(groups, r);
        if (groups.size[root] < 2)
            continue;
        if (group_of_root[root] < 0) {
            group_of_root[root] = static_cast<std::int32_t>(found.size());
            found.emplace_back();
        }
        found[static_cast<std::size_t>(group_of_root[root])].push_back(r);
    }
    return found;
}
