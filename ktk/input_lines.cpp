// ---- Lines of a file to import -------------------------------------------------------------
#include "ktk/input_lines.h"

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "ktk/messages.h"

bool open_input_lines(InputLines& input, const std::string& path, const std::string& shown)
{
    input.shown = shown;
    std::error_code error;
    if (std::filesystem::is_directory(path, error)) {
        report_error(shown, "is a folder");
        return false;
    }
    input.stream.open(path, std::ios::binary);
    if (!input.stream.is_open()) {
        report_error(shown, std::string("cannot be read: ") + std::strerror(errno));
        return false;
    }
    return true;
}

void open_input_text(InputLines& input, std::string text, const std::string& shown)
{
    input.shown = shown;
    input.text.str(std::move(text));
    input.from_text = true;
}

bool next_input_line(InputLines& input, std::string& line)
{
    line.clear();
    if (input.too_long || input.failed)
        return false;
    std::istream& stream = input.from_text ? static_cast<std::istream&>(input.text) : input.stream;
    int c = stream.get();
    if (c == std::char_traits<char>::eof()) {
        input.failed = stream.bad();
        return false;
    }
    while (c != std::char_traits<char>::eof() && c != '\n') {
        if (line.size() == longest_input_line) {
            input.too_long = true;
            ++input.line_number;
            return false;
        }
        line.push_back(static_cast<char>(c));
        c = stream.get();
    }
    if (stream.bad()) {
        input.failed = true;
        return false;
    }
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    ++input.line_number;
    if (input.line_number == 1 && line.compare(0, 3, "\xEF\xBB\xBF") == 0)
        line.erase(0, 3);
    return true;
}
