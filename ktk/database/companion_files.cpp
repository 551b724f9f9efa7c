// ---- The files beside a database: its sync state, the copies left ------------------------------
#include "ktk/database/companion_files.h"

#include "ktk/text/messages.h"
#include "platform/dos_files/dos_files.h"
#include "platform/dos_files/temporary_copies.h"

std::string sync_state_name(const std::string& database_name)
{
    std::string name = database_name + ".sync";
    return name.size() > dos_name_length ? std::string() : name;
}

void remove_copies_left(const LayerFile& file)
{
    int removed = 0;
    if (remove_abandoned_copies(file.folder, file.name, removed) == dos_ok && removed > 0)
        report_warning(file.shown, "removed " + std::to_string(removed) + (removed == 1 ? " copy" : " copies") +
                                       " of it that a program stopped before its end had left beside it");
    // The sync state is written under the same lock, by ktk sync, edit and
    // delete, so its copies are as safe to remove here.
    std::string state = sync_state_name(file.name);
    if (!state.empty() && remove_abandoned_copies(file.folder, state, removed) == dos_ok && removed > 0)
        report_warning(file.shown, "removed " + std::to_string(removed) + (removed == 1 ? " copy" : " copies") +
                                       " of its sync state " + state +
                                       " that a program stopped before its end had left beside it");
}
