// ktk's commands, one file each. add_NAME_options gives the command its
// positionals and options on its part of the command line, and returns how
// it runs with what they took, once the line is parsed: run_NAME, which
// gives the program's exit code (messages.h). main.cpp holds the table of
// the commands and hands the parsed one its run.
#pragma once

#include <functional>

namespace CLI {
class App;
}

using CommandRun = std::function<int()>;

CommandRun add_list_options(CLI::App& command);
CommandRun add_find_options(CLI::App& command);
CommandRun add_export_options(CLI::App& command);
CommandRun add_import_options(CLI::App& command);
CommandRun add_create_options(CLI::App& command);
CommandRun add_konfig_options(CLI::App& command);
CommandRun add_edit_options(CLI::App& command);
CommandRun add_delete_options(CLI::App& command);
CommandRun add_merge_options(CLI::App& command);
CommandRun add_check_options(CLI::App& command);
CommandRun add_repair_options(CLI::App& command);
// In the sync helper alone (ktk hands sync to it before parsing).
CommandRun add_sync_options(CLI::App& command);
