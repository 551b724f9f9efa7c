// ---- The progress line of a long step ------------------------------------------------------
#include "ktk/text/progress_line.h"

#include <chrono>
#include <cmath>
#include <cstdio>

#include "platform/terminal_width/terminal_width.h"

namespace {

struct Progress {
    // False at the start, so nothing is drawn until allow_progress_line permits it.
    bool allowed = false;
    bool drawn = false;  // the line is on the terminal now
    std::string doing, noun;
    // 0 means that no step is under way; advance_progress then draws nothing.
    std::uint64_t total = 0;
    std::uint64_t done = 0;
    std::uint64_t drawn_step = 0;  // the step of the count last drawn
    std::chrono::steady_clock::time_point started;
};

Progress progress;

// The count's step: a hundredth of the total, or one unit of a short step.
std::uint64_t step_of(std::uint64_t done, std::uint64_t total)
{
    // 1,234 of 5,000 gives 24, and the count reaches the next step, 25, at 1,250. A short step
    // counts its units themselves.
    return total <= 100 ? done : done * 100 / total;
}

std::string time_text(double seconds)
{
    // Rounded before it is split, so 59.6 becomes 60 and reads "1 min 0 s", never "60 s".
    auto whole = static_cast<std::uint64_t>(std::llround(seconds));
    if (whole < 60)
        return std::to_string(whole) + " s";
    if (whole < 3600)
        return std::to_string(whole / 60) + " min " + std::to_string(whole % 60) + " s";
    // Seconds are dropped from an hour on: 3,725 reads "1 h 2 min".
    return std::to_string(whole / 3600) + " h " + std::to_string(whole / 60 % 60) + " min";
}

std::string rate_text(double rate)
{
    char text[32];
    std::snprintf(text, sizeof text, rate < 10 ? "%.1f" : "%.0f", rate);
    return text;
}

void draw()
{
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - progress.started).count();
    // The return goes back to the start of the line and the escape sequence clears what follows
    // the text, so a shorter text leaves no rest of a longer one.
    std::string line =
        "\r" + progress_text(progress.doing, progress.noun, progress.done, progress.total, seconds) + "\033[K";
    std::fflush(stdout);
    std::fputs(line.c_str(), stderr);
    std::fflush(stderr);
    progress.drawn = true;
    progress.drawn_step = step_of(progress.done, progress.total);
}

}  // namespace

void allow_progress_line(bool wanted)
{
    progress.allowed = wanted && error_output_is_terminal();
}

void begin_progress(const std::string& doing, const std::string& noun, std::uint64_t total)
{
    progress.doing = doing;
    progress.noun = noun;
    progress.total = total;
    progress.done = 0;
    // A steady clock, so that setting the system's time during a step does not upset the rate.
    progress.started = std::chrono::steady_clock::now();
    if (progress.allowed && total > 0)
        draw();
}

void advance_progress(std::uint64_t done)
{
    progress.done = done;
    // A line that a message took away is drawn again at once, even within the same step; otherwise
    // only a change of step redraws it.
    if (progress.allowed && progress.total > 0 &&
        (!progress.drawn || step_of(done, progress.total) != progress.drawn_step))
        draw();
}

void end_progress()
{
    clear_progress_line();
    progress.total = 0;
}

void clear_progress_line()
{
    // The line is drawn only where allowed, so this check also keeps the escape sequence out of a
    // standard error that is not a terminal.
    if (!progress.drawn)
        return;
    std::fputs("\r\033[K", stderr);
    std::fflush(stderr);
    progress.drawn = false;
}

std::string progress_text(const std::string& doing, const std::string& noun, std::uint64_t done, std::uint64_t total,
                          double seconds)
{
    std::string text =
        doing + " " + grouped_count(done) + " of " + grouped_count(total) + (noun.empty() ? "" : " ") + noun;
    // Both divisions below need this: the rate divides by the seconds, the time left by the rate.
    if (done == 0 || seconds <= 0)
        return text;
    double rate = static_cast<double>(done) / seconds;
    // 1,234 of 5,000 in 14.5 seconds is about 85 a second, and the remaining 3,766 take about 44
    // s. A count beyond the total gives 0 left, where the unsigned subtraction would wrap to a
    // huge number.
    return text + " (" + rate_text(rate) + " a second, " +
           time_text(static_cast<double>(total > done ? total - done : 0) / rate) + " left)";
}

std::string grouped_count(std::uint64_t count)
{
    std::string digits = std::to_string(count);
    std::string out;
    for (std::size_t i = 0; i < digits.size(); ++i) {
        // A comma goes where the digits still to come are a multiple of three: in 1234567 before
        // the 2 (6 to come) and the 5 (3 to come). The test of i keeps 123456 from starting with
        // one.
        if (i > 0 && (digits.size() - i) % 3 == 0)
            out.push_back(',');
        out.push_back(digits[i]);
    }
    return out;
}
