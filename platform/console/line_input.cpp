// ---- Keyboard line input with the DOS editing keys ------------------------------
#include <string>

#include "platform/console/console.h"

namespace {

constexpr std::size_t max_line_length = 126;

constexpr std::uint8_t key_ctrl_a = 1;
constexpr std::uint8_t key_ctrl_d = 4;
constexpr std::uint8_t key_ctrl_f = 6;
constexpr std::uint8_t key_backspace = 8;
constexpr std::uint8_t key_enter = 13;
constexpr std::uint8_t key_ctrl_s = 19;
constexpr std::uint8_t key_escape = 27;

std::string previous_line;

void append_character(std::string& line, std::uint8_t character)
{
    if (line.size() >= max_line_length)
        return;
    line.push_back(static_cast<char>(character));
    write_character(character);
}

// Removes the last character from the line and from the screen, stepping back
// over a row end when the echo had wrapped.
void erase_character(std::string& line)
{
    if (line.empty())
        return;
    line.pop_back();
    erase_character_before_cursor();
}

// Takes one character of the previous line, the one at the current length.
bool retype_character(std::string& line)
{
    if (line.size() >= previous_line.size() || line.size() >= max_line_length)
        return false;
    append_character(line, static_cast<std::uint8_t>(previous_line[line.size()]));
    return true;
}

}  // namespace

void forget_previous_line()
{
    previous_line.clear();
}

std::string read_line()
{
    std::string line;
    for (;;) {
        std::uint8_t key = read_key();
        if (key == 0) {
            read_key();  // an extended key's scan code: ignored
            continue;
        }
        switch (key) {
        case key_enter:
            end_line();
            previous_line = line;
            return line;
        case key_backspace:
        case key_ctrl_s:
            check_ctrl_break();
            erase_character(line);
            break;
        case key_escape:
        case key_ctrl_a:
            check_ctrl_break();
            while (!line.empty())
                erase_character(line);
            break;
        case key_ctrl_d:
            retype_character(line);
            break;
        case key_ctrl_f:
            while (retype_character(line)) { }
            break;
        default:
            if (key >= 32 && key != 127)
                append_character(line, key);
            break;
        }
    }
}
