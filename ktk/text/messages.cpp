// ---- Messages on standard error --------------------------------------------------------
#include "ktk/text/messages.h"

#include <cstdio>

#include "ktk/text/locale_text.h"
#include "ktk/text/progress_line.h"
#include "ktk/text/text_codes.h"
#include "platform/dos_files/dos_files.h"
#include "platform/dos_files/file_copies.h"
#include "platform/dos_files/file_lock.h"

namespace {

// Looked at only in put_line, so report_error still keeps the first error while messages are
// silenced.
bool silenced = false;
bool keeping_first_error = false;
KeptError first_error;
// Counted in characters, not bytes, so the quoted piece can be longer than 60 bytes.
constexpr std::size_t longest_quoted = 60;

void put_line(const std::string& line)
{
    if (silenced)
        return;
    // The progress line is on standard error too and has no line end: without this the message
    // would be written onto it. Flushing stdout next puts output printed earlier ahead of the
    // message where both go to the same terminal.
    clear_progress_line();
    std::fflush(stdout);
    std::fputs(in_locale_charset(line).c_str(), stderr);
    std::fputc('\n', stderr);
}

}  // namespace

void report_error(std::string_view file, std::string_view text)
{
    // Both texts empty stands for "none kept yet", so later errors do not replace the first.
    // Errors with a line number, notes and warnings do not pass through here and are not kept.
    if (keeping_first_error && first_error.file.empty() && first_error.text.empty())
        first_error = {std::string(file), std::string(text)};
    put_line("ktk: " + std::string(file) + ": " + std::string(text));
}

void keep_first_error()
{
    keeping_first_error = true;
    // Calling this again forgets the error kept before and starts over.
    first_error = {};
}

const KeptError& first_error_kept()
{
    return first_error;
}

void report_error_at(std::string_view file, std::uint64_t line, std::string_view field, std::string_view text)
{
    std::string message = "ktk: " + std::string(file) + ":" + std::to_string(line) + ": ";
    if (!field.empty())
        message += "field \"" + std::string(field) + "\": ";
    put_line(message + std::string(text));
}

void report_change_at(std::string_view file, std::uint64_t line, std::string_view field, std::string_view before,
                      std::string_view after)
{
    // Each value is quoted and cut on its own, so a long one before the arrow does not crowd out
    // the one after it.
    report_error_at(file, line, field, quoted_input(before) + " \u2192 " + quoted_input(after));
}

void report_note(std::string_view text)
{
    put_line("ktk: " + std::string(text));
}

void report_warning_at(std::string_view file, std::uint64_t line, std::string_view text)
{
    put_line("ktk: warning: " + std::string(file) + ":" + std::to_string(line) + ": " + std::string(text));
}

void report_warning(std::string_view file, std::string_view text)
{
    put_line("ktk: warning: " + std::string(file) + ": " + std::string(text));
}

std::string quoted_input(std::string_view text)
{
    // Cut between characters: a UTF-8 sequence is not split.
    std::size_t end = 0;
    std::size_t characters = 0;
    while (end < text.size() && characters < longest_quoted) {
        ++end;
        // Bytes of the form 10xxxxxx continue a character: for "č" (C4 8D) the step above takes
        // C4, this loop takes 8D, and one character is counted. The check against the size stops
        // it at a sequence cut short by the end of the text.
        while (end < text.size() && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80)
            ++end;
        ++characters;
    }
    std::string out = "\"";
    // The cut comes first, so the limit counts characters of the input and not those added to make
    // control characters visible.
    append_visible_text(out, text.substr(0, end));
    // The dots tell that something was left out: a text of exactly 60 characters gets none, one of
    // 61 does.
    return out + (end < text.size() ? "...\"" : "\"");
}

void silence_messages()
{
    silenced = true;
}

std::string dos_error_text(int code)
{
    switch (code) {
    case dos_file_not_found:
        return "no such file";
    case dos_path_not_found:
        return "no such folder";
    case dos_too_many_open_files:
        return "too many open files";
    case dos_access_denied:
        return "access denied (a folder, a read-only file or a read-only folder)";
    case dos_invalid_drive:
        return "no such drive";
    case dos_file_exists:
        return "a file of that name exists";
    case dos_lock_violation:
        return "locked by another program";
    case dos_cannot_make_entry:
        return "its folder takes no new files (the new file is written beside the old one first)";
    case dos_disk_read_error:
        return "the disk could not be read";
    case dos_disk_write_error:
        return "the disk could not be written (it may be full)";
    default:
        // A code without words of its own is still told by its number.
        return "DOS error " + std::to_string(code);
    }
}
