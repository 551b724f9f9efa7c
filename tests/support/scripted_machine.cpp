// ---- The scripted PC ------------------------------------------------------------------
#include "tests/support/scripted_machine.h"

#include <algorithm>

#include "platform/console/console.h"

namespace {
// Virtual time the program may wait for a key that the script doesn't have.
constexpr std::uint64_t idle_limit_ms = 60'000;
}  // namespace

void ScriptedMachine::type(std::string_view text)
{
    for (char c : text)
        press(static_cast<std::uint8_t>(c));
}

void ScriptedMachine::type_line(std::string_view text)
{
    type(text);
    press(13);
}

void ScriptedMachine::press(std::uint8_t character)
{
    script_.push_back({PcKey{character, 0}, arrival_ms_, false});
}

void ScriptedMachine::press_extended(std::uint8_t scan)
{
    script_.push_back({PcKey{0, scan}, arrival_ms_, false});
}

void ScriptedMachine::press_ctrl_break()
{
    script_.push_back({PcKey{}, arrival_ms_, true});
}

void ScriptedMachine::snapshot()
{
    ScriptItem item;
    item.not_before_ms = arrival_ms_;
    item.snapshot = true;
    script_.push_back(item);
}

void ScriptedMachine::wait_until(std::uint64_t ms)
{
    arrival_ms_ = ms;
}

void ScriptedMachine::at_time(std::uint64_t ms, std::function<void()> action)
{
    actions_.emplace_back(ms, std::move(action));
}

void ScriptedMachine::run_due_actions()
{
    for (std::size_t i = 0; i < actions_.size();) {
        if (actions_[i].first > now_ms) {
            ++i;
            continue;
        }
        std::function<void()> action = std::move(actions_[i].second);
        actions_.erase(actions_.begin() + static_cast<std::ptrdiff_t>(i));
        action();
    }
}

std::size_t ScriptedMachine::keys_left() const
{
    return script_.size() - next_;
}

std::vector<std::pair<unsigned, std::uint64_t>> ScriptedMachine::melody() const
{
    std::vector<std::pair<unsigned, std::uint64_t>> notes;
    for (const Tone& tone : tones)
        notes.emplace_back(tone.hertz, tone.duration_ms);
    return notes;
}

void ScriptedMachine::forget_tones()
{
    tones.clear();
}

// ---- TerminalDevice ------------------------------------------------------------------

void ScriptedMachine::note_due_breaks()
{
    for (std::size_t i = next_; i < script_.size() && script_[i].not_before_ms <= now_ms; ++i) {
        ScriptItem& item = script_[i];
        if (item.ctrl_break && !item.taken) {
            item.taken = true;
            note_break_request();
        }
    }
}

std::uint64_t ScriptedMachine::pass_time(int wait_ms)
{
    std::uint64_t step = static_cast<std::uint64_t>(wait_ms);
    if (next_ < script_.size() && script_[next_].not_before_ms > now_ms && script_[next_].not_before_ms < now_ms + step)
        step = script_[next_].not_before_ms - now_ms;
    now_ms += step;
    run_due_actions();
    return step;
}

void ScriptedMachine::note_stack_depth()
{
    volatile char here = 0;
    deepest_stack = std::min(deepest_stack, reinterpret_cast<std::uintptr_t>(&here));
}

void ScriptedMachine::watch_input(int wait_ms)
{
    note_stack_depth();
    note_due_breaks();
    if (wait_ms <= 0)
        return;
    pass_time(wait_ms);
    note_due_breaks();
}

void ScriptedMachine::collect_keys(int wait_ms, KeyQueue& keys)
{
    note_stack_depth();
    bool delivered = false;
    while (!delivered && next_ < script_.size() && script_[next_].not_before_ms <= now_ms) {
        const ScriptItem& item = script_[next_];
        if (item.snapshot && !keys.empty())
            return;  // the program has keys to take first
        ++next_;
        if (item.taken)
            continue;
        if (item.snapshot) {
            snapshots.push_back(screen_text());
        } else if (item.ctrl_break) {
            note_break_request();
            delivered = true;
        } else {
            // One key at a time: those after it stay with the terminal.
            keys.push_back(item.key);
            delivered = true;
        }
    }
    if (next_ == script_.size()) {
        // Consumed items are let go, so long scripts keep the memory flat.
        script_.clear();
        next_ = 0;
    }
    if (delivered || wait_ms <= 0) {
        idle_ms_ = 0;
        return;
    }
    std::uint64_t step = pass_time(wait_ms);
    ++key_waits;
    if (script_.empty()) {
        idle_ms_ += step;
        if (idle_ms_ >= idle_limit_ms)
            throw ScriptExhausted{};
    }
}

void ScriptedMachine::show(const TextScreen& screen)
{
    ++shows;
    constexpr std::size_t show_times_kept = 100;
    show_times_ms.push_back(now_ms);
    if (show_times_ms.size() > show_times_kept)
        show_times_ms.pop_front();
    if (!screen.cursor_visible)
        ++shows_with_hidden_cursor;
    last_shown = screen;
    now_ms += show_ms;
}

void ScriptedMachine::discard_input()
{
    // What has been typed by now; keys still to come are typed later.
    while (next_ < script_.size() && script_[next_].not_before_ms <= now_ms)
        ++next_;
}

void ScriptedMachine::close()
{
    end_tone();
    closed = true;
    if (throw_on_close)
        throw ProgramEnded{};
}

// ---- PcDevice ------------------------------------------------------------------------

void ScriptedMachine::end_tone()
{
    if (sounding_ != 0 && now_ms > sound_start_)
        tones.push_back({sounding_, sound_start_, now_ms - sound_start_});
    sounding_ = 0;
}

void ScriptedMachine::sound(unsigned hertz)
{
    end_tone();
    sounding_ = hertz;
    sound_start_ = now_ms;
}

void ScriptedMachine::no_sound()
{
    end_tone();
}

void ScriptedMachine::delay(unsigned milliseconds)
{
    now_ms += milliseconds;
    run_due_actions();
}

std::uint64_t ScriptedMachine::ms_of_day() const
{
    std::uint64_t start = ((start_time.hour * 60ULL + start_time.minute) * 60ULL + start_time.second) * 1000ULL +
                          start_time.hundredths * 10ULL;
    return (start + now_ms) % (24ULL * 3600 * 1000);
}

int ScriptedMachine::milliseconds_to_next_second()
{
    return static_cast<int>(1000 - ms_of_day() % 1000);
}

TimeOfDay ScriptedMachine::time_of_day()
{
    std::uint64_t now = ms_of_day();
    TimeOfDay time;
    time.hundredths = static_cast<std::uint16_t>(now % 1000 / 10);
    now /= 1000;
    time.second = static_cast<std::uint16_t>(now % 60);
    now /= 60;
    time.minute = static_cast<std::uint16_t>(now % 60);
    time.hour = static_cast<std::uint16_t>(now / 60);
    return time;
}

// ---- Reading the screen --------------------------------------------------------------

std::string screen_row(int row)
{
    const TextScreen& screen = console_screen();
    std::string text;
    for (const Cell& cell : screen.cells[row - 1])
        text.push_back(static_cast<char>(cell.character));
    text.erase(text.find_last_not_of(' ') + 1);
    return text;
}

std::string screen_text()
{
    std::string text;
    for (int row = 1; row <= screen_rows; ++row)
        text += screen_row(row) + "\n";
    text.erase(text.find_last_not_of('\n') + 1);
    return text;
}

int colour_at(int column, int row)
{
    return console_screen().cells[row - 1][column - 1].attribute & 0x0F;
}
