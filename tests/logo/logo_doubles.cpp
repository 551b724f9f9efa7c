// ---- Scripted and recording devices for the logo program's tests ----
#include "tests/logo/logo_doubles.h"

// ---- Timer port ----

ScriptedPort::ScriptedPort(CallLog& call_log, std::uint16_t first_count, std::vector<std::uint16_t> count_steps)
    : current(first_count)
    , log(call_log)
    , steps(std::move(count_steps))
{
}

// A low byte read moves the script on, and the high byte read after it takes the same count, so a
// pair is never torn between two samples. Other ports answer 0xFF and leave the pairing alone,
// though they still add to `reads`.
std::uint8_t ScriptedPort::read(std::uint16_t port)
{
    ++reads;
    if (port != 0x40)
        return 0xFF;
    if (high_byte_next) {
        high_byte_next = false;
        return static_cast<std::uint8_t>(current >> 8);
    }
    // The first sample is the starting count itself, so sample n uses step n - 2 and an empty
    // script holds the count still. The cast wraps as a 16-bit counter does: 100 less 3579 gives
    // 62057.
    if (samples > 0 && !steps.empty()) {
        std::size_t index = std::min<std::size_t>(static_cast<std::size_t>(samples) - 1, steps.size() - 1);
        current = static_cast<std::uint16_t>(current - steps[index]);
    }
    ++samples;
    high_byte_next = true;
    return static_cast<std::uint8_t>(current & 0xFF);
}

void ScriptedPort::write(std::uint16_t port, std::uint8_t value)
{
    writes.emplace_back(port, value);
    // With `reads` as the third value, a test can tell whether a write came before the first read.
    log.push_back({port == 0x43 ? "timer_command" : "port_write", {port, value, reads}, {}});
}

// ---- Keyboard and random source ----

bool ScriptedKeyboard::has_keystroke()
{
    bool answer = otherwise;
    if (!answers.empty()) {
        answer = answers.front();
        answers.pop_front();
    }
    log.push_back({"key_waiting", {answer ? 1 : 0}, {}});
    return answer;
}

void ScriptedRandom::seed_from_clock()
{
    log.push_back({"seed", {}, {}});
}

int ScriptedRandom::random_below(int range)
{
    int value = 0;
    if (!values.empty()) {
        // The reduced value is what gets logged: a scripted 7 with range 5 is logged and returned
        // as 2.
        value = values.front() % range;
        values.pop_front();
    }
    log.push_back({"random", {range, value}, {}});
    return value;
}

// ---- Graphics ----

int RecordingGraphics::install_user_driver(std::string_view name)
{
    log.push_back({"install_user_driver", {}, std::string(name)});
    return name == "egavga" ? 11 : gr_error;
}

void RecordingGraphics::init_graph(int& driver, int& mode, std::string_view path)
{
    // Driver and mode are logged as passed in and left unchanged.
    log.push_back({"init_graph", {driver, mode}, std::string(path)});
}

int RecordingGraphics::graph_result()
{
    log.push_back({"graph_result", {}, {}});
    return gr_ok;
}

void RecordingGraphics::set_text_style(int font, int direction, int char_size)
{
    log.push_back({"set_text_style", {font, direction, char_size}, {}});
}

void RecordingGraphics::set_colour(int colour)
{
    log.push_back({"colour", {colour}, {}});
}

void RecordingGraphics::out_text_xy(int x, int y, std::string_view text)
{
    log.push_back({"text", {x, y}, std::string(text)});
}

std::vector<LoggedCall> calls_named(const CallLog& log, const std::string& name)
{
    // The result holds copies, and is empty when no call has that name.
    std::vector<LoggedCall> calls;
    for (const LoggedCall& call : log)
        if (call.name == name)
            calls.push_back(call);
    return calls;
}
