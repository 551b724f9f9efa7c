// ---- Standard output in the locale's character set ------------------------------------
#include "ktk/text/terminal_output.h"

#include <cstdio>
#include <iostream>

#include "ktk/text/locale_text.h"
#include "ktk/text/messages.h"
#include "ktk/text/text_codes.h"
#include "platform/terminal_width/terminal_width.h"

namespace {

// Prints to standard output and puts questions to the user, converting between UTF-8 and the
// locale's character set, which start_terminal_output has to choose first. The printing functions
// all end in print_bytes, which does not report a failed write but records it in this flag, as a
// failed flush does. finish_output turns the flag into a report and a result, so it belongs after
// the last print.
bool output_failed = false;

}  // namespace

void start_terminal_output()
{
    choose_locale_charset();
}

void print_bytes(std::string_view bytes)
{
    if (!bytes.empty() && std::fwrite(bytes.data(), 1, bytes.size(), stdout) != bytes.size())
        output_failed = true;
}

void print_text(std::string_view utf8)
{
    if (locale_is_utf8())
        print_bytes(utf8);
    else
        print_bytes(in_locale_charset(utf8));
}

bool printing_to_terminal()
{
    return output_is_terminal();
}

std::string visible_export_text(std::string_view utf8)
{
    std::string shown;
    shown.reserve(utf8.size());
    for (std::size_t i = 0; i < utf8.size(); ++i) {
        auto byte = static_cast<unsigned char>(utf8[i]);
        // A carriage return passes only right before a line feed: "a\r\nb" stays as it is, while
        // the one in "a\rb" becomes a picture.
        bool line_end = byte == '\n' || (byte == '\r' && i + 1 < utf8.size() && utf8[i + 1] == '\n');
        if ((byte < 0x20 && !line_end) || byte == 0x7F)
            append_display_from_cp852(shown, utf8.substr(i, 1));  // the same bytes in code page 852
        else
            shown.push_back(utf8[i]);
    }
    return shown;
}

void print_visible(std::string_view utf8)
{
    print_bytes(visible_export_text(utf8));
}

bool finish_output()
{
    if (std::fflush(stdout) != 0 || std::ferror(stdout) != 0)
        output_failed = true;
    if (output_failed)
        report_error("standard output", "could not be written");
    return !output_failed;
}

std::string utf8_from_argument(std::string_view argument)
{
    return utf8_from_locale(argument);
}

int output_columns()
{
    return output_terminal_columns();
}

bool asking_on_terminal()
{
    return input_is_terminal() && output_is_terminal();
}

bool ask_on_terminal(std::string_view question, std::string& answer)
{
    print_text(question);
    // The question has no line end, so without this flush it could still sit in the buffer while
    // the program waits for the answer.
    if (std::fflush(stdout) != 0)
        output_failed = true;
    std::string line;
    if (!std::getline(std::cin, line))
        return false;
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    // Set only on success: at the end of the input the caller's string keeps its old content.
    answer = utf8_from_locale(line);
    return true;
}
