// ---- The files beside a database: its sync state and settings, the copies left --------------
#include "ktk/database/companion_files.h"

#include "ktk/text/messages.h"
#include "platform/dos_files/dos_files.h"
#include "platform/dos_files/temporary_copies.h"

std::string sync_state_name(const std::string& database_name)
{
    std::string name = database_name + ".sync";
    return name.size() > dos_name_length ? std::string() : name;
}

std::string sync_settings_name(const std::string& database_name)
{
    std::string name = database_name + ".sync-settings";
    return name.size() > dos_name_length ? std::string() : name;
}

void remove_copies_left(const LayerFile& file)
{
    int removed = 0;
    if (remove_abandoned_copies(file.folder, file.name, removed) == dos_ok && removed > 0)
        report_warning(file.shown, "removed " + std::to_string(removed) + (removed == 1 ? " copy" : " copies") +
                                       " of it that a program stopped before its end had left beside it");
    // The sync's files are written under the same lock, by ktk sync, edit
    // and delete, so their copies are as safe to remove here.
    const std::pair<std::string, const char*> companions[] = {{sync_state_name(file.name), "sync state"},
                                                              {sync_settings_name(file.name), "sync settings"}};
    for (const auto& [name, what] : companions)
        if (!name.empty() && remove_abandoned_copies(file.folder, name, removed) == dos_ok && removed > 0)
            report_warning(file.shown, "removed " + std::to_string(removed) + (removed == 1 ? " copy" : " copies") +
                                           " of its " + what + " " + name +
                                           " that a program stopped before its end had left beside it");
}
