// ---- ktk create: a new, empty database, and konfig.dtb naming it -------------------------------
#include "ktk/commands/commands.h"
#include "ktk/database/database_creating.h"
#include "ktk/text/messages.h"
#include "ktk/text/terminal_output.h"

int run_create(const CommandLine& line)
{
    LayerFile file;
    if (!layer_file_from_argument(line.database, file) || !create_empty_database(file))
        return exit_failure;
    report_note(file.shown + ": a new, empty database");
    if (line.create_konfig) {
        LayerFile konfig;
        std::string before;
        if (!konfig_in_folder(folder_of_argument(line.database), konfig) ||
            !write_konfig_naming(konfig, file, "1", before))
            return exit_failure;
        report_note(konfig.shown + " names it: kartoteka started in that folder opens it" +
                    (before.empty() ? std::string() : " (it named " + before + " before)"));
    }
    return finish_output() ? exit_success : exit_failure;
}
