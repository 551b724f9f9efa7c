// ---- ktk konfig: which database konfig.dtb names, or a konfig.dtb naming one ------------------
#include <memory>
#include <string>

#include "book_files/counter_text.h"
#include "book_files/database_format.h"
#include "ktk/commands/command_options.h"
#include "ktk/commands/commands.h"
#include "ktk/database/database_appending.h"
#include "ktk/database/database_creating.h"
#include "ktk/database/konfig_file.h"
#include "ktk/text/messages.h"
#include "ktk/text/terminal_output.h"
#include "platform/dos_files/dos_files.h"
#include "platform/dos_files/file_facts.h"
#include "platform/dos_files/file_lock.h"

namespace {

// What ktk konfig is given.
struct KonfigLine {
    std::string folder;        // FOLDER: where konfig.dtb lies; empty for the current one
    std::string set_database;  // --set FILE.ktk; empty to show what it names
};

// The database as kartoteka started in the konfig's folder reaches it: the
// folder line taken from that folder (a DOS path: "\" separates, "C:" is the
// root), then the name in it.
bool database_path(const LayerFile& konfig, const KonfigLines& lines, std::string& path)
{
    int result = dos_ok;
    // `result` is shared by both conversions. The name is converted only when the folder went
    // well, so the error reported is that of the first failure.
    std::string folder = linux_path_from_dos(lines.database_dir, dos_directory_length, result);
    std::string name = result == dos_ok ? linux_path_from_dos(lines.database_name, dos_name_length, result) : "";
    if (result != dos_ok) {
        report_error(konfig.shown, "names the folder \"" + lines.database_dir +
                                       "\", which kartoteka cannot reach: " + dos_error_text(result));
        return false;
    }
    std::string start = folder_of_argument(konfig.shown);
    // Without a folder line the database lies beside the konfig. A relative folder is joined to
    // the konfig's: konfig in "books" and folder "data" give "books/data". One starting with "/"
    // stays as it is, and so does one whose konfig lies in ".".
    if (folder.empty())
        folder = start;
    else if (folder.front() != '/' && start != ".")
        folder = start + "/" + folder;
    // The current folder is left out and no "/" is doubled: "books/data" and "A.ktk" give
    // "books/data/A.ktk", while "." gives just "A.ktk".
    path = folder == "." ? name : folder + (folder.back() == '/' ? "" : "/") + name;
    return true;
}

// Succeeds only when the named database is found. A konfig that names none, or one that cannot be
// reached or found, gives exit_problems; an unreadable konfig or failed output gives exit_failure.
int show_konfig(const KonfigLine& line)
{
    LayerFile given;
    FileFacts facts;
    // Catches a database file given where the folder belongs and points to --set. A path whose
    // facts cannot be read is not refused here but goes on to konfig_in_folder.
    if (!line.folder.empty() && layer_file_from_argument(line.folder, given) &&
        read_file_facts(given.name, facts, given.folder) == dos_ok && facts.kind == FileKind::regular) {
        report_error(line.folder, "is a file, not the folder of a konfig.dtb (ktk konfig --set " + line.folder +
                                      " writes one naming it)");
        return exit_failure;
    }
    LayerFile konfig;
    KonfigLines lines;
    if (!konfig_in_folder(line.folder, konfig) || !read_konfig(konfig.shown, lines))
        return exit_failure;
    if (lines.database_name.empty()) {
        print_text(konfig.shown + ": names no database: kartoteka started there creates one first\n");
        // Failed output outranks the finding: exit_problems is returned only if the text was
        // really written.
        return finish_output() ? exit_problems : exit_failure;
    }
    print_text(
        konfig.shown + ": names " + lines.database_name + " in " +
        (lines.database_dir.empty() ? std::string("its own folder") : "the folder \"" + lines.database_dir + "\"") +
        ", with the counter \"" + lines.counter_text + "\"\n");
    std::string path;
    LayerFile database;
    if (!database_path(konfig, lines, path))
        return finish_output() ? exit_problems : exit_failure;
    if (!layer_file_from_argument(path, database) || !is_plain_file(database)) {
        print_text(path + ": not found: kartoteka started there asks for another database "
                          "(ktk konfig --set names one)\n");
        return finish_output() ? exit_problems : exit_failure;
    }
    DatabaseEnding ending = read_database_ending(database.name, database.folder);
    if (!ending.ends_with_separator) {
        print_text(path + ": the database, whose last line is no separator (ktk check tells more)\n");
    } else {
        print_text(path + ": the database, its last separator " + separator_line(ending.last_number) + "\n");
        // A counter that differs is only a note and the command still succeeds. The separator
        // shown for the DOS program is the counter plus one: a counter of 41 gives the line for
        // 42.
        if (!konfig_counter_is(lines, ending.last_number))
            print_text(konfig.shown +
                       ":3: note: the counter does not match the last separator; kartoteka numbers "
                       "the next record from the file, but the DOS program would close it with " +
                       separator_line(static_cast<std::int16_t>(count_from_text(lines.counter_text) + 1)) +
                       " (ktk konfig --set writes the counter)\n");
    }
    return finish_output() ? exit_success : exit_failure;
}

// Writes the konfig only once the database is found, locked and seen to end with a separator,
// since the counter is taken from that separator.
int set_konfig(const KonfigLine& line)
{
    LayerFile database;
    if (!layer_file_from_argument(line.set_database, database) || !is_plain_file(database))
        return exit_failure;
    LayerFile konfig;
    // Without FOLDER the konfig goes beside the database, which is where show_konfig looks for a
    // database when there is no folder line.
    if (!konfig_in_folder(line.folder.empty() ? folder_of_argument(line.set_database) : line.folder, konfig))
        return exit_failure;
    // Under the lock, so that a record being entered is counted.
    FileLock lock;
    if (!lock_database(lock, database))
        return exit_failure;
    DatabaseEnding ending = read_database_ending(database.name, database.folder);
    if (!ending.ends_with_separator) {
        report_error(database.shown, "does not end with a separator line, so its counter is unknown; "
                                     "ktk repair mends it");
        return exit_failure;
    }
    std::string before;
    // The lock is held until the konfig is written, so that the counter still matches the last
    // separator at that moment. `before` receives the database named until now and stays empty if
    // there was none.
    bool written = write_konfig_naming(konfig, database, text_from_count(ending.last_number), before);
    unlock_file(lock);
    if (!written)
        return exit_failure;
    report_note(konfig.shown + " names " + database.shown + " with the counter " + text_from_count(ending.last_number) +
                ": kartoteka started in that folder opens it" +
                (before.empty() ? std::string() : " (it named " + before + " before)"));
    return finish_output() ? exit_success : exit_failure;
}

}  // namespace

int run_konfig(const KonfigLine& line)
{
    // An empty --set value counts as none given, so the konfig is then shown, not written.
    return line.set_database.empty() ? show_konfig(line) : set_konfig(line);
}

CommandRun add_konfig_options(CLI::App& command)
{
    auto line = std::make_shared<KonfigLine>();
    // Not required: an empty folder is a case of its own in both show_konfig and set_konfig.
    add_text_option(command, "FOLDER", line->folder,
                    "where konfig.dtb lies: the current folder without; with --set, the database's folder");
    add_text_option(command, "--set", line->set_database,
                    "the database for kartoteka to open, with the counter from its last separator");
    return [line] { return run_konfig(*line); };
}
