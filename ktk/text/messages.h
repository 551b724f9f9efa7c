// What ktk tells on standard error, one line for each thing, and its exit codes.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

enum ExitCode : int {
    exit_success = 0,
    exit_problems = 1,  // check found problems, find found nothing, repair left some, konfig found no database
    exit_failure = 2,   // a usage error, or a file that cannot be read or written
};

// "ktk: FILE: TEXT"
void report_error(std::string_view file, std::string_view text);

// From now on the first error reported is kept, so that a summary can
// name what stopped a run: its FILE and TEXT, both empty while none was
// reported.
void keep_first_error();
struct KeptError {
    std::string file;
    std::string text;
};
const KeptError& first_error_kept();

// "ktk: FILE:LINE: TEXT", or "ktk: FILE:LINE: field "NAME": TEXT" when a field is named.
void report_error_at(std::string_view file, std::uint64_t line, std::string_view field, std::string_view text);

// "ktk: FILE:LINE: field "NAME": "BEFORE" → "AFTER"", for a value that
// import --fit changed (both UTF-8, quoted as quoted_input quotes them).
void report_change_at(std::string_view file, std::uint64_t line, std::string_view field, std::string_view before,
                      std::string_view after);

// One line of an account on standard error, "ktk: TEXT".
void report_note(std::string_view text);

// "ktk: warning: FILE:LINE: TEXT", for what a command works around.
void report_warning_at(std::string_view file, std::uint64_t line, std::string_view text);

// A piece of the input as a message quotes it: in double quotes, its first
// 60 characters, control characters made visible (see append_visible_text).
std::string quoted_input(std::string_view text);

// "ktk: warning: FILE: TEXT"
void report_warning(std::string_view file, std::string_view text);

// Keeps every message to itself from now on (for fuzzing, where the readers
// meet broken input millions of times).
void silence_messages();

// The words for a DOS result code of the file layer.
std::string dos_error_text(int code);
