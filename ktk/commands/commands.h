// ktk's commands: each takes what the command line gave and returns the
// program's exit code (see messages.h).
#pragma once

#include <string>
#include <vector>

struct CommandLine {
    std::string database;            // FILE.ktk
    std::vector<std::string> words;  // find
    std::string format;              // export --to, import --from
    std::string output;              // export -o; empty for standard output
    std::string input;               // import INPUT
    std::string konfig;              // check, repair, sync and delete --konfig; empty without
    // export
    std::string vcard_version = "4.0";  // --vcard-version
    // import
    std::string encoding;             // --encoding: the input's character set; empty for UTF-8
    bool fit = false;                 // --fit
    bool notes_get_the_rest = false;  // --notes-get-the-rest
    bool keep_duplicates = false;     // --keep-duplicates
    // list
    bool brief = false;  // --brief
    std::string sort;    // --sort name|town|number; empty for the file's order
    // create, konfig
    bool create_konfig = false;    // create --konfig
    std::string folder;            // konfig FOLDER: where konfig.dtb lies; empty for the current one
    std::string set_database;      // konfig --set FILE.ktk
    bool create_database = false;  // import --create
    // edit, delete
    std::string record_number;                // edit N
    std::vector<std::string> assignments;     // edit FIELD=VALUE ...
    std::vector<std::string> settings;        // edit --set FIELD=VALUE
    std::vector<std::string> record_numbers;  // delete N ...
    bool remove_empty = false;                // delete --empty
    bool remove_duplicates = false;           // delete --duplicates
    // sync
    std::string url;            // --url: the server, or its address book
    std::string user;           // --user
    std::string book;           // --book: a book's name or path
    std::string password_file;  // --password-file
    std::string ca_file;        // --ca-file: certificates trusted beside the system's
    std::string prefer;         // --prefer here|there; empty without
    bool dry_run = false;
    bool insecure_http = false;
    long timeout_seconds = 300;  // --timeout: the most one request may take
    bool apply_deletions = false;
    bool force_delete = false;
};

int run_list(const CommandLine& line);
int run_find(const CommandLine& line);
int run_export(const CommandLine& line);
int run_import(const CommandLine& line);
int run_check(const CommandLine& line);
int run_repair(const CommandLine& line);
int run_sync(const CommandLine& line);
int run_create(const CommandLine& line);
int run_konfig(const CommandLine& line);
int run_edit(const CommandLine& line);
int run_delete(const CommandLine& line);
