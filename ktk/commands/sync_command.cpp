// ---- ktk sync: the database and a CardDAV address book kept as one ----------------------------
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "ktk/carddav/book_making.h"
#include "ktk/carddav/carddav_discovery.h"
#include "ktk/carddav/given_urls.h"
#include "ktk/carddav/password_source.h"
#include "ktk/commands/command_options.h"
#include "ktk/commands/commands.h"
#include "ktk/commands/sync_status.h"
#include "ktk/database/database_appending.h"
#include "ktk/database/sync_lock.h"
#include "ktk/sync/sync_attempts.h"
#include "ktk/sync/sync_report.h"
#include "ktk/sync/sync_run.h"
#include "ktk/sync_state/sync_settings.h"
#include "ktk/text/messages.h"
#include "ktk/text/progress_line.h"
#include "ktk/text/terminal_output.h"
#include "ktk/text/text_codes.h"
#include "platform/dos_files/file_lock.h"

namespace {

// What ktk sync is given.
struct SyncLine {
    std::string database;
    std::string url;                  // --url: the server, or its address book
    std::string user;                 // --user
    std::string book;                 // --book: a book's name or path
    std::string password_file;        // --password-file
    std::string ca_file;              // --ca-file: certificates trusted beside the system's
    std::vector<std::string> prefer;  // --prefer here|there|here:N|there:N, each time given
    std::string konfig;               // --konfig; empty without
    bool dry_run = false;
    bool status = false;       // --status
    bool create_book = false;  // --create-book: make the book --book names when it is not there
    bool verbose = false;
    bool quiet = false;
    bool insecure_http = false;
    long timeout_seconds = 300;  // --timeout: the most one request may take
    bool apply_deletions = false;
    bool force_delete = false;
};

constexpr int exit_unfinished = 3;  // finished with conflicts or skipped cards

bool take_options(const SyncLine& line, SyncRun& run)
{
    if (line.verbose && line.quiet) {
        report_error(run.file.shown, "--verbose and --quiet say the opposite; give one of them");
        return false;
    }
    if (line.create_book && line.book.empty()) {
        report_error(run.file.shown, "--create-book makes the address book that --book names; give --book NAME");
        return false;
    }
    run.dry_run = line.dry_run;
    run.verbose = line.verbose;
    run.quiet = line.quiet;
    run.konfig = line.konfig;
    run.options.apply_deletions = line.apply_deletions;
    run.options.force_delete = line.force_delete;
    std::string why;
    for (const std::string& prefer : line.prefer)
        if (!take_preference(prefer, run.options, why)) {
            report_error(run.file.shown, why);
            return false;
        }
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

// The URLs settings of an earlier version may hold with user information,
// taken without it (a password in them is dropped, never used).
void clean_setting_urls(SyncSettings& settings)
{
    drop_user_from_url(settings.url, settings.user);
    drop_user_from_url(settings.book, settings.user);
}

// The book on the origin of the URL given, which alone is told the password.
bool on_same_server(const std::string& book, const std::string& url, const std::string& shown)
{
    if (same_origin(book, url))
        return true;
    report_error(shown, "the address book " + book + " lies on another server than " + url +
                            ", and ktk sends the password only to the server given (sync with --url " + book +
                            " if that server is yours); nothing was changed");
    return false;
}

// What the run tells of itself on standard output ("ktk sync: FILE: ..."), unless --quiet.
void tell_run(const SyncRun& run, const std::string& text)
{
    if (!run.quiet)
        print_text("ktk sync: " + run.file.shown + ": " + text + "\n");
}

// The book that --book names, made in the user's address book home with
// --create-book, after saying so (a dry run says it would be, and takes it
// as an empty book). False after reporting why it cannot be.
bool make_book(const SyncLine& line, SyncRun& run, const std::string& url, const std::string& home, AddressBook& made)
{
    const std::string& shown = run.file.shown;
    std::string name;
    append_visible_text(name, line.book);
    std::string problem = new_book_name_problem(line.book);
    if (!problem.empty()) {
        report_error(shown, "--book \"" + name + "\": " + problem + "; nothing was changed");
        return false;
    }
    if (home.empty()) {
        report_error(shown, url + " is an address book itself; to make another one, give the server's address "
                                  "with --url; nothing was changed");
        return false;
    }
    made.url = new_book_url(home, line.book);
    made.name = line.book;
    if (!on_same_server(made.url, url, shown))
        return false;
    if (run.dry_run) {
        tell_run(run, "no address book \"" + name + "\" on the server; --create-book would make it at " + made.url);
        run.book_to_make = true;
        return true;
    }
    tell_run(run, "no address book \"" + name + "\" on the server; making it at " + made.url);
    if (make_address_book(run.client, home, line.book, made) != dav_ok) {
        report_error(shown, run.client.error + "; nothing was changed");
        return false;
    }
    return true;
}

// The book of the server that the line names, made when it is not there and
// --create-book asks for it. False after reporting.
bool find_book(const SyncLine& line, SyncRun& run, const std::string& url, AddressBook& chosen)
{
    const std::string& shown = run.file.shown;
    std::vector<AddressBook> books;
    std::string home, why;
    if (discover_address_books(run.client, url, books, &home) != dav_ok) {
        report_error(shown, run.client.error);
        return false;
    }
    if (choose_address_book(books, line.book, chosen, why))
        return true;
    if (line.create_book)
        return make_book(line, run, url, home, chosen);
    if (!line.book.empty())
        why += " (--create-book makes it)";
    else if (books.empty())
        why += " (--book NAME --create-book makes one)";
    report_error(shown, why + "; nothing was changed");
    return false;
}

// The server, user and certificates: those given, else those remembered.
bool open_server(const SyncLine& line, SyncRun& run, const SyncSettings& remembered, std::string& url,
                 std::string& ca_file)
{
    const std::string& shown = run.file.shown;
    std::string why;
    std::string user = line.user;
    if (!take_user_from_url(line.url, url, user, why)) {
        report_error(shown, why);
        return false;
    }
    if (url.empty())
        url = remembered.url;
    if (url.empty()) {
        report_error(shown, "no server to sync with yet: give its address with --url");
        return false;
    }
    run.client.user = user.empty() ? remembered.user : user;
    if (!find_password(line.password_file, run.client.password, why) ||
        !find_ca_file(line.ca_file, remembered.ca_file, ca_file, why)) {
        report_error(shown, why);
        return false;
    }
    if (!open_dav_client(run.client, url, line.insecure_http) || !dav_url_allowed(run.client, url)) {
        report_error(shown, run.client.error);
        return false;
    }
    run.client.http.ca_file = ca_file;
    run.client.http.timeout_seconds = line.timeout_seconds;
    return true;
}

// The server and book: those given, else those remembered. A state that
// pairs the database with another book is not mixed with this one.
bool choose_book(const SyncLine& line, SyncRun& run, SyncSettings& settings)
{
    clean_setting_urls(settings);
    const std::string& shown = run.file.shown;
    std::string url, ca_file, why;
    if (!open_server(line, run, settings, url, ca_file))
        return false;
    bool same_server = settings.url.empty() || url == settings.url;
    if (same_server && !settings.book.empty() && line.book.empty()) {
        run.book = settings.book;
    } else {
        AddressBook chosen;
        if (!find_book(line, run, url, chosen))
            return false;
        run.book = chosen.url;
    }
    if (!on_same_server(run.book, url, shown))
        return false;
    SyncState& state = run.state;
    drop_user_from_url(state.book, state.user);
    if (!run.held.entries.empty() && !state.book.empty() && run.book != state.book) {
        report_error(shown, "is paired with the address book " + state.book + " (in " + run.state_name +
                                "); remove that file to sync with another one");
        return false;
    }
    settings = SyncSettings{url, run.client.user, run.book, ca_file};
    state.book = run.book;
    return true;
}

// The settings beside the database, else those a state of the first form
// holds (they move to a file of their own at the next run that writes).
bool read_settings(SyncRun& run, SyncSettings& settings, bool& exists)
{
    exists = false;
    settings = SyncSettings{};
    if (!run.settings_name.empty() &&
        !read_sync_settings(run.settings_name, run.file.folder, run.settings_name, settings, exists))
        return false;
    if (!exists)
        settings = SyncSettings{run.state.url, run.state.user, run.state.book, run.state.ca_file};
    return true;
}

// Keeps the settings of this run for the next where they changed (not in a
// dry run, which changes nothing), under the database's lock as every file
// beside it. Once they are in their file the state holds none of them.
bool remember_settings(SyncRun& run, const SyncSettings& settings, const SyncSettings& before, bool exists)
{
    SyncState& state = run.state;
    if (run.settings_name.empty()) {
        // A name too long for the settings beside it: the state keeps them.
        state.url = settings.url;
        state.user = settings.user;
        state.ca_file = settings.ca_file;
        return true;
    }
    if (run.dry_run || (exists && settings == before))
        return true;
    FileLock lock;
    if (!lock_database(lock, run.file))
        return false;
    int result = write_sync_settings(run.settings_name, run.file.folder, settings);
    if (result != dos_ok) {
        report_error(run.settings_name, "could not be written: " + dos_error_text(result));
        return false;
    }
    state.url.clear();
    state.user.clear();
    state.ca_file.clear();
    return true;
}

}  // namespace

int run_sync(const SyncLine& line)
{
    if (line.status)
        return show_sync_status(line.database);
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
    run.settings_name = sync_settings_name(run.file.name);
    bool exists = false, settings_exist = false;
    SyncSettings settings, before;
    if (!read_held_state(run.state_name, run.file.folder, run.state_name, run.state, run.held, exists) ||
        !read_settings(run, before, settings_exist))
        return exit_failure;
    settings = before;
    if (!choose_book(line, run, settings) || !remember_settings(run, settings, before, settings_exist)) {
        close_dav_client(run.client);
        return exit_failure;
    }
    // What stops the run is named again in its summary, its last line.
    keep_first_error();
    allow_progress_line(!run.quiet);
    int code = run_sync_attempts(run);
    close_dav_client(run.client);
    close_scratch_file(run.scratch);
    close_database_snapshot(run.snapshot);
    close_held_entries(run.held);
    run.failed = code != exit_success;
    bool unfinished = report_summary(run);
    if (!finish_output())
        return exit_failure;
    return code != exit_success ? code : unfinished ? exit_unfinished : exit_success;
}

CommandRun add_sync_options(CLI::App& command)
{
    auto line = std::make_shared<SyncLine>();
    add_database_option(command, line->database);
    add_text_option(command, "--url", line->url,
                    "the server (https://host/ or a path on it); remembered for later runs");
    add_text_option(command, "--user", line->user, "the user name on the server; remembered");
    add_text_option(command, "--book", line->book, "the address book, by its name or path, when the user has several");
    add_flag_option(command, "--create-book", line->create_book,
                    "make the address book --book names when the server has none of that name");
    add_text_option(command, "--password-file", line->password_file,
                    "a file whose first line is the password (else KTK_PASSWORD, else ~/.netrc)");
    add_flag_option(command, "--dry-run", line->dry_run, "tell what would be done, and change nothing");
    add_flag_option(command, "-v,--verbose", line->verbose, "tell every change, also on a terminal");
    add_flag_option(command, "-q,--quiet", line->quiet,
                    "tell nothing but what asks for attention: conflicts, skipped cards, deletions, failures");
    add_flag_option(command, "--apply-deletions", line->apply_deletions,
                    "delete here what was deleted on the server, and there what was deleted here");
    add_flag_option(command, "--force-delete", line->force_delete,
                    "delete even when a side would be emptied, or more than 5 and a tenth would go");
    add_repeated_option(command, "--prefer", line->prefer,
                        "which side wins a field changed on both: here or there for every conflict, here:N or "
                        "there:N for record N's (again for more records)",
                        "{here,there}[:N]");
    add_flag_option(command, "--status", line->status,
                    "tell where the sync stands and what waits, from the files beside the database alone");
    add_text_option(command, "--ca-file", line->ca_file,
                    "trust the certificates of this PEM file too (a server's own CA); remembered");
    add_flag_option(command, "--insecure-http", line->insecure_http,
                    "allow plain http to a server other than this machine");
    add_number_option(command, "--timeout", line->timeout_seconds,
                      "the most seconds one request may take, its whole answer read (default 300)", 1, 86400);
    add_text_option(command, "--konfig", line->konfig, "keep the counter of this konfig.dtb in step with the file");
    return [line] { return run_sync(*line); };
}
