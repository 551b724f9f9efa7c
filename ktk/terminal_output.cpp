// ---- Standard output in the locale's character set ------------------------------------
#include "ktk/terminal_output.h"

#include <cstdio>

#include "ktk/messages.h"
#include "platform/codepage/charsets.h"
#include "platform/output_terminal/output_terminal.h"

namespace {

// Shared by both directions: print_text converts to it, utf8_from_argument from it. Until
// start_terminal_output runs it is "UTF-8", so texts pass through unconverted.
std::string charset = "UTF-8";
// Once set it stays set, so a write that fails early still makes finish_output report and return
// false at the end.
bool output_failed = false;

// The plain C locale names ASCII; what a user there reads is UTF-8.
bool is_utf8_or_plain(const std::string& name)
{
    return name.empty() || name == "UTF-8" || name == "utf8" || name == "ANSI_X3.4-1968" || name == "ASCII";
}

}  // namespace

void start_terminal_output()
{
    std::string name = locale_charset();
    charset = is_utf8_or_plain(name) ? "UTF-8" : name;
}

bool locale_is_utf8()
{
    return charset == "UTF-8";
}

void print_bytes(std::string_view bytes)
{
    if (!bytes.empty() && std::fwrite(bytes.data(), 1, bytes.size(), stdout) != bytes.size())
        output_failed = true;
}

void print_text(std::string_view utf8)
{
    if (locale_is_utf8()) {
        print_bytes(utf8);
        return;
    }
    std::string converted;
    convert_charset(utf8, "UTF-8", charset, true, converted);
    print_bytes(converted);
}

bool finish_output()
{
    // A write can succeed into the buffer and fail only when it is flushed; ferror also catches
    // failures of writes to stdout made elsewhere.
    if (std::fflush(stdout) != 0 || std::ferror(stdout) != 0)
        output_failed = true;
    if (output_failed)
        report_error("standard output", "could not be written");
    return !output_failed;
}

std::string utf8_from_argument(std::string_view argument)
{
    if (locale_is_utf8())
        return std::string(argument);
    std::string converted;
    // An argument that cannot be converted is handed on with its bytes as they are, so the result
    // is not guaranteed to be UTF-8.
    if (!convert_charset(argument, charset, "UTF-8", false, converted))
        return std::string(argument);
    return converted;
}

int output_columns()
{
    return output_terminal_columns();
}
