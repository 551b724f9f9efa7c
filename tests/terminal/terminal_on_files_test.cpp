// The ncursesw device on files instead of a terminal: the bytes a terminal
// sends go in through ncurses itself, and what the device draws comes out as
// terminal output that can be measured.
#include <gtest/gtest.h>

#include <cctype>
#include <clocale>
#include <cstdio>
#include <ostream>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "platform/terminal/terminal_on_streams.h"
#include "tests/terminal/pc_key_helpers.h"

namespace {

constexpr const char* terminal_type = "xterm-256color";
// Terminal descriptions that name the keypad's keys (xterm) and that do not
// (tmux), that name Home and End by other sequences or not at all, and F13
// and above by other conventions: the same bytes must give the same keys.
constexpr const char* terminal_types[] = {"xterm-256color", "tmux-256color", "xterm", "screen-256color",
                                          "linux",          "rxvt-unicode",  "vt220"};

std::FILE* file_holding(std::string_view bytes)
{
    std::FILE* file = std::tmpfile();
    if (file != nullptr) {
        std::fwrite(bytes.data(), 1, bytes.size(), file);
        std::rewind(file);
    }
    return file;
}

std::string contents_of(std::FILE* file)
{
    std::fflush(file);
    std::fseek(file, 0, SEEK_END);
    long size = std::ftell(file);
    std::string text(static_cast<std::size_t>(size > 0 ? size : 0), '\0');
    std::fseek(file, 0, SEEK_SET);
    std::size_t got = std::fread(text.data(), 1, text.size(), file);
    text.resize(got);
    std::fseek(file, 0, SEEK_END);
    return text;
}

// A device reading `input` and drawing into a file.
class TerminalOnFiles : public testing::Test {
protected:
    void open(std::string_view input, const char* type = terminal_type)
    {
        ASSERT_NE(std::setlocale(LC_ALL, "C.UTF-8"), nullptr);
        input_ = file_holding(input);
        output_ = std::tmpfile();
        ASSERT_NE(input_, nullptr);
        ASSERT_NE(output_, nullptr);
        device_ = open_terminal_device_on(input_, output_, type);
        ASSERT_NE(device_, nullptr);
    }

    void TearDown() override
    {
        if (device_ != nullptr) {
            device_->close();
            delete device_;
        }
        for (std::FILE* file : {input_, output_}) {
            if (file != nullptr)
                std::fclose(file);
        }
        std::setlocale(LC_ALL, "C");
    }

    // What the device wrote since the last call.
    std::string new_output()
    {
        std::string all = contents_of(output_);
        std::string fresh = all.substr(seen_);
        seen_ = all.size();
        return fresh;
    }

    std::FILE* input_ = nullptr;
    std::FILE* output_ = nullptr;
    TerminalDevice* device_ = nullptr;
    std::size_t seen_ = 0;
};

// ---- Bytes in, keys out ----

struct BytesCase {
    const char* label;
    std::string_view bytes;
    std::vector<PcKey> expected;
};

void PrintTo(const BytesCase& c, std::ostream* out)
{
    *out << c.label;
}

using BytesOnTerminal = std::tuple<BytesCase, const char*>;

class KeysFromBytes : public TerminalOnFiles, public testing::WithParamInterface<BytesOnTerminal> { };

TEST_P(KeysFromBytes, ArriveAsPcKeys)
{
    const auto& [c, type] = GetParam();
    open(c.bytes, type);
    // Each call takes one key (and at least one byte while there are any),
    // so one call per byte takes them all.
    KeyQueue keys;
    for (std::size_t call = 0; call < c.bytes.size(); ++call)
        device_->collect_keys(0, keys);
    EXPECT_EQ(std::vector<PcKey>(keys.begin(), keys.end()), c.expected);
}

std::string bytes_case_name(const testing::TestParamInfo<BytesOnTerminal>& info)
{
    std::string name = std::string(std::get<1>(info.param)) + "_" + std::get<0>(info.param).label;
    for (char& c : name) {
        if (!std::isalnum(static_cast<unsigned char>(c)))
            c = '_';
    }
    return name;
}

const BytesCase byte_cases[] = {
    {"F1", "\x1bOP", {scan(59)}},
    {"F1 F2", "\x1bOP\x1bOQ", {scan(59), scan(60)}},
    {"F10", "\x1b[21~", {scan(68)}},
    {"F12", "\x1b[24~", {scan(134)}},
    {"Shift+F1", "\x1b[1;2P", {scan(84)}},
    {"Ctrl+F5", "\x1b[15;5~", {scan(98)}},
    {"Alt+F12", "\x1b[24;3~", {scan(140)}},
    {"Ctrl+Up", "\x1b[1;5A", {scan(141)}},
    {"Ctrl+Home", "\x1b[1;5H", {scan(119)}},
    {"Ctrl+PgDn", "\x1b[6;5~", {scan(118)}},
    {"Ctrl+Del", "\x1b[3;5~", {scan(147)}},
    {"Alt+Left", "\x1b[1;3D", {scan(155)}},
    {"PgUp PgDn Ins Del", "\x1b[5~\x1b[6~\x1b[2~\x1b[3~", {scan(73), scan(81), scan(82), scan(83)}},
    {"Shift+Tab", "\x1b[Z", {scan(15)}},
    {"Alt+N", "\x1bn", {scan(49)}},
    {"Alt+1",
     "\x1b"
     "1",
     {scan(120)}},
    {"Alt+F1 as ESC and F1", "\x1b\x1bOP", {scan(104)}},
    {"Esc at the end", "x\x1b", {character('x'), character(27)}},
    // Both at once: a terminal's Alt+Esc (two Esc keys come apart in time).
    {"Alt+Esc", "\x1b\x1b", {scan(1)}},
    {"Enter Tab Backspace", "\r\t\x7f", {character(13), character(9), character(8)}},
    {"Ctrl-S Ctrl-Q Ctrl-Z", "\x13\x11\x1a", {character(19), character(17), character(26)}},
    // Typed while another program had the terminal's interrupt off: a key
    // (a Ctrl-C typed now is the terminal's interrupt, never a byte).
    {"a queued Ctrl-C is a key",
     "a\x03"
     "b",
     {character('a'), character(3), character('b')}},
    {"UTF-8 letters", "\xc3\xa1\xc5\x99\xc5\xbd", {character(0xA0), character(0xFD), character(0xA6)}},
    {"euro has no byte",
     "a\xe2\x82\xac"
     "b",
     {character('a'), character('b')}},
    // The keypad in application mode, NumLock on.
    {"keypad digits",
     "\x1bOp\x1bOq\x1bOr\x1bOs\x1bOt\x1bOu\x1bOv\x1bOw\x1bOx\x1bOy",
     {character('0'), character('1'), character('2'), character('3'), character('4'), character('5'), character('6'),
      character('7'), character('8'), character('9')}},
    {"keypad signs",
     "\x1bOj\x1bOk\x1bOm\x1bOn\x1bOo",
     {character('*'), character('+'), character('-'), character('.'), character('/')}},
    {"keypad number and Enter", "\x1bOq\x1bOr\x1bOM", {character('1'), character('2'), character(13)}},
    {"Alt+keypad signs",
     "\x1b\x1bOj\x1b\x1bOk\x1b\x1bOm\x1b\x1bOo\x1b\x1bOM",
     {scan(55), scan(78), scan(74), scan(164), scan(166)}},
    {"Alt+keypad digit gives nothing", "\x1b\x1bOqa", {character('a')}},
    // Control keys.
    {"Ctrl-J is 10, Enter 13", "\n\r", {character(10), character(13)}},
    {"Ctrl-@ or Ctrl-Space", std::string_view("\0a", 2), {scan(3), character('a')}},
    {"Ctrl-\\ Ctrl-] Ctrl-6 Ctrl-minus",
     "\x1c\x1d\x1e\x1f",
     {character(28), character(29), character(30), character(31)}},
    // Alt with the other typing keys, and with the control keys that have an Alt form.
    {"Alt with comma period slash", "\x1b,\x1b.\x1b/", {scan(51), scan(52), scan(53)}},
    {"Alt with less greater question", "\x1b<\x1b>\x1b?", {scan(51), scan(52), scan(53)}},
    {"Alt with brackets semicolon quote backquote backslash",
     "\x1b[\x1b]\x1b;\x1b'\x1b`\x1b\\",
     {scan(26), scan(27), scan(39), scan(40), scan(41), scan(43)}},
    {"Alt+Shift+1", "\x1b!", {scan(120)}},
    {"Alt+Enter", "\x1b\r", {scan(28)}},
    {"Alt+Backspace", "\x1b\x7f", {scan(14)}},
    {"Alt+Backspace as BS", "\x1b\x08", {scan(14)}},
    {"Alt+Space", "\x1b ", {character(32)}},
    {"Esc then Ctrl-A", "\x1b\x01", {character(27), character(1)}},
    // Editing and function keys as terminals send them, whatever the
    // description names.
    {"Home End as tmux PuTTY and the Linux console send them", "\x1b[1~\x1b[4~", {scan(71), scan(79)}},
    {"Home End as rxvt sends them", "\x1b[7~\x1b[8~", {scan(71), scan(79)}},
    {"Home End as xterm sends them", "\x1b[H\x1b[F", {scan(71), scan(79)}},
    {"Home End in application mode", "\x1bOH\x1bOF", {scan(71), scan(79)}},
    {"cursor keys", "\x1b[A\x1b[B\x1b[C\x1b[D", {scan(72), scan(80), scan(77), scan(75)}},
    {"cursor keys in application mode", "\x1bOA\x1bOB\x1bOC\x1bOD", {scan(72), scan(80), scan(77), scan(75)}},
    {"F1 of rxvt and PuTTY", "\x1b[11~", {scan(59)}},
    {"F1 F5 of the Linux console", "\x1b[[A\x1b[[E", {scan(59), scan(63)}},
    {"Shift+F3 of rxvt and the Linux console", "\x1b[25~", {scan(86)}},
    {"Ctrl+Del of rxvt", "\x1b[3^", {scan(147)}},
    {"Shift+Ins of rxvt then a letter", "\x1b[2$x", {scan(82), character('x')}},
    {"Alt+Home", "\x1b\x1b[1~", {scan(151)}},
    {"keys typed after Home", "\x1b[1~ab", {scan(71), character('a'), character('b')}},
    {"an unknown CSI swallowed whole", "a\x1b[200~b\x1b[Ic", {character('a'), character('b'), character('c')}},
    {"an unknown SS3 swallowed whole", "\x1bOXa", {character('a')}},
    {"a mouse report swallowed whole", "\x1b[<0;12;5Mx", {character('x')}},
};
INSTANTIATE_TEST_SUITE_P(Terminal, KeysFromBytes,
                         testing::Combine(testing::ValuesIn(byte_cases), testing::ValuesIn(terminal_types)),
                         bytes_case_name);

// Sequences that only xterm's description names.
const BytesCase xterm_byte_cases[] = {
    {"Home End", "\x1bOH\x1bOF", {scan(71), scan(79)}},
};
INSTANTIATE_TEST_SUITE_P(Xterm, KeysFromBytes,
                         testing::Combine(testing::ValuesIn(xterm_byte_cases), testing::Values(terminal_type)),
                         bytes_case_name);

// ESC and Tab, which the Linux console's description names Shift+Tab (the
// console sends it for both), is Alt+Tab elsewhere.
const BytesCase alt_tab_cases[] = {
    {"Alt+Tab", "\x1b\t", {scan(165)}},
};
INSTANTIATE_TEST_SUITE_P(NotLinux, KeysFromBytes,
                         testing::Combine(testing::ValuesIn(alt_tab_cases),
                                          testing::Values("xterm-256color", "tmux-256color", "xterm", "screen-256color",
                                                          "rxvt-unicode", "vt220")),
                         bytes_case_name);
const BytesCase linux_cases[] = {
    {"Shift+Tab as ESC and Tab", "\x1b\t", {scan(15)}},
};
INSTANTIATE_TEST_SUITE_P(Linux, KeysFromBytes,
                         testing::Combine(testing::ValuesIn(linux_cases), testing::Values("linux")), bytes_case_name);

// ---- Screen in, terminal output out ----

TextScreen screen_with_text(std::string_view text)
{
    TextScreen screen;
    for (char c : text)
        put_screen_character(screen, static_cast<std::uint8_t>(c));
    return screen;
}

TEST_F(TerminalOnFiles, UnchangedScreenSendsNothing)
{
    open("");
    TextScreen screen = screen_with_text("Hello");
    device_->show(screen);
    EXPECT_NE(new_output().find("Hello"), std::string::npos);
    device_->show(screen);
    EXPECT_EQ(new_output(), "");
}

TEST_F(TerminalOnFiles, OneChangedCellSendsLittle)
{
    open("");
    TextScreen screen = screen_with_text(std::string(80 * 24, 'x'));
    device_->show(screen);
    std::size_t full = new_output().size();
    screen.cells[10][40] = Cell{0xA0, 14};
    device_->show(screen);
    std::string change = new_output();
    EXPECT_NE(change.find("\xc3\xa1"), std::string::npos);
    EXPECT_LT(change.size() * 50, full) << "full screen " << full << " bytes, one cell " << change.size();
}

// xterm's sequences: civis hides the cursor, cnorm shows it.
TEST_F(TerminalOnFiles, CursorVisibilityIsSentOnlyWhenItChanges)
{
    constexpr std::string_view hide = "\x1b[?25l";
    constexpr std::string_view show = "\x1b[?25h";
    open("");
    TextScreen screen = screen_with_text("a");
    screen.cursor_visible = false;
    device_->show(screen);
    EXPECT_NE(new_output().find(hide), std::string::npos);
    put_screen_character(screen, 'b');
    device_->show(screen);
    std::string unchanged = new_output();
    EXPECT_EQ(unchanged.find(hide), std::string::npos);
    EXPECT_EQ(unchanged.find(show), std::string::npos);
    screen.cursor_visible = true;
    device_->show(screen);
    EXPECT_NE(new_output().find(show), std::string::npos);
}

// The alternate screen is left again before anything is drawn and never
// entered again, so that the program's last screen stays on the terminal.
TEST_F(TerminalOnFiles, DrawsOnTheNormalScreen)
{
    constexpr std::string_view enter = "\x1b[?1049h";
    constexpr std::string_view leave = "\x1b[?1049l";
    open("");
    device_->show(screen_with_text("Drawn"));
    device_->close();
    delete device_;
    device_ = nullptr;
    std::string output = new_output();
    std::size_t drawn = output.find("Drawn");
    ASSERT_NE(drawn, std::string::npos);
    std::size_t entered = output.rfind(enter);
    std::size_t left = output.rfind(leave);
    if (entered != std::string::npos) {
        ASSERT_NE(left, std::string::npos);
        EXPECT_LT(entered, left);
    }
    EXPECT_TRUE(left == std::string::npos || left < drawn);
}

// ---- Terminals that cannot be used ----

TEST(TerminalRefused, UnknownOrCursorlessTypesGiveNoDevice)
{
    for (const char* type : {"no-such-terminal-type", "dumb"}) {
        std::FILE* input = file_holding("");
        std::FILE* output = std::tmpfile();
        testing::internal::CaptureStderr();
        TerminalDevice* device = open_terminal_device_on(input, output, type);
        std::string message = testing::internal::GetCapturedStderr();
        EXPECT_EQ(device, nullptr) << type;
        EXPECT_NE(message.find(type), std::string::npos) << message;
        EXPECT_EQ(message.find('\n'), message.size() - 1) << message;
        std::fclose(input);
        std::fclose(output);
    }
}

}  // namespace
