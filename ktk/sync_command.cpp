// ---- ktk sync: the database and a CardDAV address book kept as one ----------------------------
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "ktk/carddav_discovery.h"
#include "ktk/commands.h"
#include "ktk/messages.h"
#include "ktk/password_source.h"
#include "ktk/sync_lock.h"
#include "ktk/sync_run.h"
#include "ktk/terminal_output.h"

namespace {

// How often a run starts again when the database changed under it (records
// entered in the address book while the server was being asked).
constexpr int most_attempts = 3;
constexpr int exit_unfinished = 3;  // finished with conflicts or skipped cards

bool take_options(const CommandLine& line, SyncRun& run)
{
    run.dry_run = line.dry_run;
    run.konfig = line.konfig;
    run.options.apply_deletions = line.apply_deletions;
    run.options.force_delete = line.force_delete;
    run.options.prefer = line.prefer == "here" ? Prefer::here : line.prefer == "there" ? Prefer::there : Prefer::none;
    return true;
}

// The certificates given with --ca-file (as an absolute path, for later
// runs from elsewhere), else those the state remembers; false with `why`
// for a file that cannot be read.
bool find_ca_file(const std::string& given, const std::string& remembered, std::string& ca_file, std::string& why)
{
    ca_file = remembered;
    if (!given.empty()) {
        std::error_code failure;
        std::filesystem::path path = std::filesystem::absolute(given, failure);
        ca_file = failure ? given : path.lexically_normal().string();
    }
    if (ca_file.empty())
        return true;
    std::ifstream file(ca_file, std::ios::binary);
    if (!file.is_open()) {
        why = ca_file + ": cannot be read: " + std::strerror(errno) + " (--ca-file names the certificates to trust)";
        return false;
    }
    return true;
}

// The server and book: those given, else those the state remembers. A state
// that pairs the database with another book is not mixed with this one.
bool choose_book(const CommandLine& line, SyncRun& run)
{
    SyncState& state = run.state;
    std::string url = line.url.empty() ? state.url : line.url;
    const std::string& shown = run.file.shown;
    if (url.empty()) {
        report_error(shown, "no server to sync with yet: give its address with --url");
        return false;
    }
    std::string why;
    run.client.user = line.user.empty() ? state.user : line.user;
    if (!find_password(line.password_file, run.client.password, why)) {
        report_error(shown, why);
        return false;
    }
    std::string ca_file;
    if (!find_ca_file(line.ca_file, state.ca_file, ca_file, why)) {
        report_error(shown, why);
        return false;
    }
    if (!open_dav_client(run.client, url, line.insecure_http) || !dav_url_allowed(run.client, url)) {
        report_error(shown, run.client.error);
        return false;
    }
    run.client.http.ca_file = ca_file;
    bool same_server = state.url.empty() || url == state.url;
    if (same_server && !state.book.empty() && line.book.empty()) {
        run.book = state.book;
    } else {
        std::vector<AddressBook> books;
        if (discover_address_books(run.client, url, books) != dav_ok) {
            report_error(shown, run.client.error);
            return false;
        }
        AddressBook chosen;
        if (!choose_address_book(books, line.book, chosen, why)) {
            report_error(shown, why + "; nothing was changed");
            return false;
        }
        run.book = chosen.url;
    }
    if (!run.held.entries.empty() && !state.book.empty() && run.book != state.book) {
        report_error(shown, "is paired with the address book " + state.book + " (in " + run.state_name +
                                "); remove that file to sync with another one");
        return false;
    }
    state.url = url;
    state.book = run.book;
    state.user = run.client.user;
    state.ca_file = ca_file;
    return true;
}

// One attempt: false with `again` when the database changed meanwhile.
int attempt_sync(SyncRun& run, bool& again)
{
    again = false;
    std::string why;
    if (!read_database_snapshot(run.file.name, run.file.folder, run.snapshot, why)) {
        report_error(run.file.shown, why);
        return exit_failure;
    }
    if (see_server(run) != dav_ok) {
        report_error(run.file.shown, run.client.error);
        return exit_failure;
    }
    plan_sync(run);
    if (!held_sound(run))
        return exit_failure;
    if (run.dry_run) {
        for (PlannedChange& change : run.plan)
            report_change(run, change);
        return exit_success;
    }
    if (!write_server(run)) {
        save_state(run);
        return exit_failure;
    }
    take_token_after_writes(run);
    switch (write_here(run)) {
    case LocalOutcome::written:
        return exit_success;
    case LocalOutcome::database_changed:
        // What the server took is recorded; the database is read again.
        again = true;
        return save_state(run) ? exit_success : exit_failure;
    default:
        save_state(run);
        return exit_failure;
    }
}

}  // namespace

int run_sync(const CommandLine& line)
{
    SyncRun run;
    if (!layer_file_from_argument(line.database, run.file) || !is_plain_file(run.file) || !take_options(line, run))
        return exit_failure;
    run.state_name = sync_state_name(run.file.name);
    if (run.state_name.empty()) {
        report_error(run.file.shown, "the name is too long for its sync state file beside it (" +
                                         std::to_string(dos_name_length) + " characters)");
        return exit_failure;
    }
    // From the first request to the last write no other sync (nor ktk edit
    // or delete) changes the state; a dry run changes nothing and waits for none.
    FileLock sync_lock;
    if (!line.dry_run && !lock_sync(sync_lock, run.file))
        return exit_failure;
    bool exists = false;
    if (!read_held_state(run.state_name, run.file.folder, run.state_name, run.state, run.held, exists))
        return exit_failure;
    if (!choose_book(line, run)) {
        close_dav_client(run.client);
        return exit_failure;
    }
    int code = exit_success;
    bool again = true;
    for (int attempt = 0; again && code == exit_success; ++attempt) {
        if (attempt == most_attempts) {
            report_error(run.file.shown, "kept changing during the sync; run ktk sync again when it is left alone");
            code = exit_failure;
            break;
        }
        code = attempt_sync(run, again);
    }
    close_dav_client(run.client);
    close_scratch_file(run.scratch);
    close_database_snapshot(run.snapshot);
    close_held_entries(run.held);
    bool unfinished = report_summary(run);
    if (!finish_output())
        return exit_failure;
    return code != exit_success ? code : unfinished ? exit_unfinished : exit_success;
}
