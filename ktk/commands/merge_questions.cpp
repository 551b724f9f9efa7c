// ---- ktk merge's questions on a terminal -------------------------------------------------
#include "ktk/commands/merge_questions.h"

#include "ktk/text/terminal_output.h"
#include "ktk/text/text_codes.h"

namespace {

enum class Answer { yes, no, quit };

constexpr char help_text[] = "y - merge this group\n"
                             "n - leave this group as it is\n"
                             "q - leave this group and every group after it; merge those answered y\n"
                             "1, 2, ... - keep that value of the field\n";

// The answer to a question with `choices` values to pick from (0 for a
// question of y or n alone): the value's place from 0, or -1 for y, and
// no or quit. Asked again until the answer is one of them.
Answer ask(const std::string& question, std::size_t choices, int& chosen)
{
    std::string asked = question;
    asked.append(" [").append(choices > 0 ? "1-" + std::to_string(choices) + ",n,q,?" : "y,n,q,?").append("]? ");
    for (;;) {
        std::string answer;
        if (!ask_on_terminal(asked, answer))
            return Answer::quit;
        chosen = -1;
        if (answer == "q")
            return Answer::quit;
        if (answer == "n")
            return Answer::no;
        if (answer == "y" && choices == 0)
            return Answer::yes;
        if (choices > 0 && !answer.empty() && answer.find_first_not_of("0123456789") == std::string::npos &&
            answer.size() < 6) {
            int number = std::stoi(answer);
            if (number >= 1 && static_cast<std::size_t>(number) <= choices) {
                chosen = number - 1;
                return Answer::yes;
            }
        }
        print_text(help_text);
    }
}

// The first field that disagrees; -1 for none.
int disagreeing_field(const MergeGroup& group)
{
    for (int field = 0; field < field_count; ++field)
        if (group.merged.how[field] == FieldMerge::disagrees)
            return field;
    return -1;
}

// Asks which value each disagreeing field keeps (a choice may make another
// field disagree: one name field chosen, the other goes its own way); yes
// once none disagrees, with `asked` when some field was asked about.
Answer settle_fields(const RecordChange& change, MergeGroup& group, bool& asked)
{
    asked = false;
    for (int field = disagreeing_field(group); field >= 0; field = disagreeing_field(group)) {
        std::vector<std::size_t> holders;  // the records that have a value, by their place in the group
        std::string list;
        for (std::size_t r = 0; r < group.records.size(); ++r) {
            if (group.records[r][field].empty())
                continue;
            holders.push_back(r);
            std::string value;
            append_display_from_cp852(value, group.records[r][field]);
            list += "  " + std::to_string(holders.size()) + ") " + value + " (record " +
                    record_title(change, group.places[r]) + ")\n";
        }
        print_text(std::string(field_name(field)) + " disagrees:\n" + list);
        int chosen = -1;
        Answer answer = ask("Which " + std::string(field_name(field)) + " to keep", holders.size(), chosen);
        if (answer != Answer::yes)
            return answer;
        asked = true;
        group.choices[static_cast<std::size_t>(field)] = static_cast<int>(holders[static_cast<std::size_t>(chosen)]);
        merge_group(group);
    }
    return Answer::yes;
}

}  // namespace

void ask_about_groups(const RecordChange& change, std::vector<MergeGroup>& groups, std::vector<MergeGroup>& accepted)
{
    int columns = output_columns();
    for (MergeGroup& group : groups) {
        print_text(merge_table(shown_group(change, group), columns));
        bool asked = false;
        Answer answer = settle_fields(change, group, asked);
        if (answer == Answer::yes) {
            if (asked)
                print_text(merge_table(shown_group(change, group), columns));
            int chosen = -1;
            answer = ask("Merge group " + std::to_string(group.number), 0, chosen);
        }
        if (answer == Answer::quit)
            return;
        if (answer == Answer::yes)
            accepted.push_back(group);
        print_text("\n");
    }
}
