// ---- ktk: the address book's files from the command line ---------------------------------
#include <CLI/CLI.hpp>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <exception>
#include <string>

#include "ktk/commands/commands.h"
#include "ktk/database/layer_files.h"
#include "ktk/formats/contact_formats.h"
#include "ktk/text/messages.h"
#include "ktk/text/terminal_output.h"
#include "platform/dos_files/temporary_copies.h"
#include "platform/terminal_guard/terminal_guard.h"
#ifdef KTK_SYNC_HELPER
#include "platform/helper_programs/helper_programs.h"
#endif

namespace {

using Runner = int (*)(const CommandLine&);

struct Command {
    CLI::App* app;
    Runner run;
};

CLI::App* add_command(CLI::App& app, const char* name, const char* summary)
{
    CLI::App* command = app.add_subcommand(name, summary);
    command->fallthrough(false);
    return command;
}

void add_database(CLI::App* command, CommandLine& line)
{
    command->add_option("FILE", line.database, "the database file (.ktk)")->required();
}

// "vcard, vdir, csv or json", and what each is, from the table of formats.
std::string format_help(bool written)
{
    std::vector<std::string> names = contact_format_names(written);
    std::string help;
    for (std::size_t i = 0; i < names.size(); ++i)
        help += (i == 0 ? "" : i + 1 == names.size() ? " or " : ", ") + names[i];
    for (const std::string& name : names)
        help += std::string("\n  ") + name + ": " + find_contact_format(name)->description;
    return help;
}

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
    CommandLine line;
    CLI::App app{
        "ktk: the address book's database files from the command line: list, find, export, import, "
        "create, konfig, edit, delete, check, repair, sync.\nText is read from and stored in code page 852; what ktk prints is UTF-8, "
        "or the locale's character set.",
        "ktk"};
    app.set_version_flag("--version", std::string("ktk ") + KTK_VERSION);
    app.require_subcommand(1);
    app.footer("Exit codes: 0 success; 1 check found problems, find found nothing, repair left some, konfig "
               "found no database; "
               "2 a usage error or a file that cannot be read or written (or a server that cannot be reached); "
               "3 sync finished with conflicts or skipped cards.\nSee ktk(1).\n");

    std::vector<Command> commands;

    CLI::App* list = add_command(app, "list", "Print every record under its number");
    add_database(list, line);
    list->add_flag("--brief", line.brief, "one line per record: number, name, town, telephones");
    list->add_option("--sort", line.sort, "name, town or number; the file's order without")
        ->check(CLI::IsMember({"name", "town", "number"}));
    commands.push_back({list, run_list});

    CLI::App* find = add_command(app, "find",
                                 "Print the records in which every WORD is part of some field, "
                                 "ignoring case and accents");
    add_database(find, line);
    find->add_option("WORD", line.words, "a piece of any field")->required();
    commands.push_back({find, run_find});

    CLI::App* export_ = add_command(app, "export", "Write every record as vCards, CSV or JSON, in UTF-8");
    add_database(export_, line);
    export_->add_option("--to", line.format, format_help(true))
        ->required()
        ->check(CLI::IsMember(contact_format_names(true)));
    export_->add_option("-o,--output", line.output,
                        "the file to write (replaced whole), or the folder for vdir; standard output without");
    export_->add_option("--vcard-version", line.vcard_version, "4.0 (without the option) or 3.0")
        ->check(CLI::IsMember({"4.0", "3.0"}));
    commands.push_back({export_, run_export});

    CLI::App* import = add_command(app, "import",
                                   "Append the contacts of a vCard (2.1, 3.0, 4.0) or CSV file as "
                                   "record entry stores them, all or nothing");
    add_database(import, line);
    import->add_option("--from", line.format, format_help(false))
        ->required()
        ->check(CLI::IsMember(contact_format_names(false)));
    import->add_option("INPUT", line.input, "the file of contacts; - for standard input")->required();
    import->add_option("--encoding", line.encoding,
                       "the input's character set (iconv's names: CP1250, UTF-16, ...); UTF-8 without");
    import->add_flag("--fit", line.fit,
                     "make every value storable instead of stopping (transliterated, cut), each change listed");
    import->add_flag("--notes-get-the-rest", line.notes_get_the_rest,
                     "append what no field holds to Poznamky where it has room, e-mails first");
    import->add_flag("--keep-duplicates", line.keep_duplicates,
                     "store a contact that equals a record already there, instead of skipping it");
    commands.push_back({import, run_import});

    import->add_flag("--create", line.create_database,
                     "create the database first when there is none (as ktk create does)");

    CLI::App* create = add_command(app, "create",
                                   "Make a new, empty database as kartoteka's creation makes it; "
                                   "never over an existing file");
    add_database(create, line);
    create->add_flag("--konfig", line.create_konfig,
                     "also write konfig.dtb beside it, so that kartoteka started in that folder opens it");
    commands.push_back({create, run_create});

    CLI::App* konfig = add_command(app, "konfig",
                                   "Show which database the konfig.dtb of FOLDER names, or with "
                                   "--set write one naming FILE.ktk");
    konfig->add_option("FOLDER", line.folder,
                       "where konfig.dtb lies: the current folder without; with --set, the database's folder");
    konfig->add_option("--set", line.set_database,
                       "the database for kartoteka to open, with the counter from its last separator");
    commands.push_back({konfig, run_konfig});

    CLI::App* edit = add_command(app, "edit",
                                 "Change fields of record N, the file rewritten whole and the old "
                                 "one kept as FILE.bak (.bak2, ...)");
    add_database(edit, line);
    edit->add_option("N", line.record_number, "the record's number, as list and kartoteka's search show it")
        ->required();
    edit->add_option("FIELD=VALUE", line.assignments,
                     "a field by its name as in the CSV header (Meno, Priezvisko, ..., Poznamky; case and accents "
                     "aside) and its new value, stored as import stores it");
    edit->add_option("--set", line.settings, "FIELD=VALUE, the same")
        ->expected(1)
        ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
    commands.push_back({edit, run_edit});

    CLI::App* delete_ = add_command(app, "delete",
                                    "Remove records and renumber the separators after them, the "
                                    "old file kept as FILE.bak (.bak2, ...)");
    add_database(delete_, line);
    delete_->add_option("N", line.record_numbers, "the number of a record to remove, as list shows it");
    delete_->add_flag("--empty", line.remove_empty, "also remove every record whose fields are all empty or blank");
    delete_->add_flag("--duplicates", line.remove_duplicates,
                      "also remove every record whose 11 values equal a record before it");
    delete_->add_option("--konfig", line.konfig, "also write the new counter into this konfig.dtb");
    commands.push_back({delete_, run_delete});

    CLI::App* check = add_command(app, "check", "List what is wrong in the database, with line numbers");
    add_database(check, line);
    check->add_option("--konfig", line.konfig, "also check the counter of this konfig.dtb");
    commands.push_back({check, run_check});

    CLI::App* repair = add_command(app, "repair",
                                   "Renumber the separators in sequence, keeping the old file as "
                                   "FILE.bak (.bak2, ...)");
    add_database(repair, line);
    repair->add_option("--konfig", line.konfig, "also write the matching counter into this konfig.dtb");
    commands.push_back({repair, run_repair});

    CLI::App* sync = add_command(app, "sync",
                                 "Keep the database and an address book on a CardDAV server (the one "
                                 "a phone uses) as one book, both ways");
    add_database(sync, line);
    sync->add_option("--url", line.url, "the server (https://host/ or a path on it); remembered for later runs");
    sync->add_option("--user", line.user, "the user name on the server; remembered");
    sync->add_option("--book", line.book, "the address book, by its name or path, when the user has several");
    sync->add_option("--password-file", line.password_file,
                     "a file whose first line is the password (else KTK_PASSWORD, else ~/.netrc)");
    sync->add_flag("--dry-run", line.dry_run, "tell what would be done, and change nothing");
    sync->add_flag("--apply-deletions", line.apply_deletions,
                   "delete here what was deleted on the server, and there what was deleted here");
    sync->add_flag("--force-delete", line.force_delete,
                   "delete even when the server's book is empty or more than a tenth would go");
    sync->add_option("--prefer", line.prefer, "which side wins a field changed on both")
        ->check(CLI::IsMember({"here", "there"}));
    sync->add_option("--ca-file", line.ca_file,
                     "trust the certificates of this PEM file too (a server's own CA); remembered");
    sync->add_flag("--insecure-http", line.insecure_http, "allow plain http to a server other than this machine");
    sync->add_option("--timeout", line.timeout_seconds,
                     "the most seconds one request may take, its whole answer read (default 300)")
        ->check(CLI::Range(1, 86400));
    sync->add_option("--konfig", line.konfig, "keep the counter of this konfig.dtb in step with the file");
#ifdef KTK_SYNC_HELPER
    commands.push_back({sync, nullptr});  // handed to the helper before
#else
    commands.push_back({sync, run_sync});
#endif

    // A first word that is no command would otherwise be reported as a
    // missing one.
    if (argc > 1 && argv[1][0] != '-') {
        bool known = false;
        for (const Command& command : commands)
            known = known || command.app->get_name() == argv[1];
        if (!known) {
            std::fprintf(stderr, "ktk: unknown command \"%s\" (ktk --help tells more)\n", argv[1]);
            return exit_failure;
        }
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
    for (const Command& command : commands) {
        if (command.app->parsed() && command.run != nullptr)
            return command.run(line);
    }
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
