// ---- The options of ktk's commands, on CLI11's command line ---------------------------------
#include "ktk/commands/command_options.h"

#include <CLI/CLI.hpp>

#include "ktk/formats/contact_formats.h"

namespace {

// Gives back the option it was handed, required or not, so that callers can chain further settings
// such as check().
CLI::Option* needed(CLI::Option* option, Need need)
{
    return need == Need::required ? option->required() : option;
}

}  // namespace

// CLI11 keeps a reference to `database` and fills it while parsing, so the string must outlive
// this call; the same holds for the value of each option below.
void add_database_option(CLI::App& command, std::string& database)
{
    command.add_option("FILE", database, "the database file (.ktk)")->required();
}

void add_text_option(CLI::App& command, const std::string& name, std::string& value, const std::string& help, Need need)
{
    needed(command.add_option(name, value, help), need);
}

void add_choice_option(CLI::App& command, const std::string& name, std::string& value, const std::string& help,
                       const std::vector<std::string>& choices, Need need)
{
    needed(command.add_option(name, value, help), need)->check(CLI::IsMember(choices));
}

void add_texts_option(CLI::App& command, const std::string& name, std::vector<std::string>& values,
                      const std::string& help, Need need)
{
    needed(command.add_option(name, values, help), need);
}

void add_repeated_option(CLI::App& command, const std::string& name, std::vector<std::string>& values,
                         const std::string& help, const std::string& shown_as)
{
    CLI::Option* option = command.add_option(name, values, help);
    // A vector option would otherwise take several texts after one mention and could swallow a
    // positional that follows. expected(1) limits each mention to one text, and TakeAll keeps
    // those of all mentions.
    option->expected(1)->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
    if (!shown_as.empty())
        option->type_name(shown_as);
}

void add_number_option(CLI::App& command, const std::string& name, long& value, const std::string& help, int least,
                       int most)
{
    // Both ends are allowed; a number outside them fails the parsing, before the command runs.
    command.add_option(name, value, help)->check(CLI::Range(least, most));
}

void add_flag_option(CLI::App& command, const std::string& name, bool& value, const std::string& help)
{
    command.add_flag(name, value, help);
}

std::string format_help(bool written)
{
    std::vector<std::string> names = contact_format_names(written);
    std::string help;
    // Three names join as "a, b or c", two as "a or b"; a single one stands alone, since the first
    // is tested before the last.
    for (std::size_t i = 0; i < names.size(); ++i)
        help += (i == 0 ? "" : i + 1 == names.size() ? " or " : ", ") + names[i];
    for (const std::string& name : names)
        help += std::string("\n  ") + name + ": " + find_contact_format(name)->description;
    return help;
}
