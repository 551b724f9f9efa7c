// A scripted PC for tests: keys go in from a script, the text screen, the
// tones played and the time spent come out. Time is virtual: delays and key
// waits advance it at once.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/console_interfaces/pc_device.h"
#include "platform/console_interfaces/terminal_device.h"

// Thrown when the program waits for a key and the script has none left (after
// a minute of virtual time), so that a test can stop a screen mid-way.
struct ScriptExhausted { };

// Thrown by close() when the program ends through end_program().
struct ProgramEnded { };

struct Tone {
    unsigned hertz;
    std::uint64_t start_ms;
    std::uint64_t duration_ms;
    bool operator==(const Tone&) const = default;
};

class ScriptedMachine : public TerminalDevice, public PcDevice {
public:
    // ---- Script --------------------------------------------------------------
    void type(std::string_view text);       // each byte as one key
    void type_line(std::string_view text);  // the text, then Enter
    void press(std::uint8_t character);
    void press_extended(std::uint8_t scan);
    void press_ctrl_break();  // as if Ctrl-C reached the program
    // Records the screen (as screen_text() gives it) once the program has
    // taken every key before this point and asks for more.
    void snapshot();
    std::vector<std::string> snapshots;
    // Later keys arrive only once the virtual clock has reached `ms`.
    void wait_until(std::uint64_t ms);
    // Runs `action` in the wait (a delay or a key wait) during which the
    // virtual clock reaches `ms`: what another program does at that moment.
    void at_time(std::uint64_t ms, std::function<void()> action);
    std::size_t keys_left() const;

    // ---- Outcome ---------------------------------------------------------------
    std::uint64_t now_ms = 0;
    std::vector<Tone> tones;                  // finished tones, in order
    int shows = 0;                            // calls of show()
    std::deque<std::uint64_t> show_times_ms;  // when the latest 100 show() calls came
    int key_waits = 0;                        // calls of collect_keys() that let time pass
    int shows_with_hidden_cursor = 0;
    // Lowest stack address seen while the program waited for keys or out a
    // delay: tells whether moving between screens grows the stack.
    std::uintptr_t deepest_stack = UINTPTR_MAX;
    TextScreen last_shown;  // what the terminal would show now
    bool closed = false;
    bool throw_on_close = true;  // false lets end_program() really exit

    // Tones as (hertz, milliseconds) pairs.
    std::vector<std::pair<unsigned, std::uint64_t>> melody() const;
    void forget_tones();
    // The frequency sounding now, 0 when the speaker is silent.
    unsigned sounding() const { return sounding_; }

    // ---- System facts a test may set ---------------------------------------------
    TimeOfDay start_time{12, 0, 0, 0};
    DosVersion version{6, 22};
    std::int64_t size_of_disk = 1'000'000'000'000;
    std::int64_t free_on_disk = 400'000'000'000;
    int cpu_class = 2;
    int fpu_class = 0;
    // Virtual time each show() takes, as on a slow terminal.
    std::uint64_t show_ms = 0;

    // ---- TerminalDevice ------------------------------------------------------------
    void collect_keys(int wait_ms, KeyQueue& keys) override;
    // During a delay: hands over no key (they stay with the terminal) but
    // marks a Ctrl-Break whose time has come, even behind keys not taken
    // yet; lets the time pass up to the next scripted item.
    void watch_input(int wait_ms) override;
    void show(const TextScreen& screen) override;
    void discard_input() override;  // the keys typed by now
    void close() override;

    // ---- PcDevice ------------------------------------------------------------------
    void sound(unsigned hertz) override;
    void no_sound() override;
    int settle() override { return -1; }  // no audio device to release
    void delay(unsigned milliseconds) override;
    std::int64_t monotonic_us() override { return static_cast<std::int64_t>(now_ms) * 1000; }
    TimeOfDay time_of_day() override;
    int milliseconds_to_next_second() override;
    DosVersion dos_version() override { return version; }
    std::int64_t disk_size() override { return size_of_disk; }
    std::int64_t disk_free() override { return free_on_disk; }
    int processor_class() override { return cpu_class; }
    int coprocessor_class() override { return fpu_class; }

private:
    struct ScriptItem {
        PcKey key;
        std::uint64_t not_before_ms = 0;
        bool ctrl_break = false;
        bool snapshot = false;
        bool taken = false;  // a Ctrl-Break already marked during a delay
    };
    std::vector<ScriptItem> script_;
    std::vector<std::pair<std::uint64_t, std::function<void()>>> actions_;  // not yet run
    std::size_t next_ = 0;
    std::uint64_t arrival_ms_ = 0;
    std::uint64_t idle_ms_ = 0;
    unsigned sounding_ = 0;
    std::uint64_t sound_start_ = 0;

    void end_tone();
    // Runs the actions whose time has come.
    void run_due_actions();
    void note_stack_depth();
    std::uint64_t ms_of_day() const;
    // Marks the Ctrl-Breaks due by now, past any keys before them.
    void note_due_breaks();
    // Lets up to `wait_ms` pass, but no further than the next scripted item.
    std::uint64_t pass_time(int wait_ms);
};

// ---- Reading the console's screen ------------------------------------------------

// Row `row` (1-based) of the screen, trailing blanks removed.
std::string screen_row(int row);
// All rows joined with "\n", trailing empty rows removed.
std::string screen_text();
// Foreground colour of the cell at `column`, `row` (1-based).
int colour_at(int column, int row);
