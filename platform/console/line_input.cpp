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

// Applies one key taken from the keyboard buffer to the line.
void edit_with_key(LineEdit& edit)
{
    std::string& line = edit.line;
    std::uint8_t key = read_key();
    switch (key) {
    case 0:
        read_key();  // an extended key's scan code: ignored
        break;
    case key_enter:
        end_line();
        previous_line = line;
        edit.ended = true;
        break;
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

}  // namespace

void forget_previous_line()
{
    previous_line.clear();
}

void edit_line_within(LineEdit& edit, int wait_ms)
{
    if (!edit.ended && key_arrives_within(wait_ms))
        edit_with_key(edit);
}

std::string finish_line(LineEdit& edit)
{
    while (!edit.ended)
        edit_with_key(edit);
    return edit.line;
}

std::string read_line()
{
    LineEdit edit;
    return finish_line(edit);
}
