// ---- ktk: the address book's files from the command line ---------------------------------
#include <CLI/CLI.hpp>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <exception>
#include <string>
#include <utility>
#include <vector>

#include "ktk/commands/commands.h"
#include "ktk/text/messages.h"
#include "ktk/text/terminal_output.h"
#include "platform/dos_files/temporary_copies.h"
#include "platform/terminal_guard/terminal_guard.h"
#ifdef KTK_SYNC_HELPER
#include "platform/helper_programs/helper_programs.h"
#endif

namespace {

// A command of the table: its name and what it does (for --help), and what
// adds its options; none for one that ktk hands to its helper before the
// command line is parsed.
struct Command {
    const char* name;
    const char* summary;
    CommandRun (*add_options)(CLI::App& command);
};

#ifdef KTK_SYNC_HELPER
constexpr CommandRun (*sync_options)(CLI::App&) = nullptr;  // the helper's
#else
constexpr CommandRun (*sync_options)(CLI::App&) = add_sync_options;
#endif

// The commands in the order --help lists them.
const Command commands[] = {
    {"list", "Print every record under its number", add_list_options},
    {"find", "Print the records in which every WORD is part of some field, ignoring case and accents",
     add_find_options},
    {"export", "Write every record as vCards, CSV or JSON, in UTF-8", add_export_options},
    {"import", "Append the contacts of a vCard (2.1, 3.0, 4.0) or CSV file as record entry stores them, all or nothing",
     add_import_options},
    {"create", "Make a new, empty database as kartoteka's creation makes it; never over an existing file",
     add_create_options},
    {"konfig", "Show which database the konfig.dtb of FOLDER names, or with --set write one naming FILE.ktk",
     add_konfig_options},
    {"edit", "Change fields of record N, the file rewritten whole and the old one kept as FILE.~N~ (the last three)",
     add_edit_options},
    {"delete", "Remove records and renumber the separators after them, the old file kept as FILE.~N~ (the last three)",
     add_delete_options},
    {"merge",
     "Find records that stand for one person, show them side by side and merge them, the old file kept as FILE.~N~ "
     "(the last three)",
     add_merge_options},
    {"check", "List what is wrong in the database, with line numbers", add_check_options},
    {"repair", "Renumber the separators in sequence, keeping the old file as FILE.bak (.bak2, ...)",
     add_repair_options},
    {"sync", "Keep the database and an address book on a CardDAV server (the one a phone uses) as one book, both ways",
     sync_options},
};

#ifdef KTK_SYNC_HELPER
// sync, --help and all, is the helper's: ktk becomes it before anything
// else, so that the helper starts as ktk would.
int hand_sync_to_helper(char** argv)
{
    std::string path, failure;
    become_helper_program(KTK_SYNC_HELPER, argv, path, failure);
    std::fprintf(stderr, "ktk: sync needs its helper %s, which cannot be run: %s\n",
                 path.empty() ? KTK_SYNC_HELPER : path.c_str(), failure.c_str());
    return exit_failure;
}
#endif

bool is_command(const char* name)
{
    for (const Command& command : commands)
        if (std::strcmp(command.name, name) == 0)
            return true;
    return false;
}

// The command line with every command and its options.
void describe_program(CLI::App& app)
{
    app.set_version_flag("--version", std::string("ktk ") + KTK_VERSION);
    app.require_subcommand(1);
    app.footer(
        "Exit codes: 0 success; 1 check found problems, find found nothing, repair left some, konfig "
        "found no database; "
        "2 a usage error or a file that cannot be read or written (or a server that cannot be reached); "
        "3 sync finished with conflicts or skipped cards, merge left groups whose values disagree.\nSee ktk(1).\n");
}

int run_ktk(int argc, char** argv)
{
#ifdef KTK_SYNC_HELPER
    if (argc > 1 && std::strcmp(argv[1], "sync") == 0)
        return hand_sync_to_helper(argv);
#endif
    start_terminal_output();
    // Interrupted, ended or hung up while a copy of the database is being
    // written, ktk removes the copy before the signal ends it.
    set_ending_cleanup(remove_temporary_files);
    end_cleanly_on({SIGINT, SIGTERM, SIGHUP});
    CLI::App app{
        "ktk: the address book's database files from the command line: list, find, export, import, "
        "create, konfig, edit, delete, merge, check, repair, sync.\nText is read from and stored in code page 852; what ktk prints is UTF-8, "
        "or the locale's character set.",
        "ktk"};
    describe_program(app);
    std::vector<std::pair<CLI::App*, CommandRun>> runs;
    for (const Command& command : commands) {
        CLI::App* part = app.add_subcommand(command.name, command.summary);
        part->fallthrough(false);
        runs.emplace_back(part, command.add_options != nullptr ? command.add_options(*part) : CommandRun());
    }
    // A first word that is no command would otherwise be reported as a
    // missing one.
    if (argc > 1 && argv[1][0] != '-' && !is_command(argv[1])) {
        std::fprintf(stderr, "ktk: unknown command \"%s\" (ktk --help tells more)\n", argv[1]);
        return exit_failure;
    }
    try {
        app.parse(argc, argv);
    } catch (const CLI::Success& e) {
        return app.exit(e);
    } catch (const CLI::ParseError& e) {
        std::string message = e.what();
        for (char& c : message)
            if (c == '\n')
                c = ' ';
        std::fprintf(stderr, "ktk: %s (ktk --help tells more)\n", message.c_str());
        return exit_failure;
    }
    for (const auto& [part, run] : runs)
        if (part->parsed() && run)
            return run();
    return exit_failure;
}

}  // namespace

// What no command catches (memory exhausted among it) still ends ktk with a
// message, its copies removed, and the exit code of a file not written.
int main(int argc, char** argv)
{
    try {
        return run_ktk(argc, argv);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "ktk: %s\n", e.what());
    } catch (...) {
        std::fprintf(stderr, "ktk: an unexpected failure\n");
    }
    remove_temporary_files();
    return exit_failure;
}
