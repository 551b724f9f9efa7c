// The pieces that each command adds to its own part of ktk's command line:
// the database given, options with a text, a list, a choice or a number,
// and flags. The command line is CLI11's, which only this file's source and
// main.cpp include, so that the commands need not compile it.
#pragma once

#include <string>
#include <vector>

namespace CLI {
class App;
}

enum class Need { optional, required };

// FILE, the database file (.ktk): required.
void add_database_option(CLI::App& command, std::string& database);

// An option ("--name", "-o,--output") or a positional (a name without "-")
// that takes a text.
void add_text_option(CLI::App& command, const std::string& name, std::string& value, const std::string& help,
                     Need need = Need::optional);

// The same, taking one of `choices` only.
void add_choice_option(CLI::App& command, const std::string& name, std::string& value, const std::string& help,
                       const std::vector<std::string>& choices, Need need = Need::optional);

// A positional that takes every text left.
void add_texts_option(CLI::App& command, const std::string& name, std::vector<std::string>& values,
                      const std::string& help, Need need = Need::optional);

// An option that may be given again, one text each time; `shown_as` is
// what --help shows for the text (TEXT where empty).
void add_repeated_option(CLI::App& command, const std::string& name, std::vector<std::string>& values,
                         const std::string& help, const std::string& shown_as = "");

// An option that takes a whole number from `least` to `most`.
void add_number_option(CLI::App& command, const std::string& name, long& value, const std::string& help, int least,
                       int most);

// A flag, true when given.
void add_flag_option(CLI::App& command, const std::string& name, bool& value, const std::string& help);

// "vcard, vdir, csv or json", and what each is, from the table of formats
// that ktk writes (`written`) or reads.
std::string format_help(bool written);
