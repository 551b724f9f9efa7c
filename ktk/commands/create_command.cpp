// ---- ktk create: a new, empty database, and konfig.dtb naming it -------------------------------
#include <memory>
#include <string>

#include "ktk/commands/command_options.h"
#include "ktk/commands/commands.h"
#include "ktk/database/database_creating.h"
#include "ktk/text/messages.h"
#include "ktk/text/terminal_output.h"

namespace {

// What ktk create is given.
struct CreateLine {
    std::string database;
    bool konfig = false;  // --konfig
};

}  // namespace

int run_create(const CreateLine& line)
{
    LayerFile file;
    // The database is made first, so konfig.dtb is not written when that fails. If konfig.dtb
    // fails afterwards, the new database stays on disk although the command reports failure.
    if (!layer_file_from_argument(line.database, file) || !create_empty_database(file))
        return exit_failure;
    report_note(file.shown + ": a new, empty database");
    if (line.konfig) {
        LayerFile konfig;
        std::string before;
        if (!konfig_in_folder(folder_of_argument(line.database), konfig) ||
            !write_konfig_naming(konfig, file, "1", before))
            return exit_failure;
        // An empty `before` leaves out the remark about the database named earlier.
        report_note(konfig.shown + " names it: kartoteka started in that folder opens it" +
                    (before.empty() ? std::string() : " (it named " + before + " before)"));
    }
    return finish_output() ? exit_success : exit_failure;
}

CommandRun add_create_options(CLI::App& command)
{
    // The options hold references into this CreateLine and are filled after this function has
    // returned. The returned lambda shares its ownership, so the caller must keep that lambda
    // until parsing is over and the command has run.
    auto line = std::make_shared<CreateLine>();
    add_database_option(command, line->database);
    add_flag_option(command, "--konfig", line->konfig,
                    "also write konfig.dtb beside it, so that kartoteka started in that folder opens it");
    return [line] { return run_create(*line); };
}
