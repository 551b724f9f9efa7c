// Stand-ins for the logo program's devices: a scripted timer port, a
// scripted keyboard, a scripted random source and a recording graphics
// layer, all writing into one call log so that tests can check the order.
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "platform/bgi/bgi.h"
#include "platform/emulated_pc/bios_keyboard.h"
#include "platform/emulated_pc/ports.h"
#include "platform/emulated_pc/random_source.h"

struct LoggedCall {
    std::string name;  // "colour", "text", "timer_command", "key_waiting", "random", ...
    std::vector<int> values;
    std::string text;
};

using CallLog = std::vector<LoggedCall>;

// Channel 0 as a list of samples: each low-then-high pair of reads of port
// 40h gives the next count, which falls by the next step of `steps` (the
// last step repeats). Writes are logged with the number of reads before
// them; a write to 43h as "timer_command".
class ScriptedPort final : public PortDevice {
public:
    ScriptedPort(CallLog& log, std::uint16_t first_count, std::vector<std::uint16_t> steps);

    std::uint8_t read(std::uint16_t port) override;
    void write(std::uint16_t port, std::uint8_t value) override;

    int reads = 0;
    int samples = 0;  // counts handed out so far
    std::uint16_t current = 0;
    std::vector<std::pair<std::uint16_t, std::uint8_t>> writes;

private:
    CallLog& log;
    std::vector<std::uint16_t> steps;
    bool high_byte_next = false;
};

// Answers the key check from a script; once it runs out, with `otherwise`.
class ScriptedKeyboard final : public KeyboardDevice {
public:
    explicit ScriptedKeyboard(CallLog& call_log)
        : log(call_log)
    {
    }
    bool has_keystroke() override;

    std::deque<bool> answers;
    bool otherwise = false;

private:
    CallLog& log;
};

// Gives the scripted values in turn (each taken modulo the range asked for);
// once they run out, 0.
class ScriptedRandom final : public RandomSource {
public:
    explicit ScriptedRandom(CallLog& call_log)
        : log(call_log)
    {
    }
    void seed_from_clock() override;
    int random_below(int range) override;

    std::deque<int> values;

private:
    CallLog& log;
};

// Logs every graphics call; the driver "egavga" is number 11.
class RecordingGraphics final : public GraphicsLayer {
public:
    explicit RecordingGraphics(CallLog& call_log)
        : log(call_log)
    {
    }
    int install_user_driver(std::string_view name) override;
    void init_graph(int& driver, int& mode, std::string_view path) override;
    int graph_result() override;
    void set_text_style(int font, int direction, int char_size) override;
    void set_colour(int colour) override;
    void out_text_xy(int x, int y, std::string_view text) override;

private:
    CallLog& log;
};

// The calls of one name, in order.
std::vector<LoggedCall> calls_named(const CallLog& log, const std::string& name);
