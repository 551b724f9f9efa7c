// ---- ktk sync --status: where the sync stands, from the files beside the database -----------
#include "ktk/commands/sync_status.h"

#include "ktk/carddav/given_urls.h"
#include "ktk/database/companion_files.h"
#include "ktk/database/layer_files.h"
#include "ktk/sync_state/sync_settings.h"
#include "ktk/sync_state/sync_state.h"
#include "ktk/text/messages.h"
#include "ktk/text/terminal_output.h"
#include "ktk/text/text_codes.h"

namespace {

constexpr int exit_unfinished = 3;  // as a run that left conflicts or skipped cards

// What a state file holds that the status tells: its settings, the last
// run, and how many cards it knows.
struct StatusFacts {
    SyncState state;
    std::uint64_t paired = 0, card_only = 0;
};

void print_line(const std::string& label, const std::string& text)
{
    std::string line = label;
    append_visible_text(line, text);
    print_text(line + "\n");
}

std::string cards(std::uint64_t count)
{
    return std::to_string(count) + (count == 1 ? " card" : " cards");
}

bool read_status_facts(const LayerFile& file, const std::string& state_name, StatusFacts& facts, bool& exists)
{
    auto count = [&facts](SyncEntry& entry, std::uint64_t) {
        ++(entry.state == EntryState::card_only ? facts.card_only : facts.paired);
    };
    return read_sync_state_with(state_name, file.folder, state_name, facts.state, exists, count, nullptr, nullptr);
}

// The server, user and book: from the settings file, else from a state of
// the first form; a URL an earlier version kept with user information
// without it (never a password shown).
void tell_server(const SyncSettings& settings, const SyncState& state)
{
    std::string url = settings.url.empty() ? state.url : settings.url;
    std::string user = settings.user.empty() ? state.user : settings.user;
    std::string book = state.book.empty() ? settings.book : state.book;
    drop_user_from_url(url, user);
    drop_user_from_url(book, user);
    if (!url.empty())
        print_line("server:   ", url + (user.empty() ? "" : " (user " + user + ")"));
    if (!book.empty())
        print_line("book:     ", book);
}

void tell_pairs(const std::string& state_name, const StatusFacts& facts)
{
    std::string line = cards(facts.paired) + " paired with records";
    if (facts.card_only > 0)
        line += ", " + cards(facts.card_only) + " left on the server";
    print_line("state:    ", state_name + ": " + line);
}

// The waiting items, conflicts first; true where a conflict or a skipped card waits.
bool tell_waiting(const SyncState& state)
{
    if (state.last_run.empty()) {
        print_text("last run: not recorded (the state was written by an earlier ktk); the next sync tells "
                   "what waits\n");
        return false;
    }
    print_line("last run: ",
               state.last_run + ", " + state.last_result + " (a later run with nothing new to tell writes nothing)");
    std::uint64_t count = state.waiting.size() + state.more_waiting;
    print_text("waiting:  " + (count == 0 ? std::string("nothing") : std::to_string(count)) + "\n");
    bool unfinished = state.more_waiting > 0;
    for (WaitingKind kind : {WaitingKind::conflict, WaitingKind::skipped, WaitingKind::deleted_there,
                             WaitingKind::deleted_here, WaitingKind::left_there})
        for (const WaitingItem& item : state.waiting)
            if (item.kind == kind) {
                print_line("  ", item.text);
                unfinished = unfinished || kind == WaitingKind::conflict || kind == WaitingKind::skipped;
            }
    if (state.more_waiting > 0)
        print_text("  and " + std::to_string(state.more_waiting) + " more, which every sync tells\n");
    return unfinished;
}

}  // namespace

int show_sync_status(const std::string& database)
{
    LayerFile file;
    if (!layer_file_from_argument(database, file) || !is_plain_file(file))
        return exit_failure;
    std::string state_name = sync_state_name(file.name), settings_name = sync_settings_name(file.name);
    SyncSettings settings;
    StatusFacts facts;
    bool settings_exist = false, state_exists = false;
    if ((!settings_name.empty() &&
         !read_sync_settings(settings_name, file.folder, settings_name, settings, settings_exist)) ||
        (!state_name.empty() && !read_status_facts(file, state_name, facts, state_exists)))
        return exit_failure;
    tell_server(settings, facts.state);
    if (!state_exists) {
        report_error(file.shown, settings_exist ? "no sync state " + state_name +
                                                      " beside it: the next sync pairs records and cards anew"
                                                : "not synced yet: no sync state " + state_name + " beside it");
        finish_output();
        return exit_failure;
    }
    tell_pairs(state_name, facts);
    bool unfinished = tell_waiting(facts.state);
    if (!finish_output())
        return exit_failure;
    return unfinished ? exit_unfinished : exit_success;
}
