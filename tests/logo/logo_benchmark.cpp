// Benchmark of the logo's pacing: the real animation on the real devices
// (emulated timer on the monotonic clock, graphics in an SDL2 window), its
// median step period against the 37.5 ms target, and its processor time per
// second of animation against a baseline measured in the same run: the
// same drawing paced by plain sleeps, as many per step as the timer wakes
// the logo (a loaded machine wakes each of them late alike), the two taking
// turns.
//
// Run in the directory that holds EGAVGA.BGI and SIMP.CHR, with a display.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <thread>
#include <vector>

#include "logoshow/logo_animation.h"
#include "logoshow/timer_delay.h"
#include "platform/emulated_pc/awaited_fall_timer.h"
#include "platform/emulated_pc/bios_keyboard.h"
#include "platform/logo_devices/monotonic_clock.h"
#include "platform/logo_wiring/logo_wiring.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int step_periods = 25;
constexpr double target_ms = step_periods * 3579.0 / 2386364 * 1000;  // 37.494 ms
constexpr auto logo_run_time = std::chrono::seconds(8);
constexpr int baseline_steps = 100;
constexpr int turns = 4;
constexpr double allowed_period_error = 0.01;
constexpr double allowed_core_share = 0.05;

// ---- Measuring ----

// Forwards to the real graphics layer and notes when each drawing that is
// not an erasure happens.
class TimingGraphics final : public GraphicsLayer {
public:
    explicit TimingGraphics(GraphicsLayer& real_layer)
        : real(real_layer)
    {
    }
    int install_user_driver(std::string_view name) override { return real.install_user_driver(name); }
    void init_graph(int& driver, int& mode, std::string_view path) override { real.init_graph(driver, mode, path); }
    int graph_result() override { return real.graph_result(); }
    void set_text_style(int font, int direction, int size) override { real.set_text_style(font, direction, size); }
    void set_colour(int new_colour) override
    {
        colour = new_colour;
        real.set_colour(new_colour);
    }
    void out_text_xy(int x, int y, std::string_view text) override
    {
        real.out_text_xy(x, y, text);
        if (colour != 0)
            drawings.push_back(Clock::now());
    }

    std::vector<Clock::time_point> drawings;

private:
    GraphicsLayer& real;
    int colour = 0;
};

// A key "arrives" once the run time is over.
class TimedKeyboard final : public KeyboardDevice {
public:
    explicit TimedKeyboard(Clock::time_point when)
        : deadline(when)
    {
    }
    bool has_keystroke() override { return Clock::now() >= deadline; }

private:
    Clock::time_point deadline;
};

struct Figures {
    double median_period_ms = 0;
    double mean_period_ms = 0;
    double processor_ms_per_second = 0;
    std::size_t steps = 0;
};

// The step periods of several stretches of drawing, with their wall and
// processor time.
struct Samples {
    std::vector<double> periods_ms;
    double wall_ms = 0;
    double processor_ms = 0;
};

double milliseconds(Clock::duration duration)
{
    return std::chrono::duration<double, std::milli>(duration).count();
}

void add_stretch(Samples& samples, const std::vector<Clock::time_point>& drawings, std::clock_t processor_start,
                 std::clock_t processor_end)
{
    for (std::size_t i = 1; i < drawings.size(); ++i)
        samples.periods_ms.push_back(milliseconds(drawings[i] - drawings[i - 1]));
    if (drawings.size() > 1)
        samples.wall_ms += milliseconds(drawings.back() - drawings.front());
    samples.processor_ms += static_cast<double>(processor_end - processor_start) * 1000 / CLOCKS_PER_SEC;
}

Figures figures_from(Samples samples)
{
    Figures figures;
    std::vector<double>& periods = samples.periods_ms;
    if (periods.empty() || samples.wall_ms <= 0)
        return figures;
    std::sort(periods.begin(), periods.end());
    figures.median_period_ms = periods[periods.size() / 2];
    figures.steps = periods.size();
    figures.mean_period_ms = samples.wall_ms / static_cast<double>(periods.size());
    figures.processor_ms_per_second = samples.processor_ms * 1000 / samples.wall_ms;
    return figures;
}

// ---- The two runs, by turns ----

// The logo started, its first drawing made (it starts no measurement).
void start_animation(LogoState& logo)
{
    start_logo(logo);
    choose_target(logo);
    run_logo_step(logo);
}

// The animation for `time`, from where it stands.
void run_logo(TimingGraphics& timing, LogoState& logo, Clock::duration time, Samples& samples)
{
    TimedKeyboard keyboard(Clock::now() + time);
    use_keyboard_device(&keyboard);
    std::clock_t processor_start = std::clock();
    timing.drawings.clear();
    animate_logo(logo);
    add_stretch(samples, timing.drawings, processor_start, std::clock());
}

// How often per step the timer wakes the logo: once for every so many of
// the step's periods.
int timer_wakes_per_step()
{
    AwaitedFallTimer timer(read_monotonic_ns, sleep_until_monotonic_ns, nullptr, timer_counts_per_period,
                           step_delay_periods);
    return 1 + (step_periods - 1) / timer.periods_per_wake();
}

// `steps` steps drawn and erased alike, each waiting `sleeps` plain sleeps
// that add up to the target period instead of polling the timer.
void run_baseline(TimingGraphics& timing, LogoState& logo, int sleeps, int steps, Samples& samples)
{
    timing.drawings.clear();
    const auto period = std::chrono::duration<double, std::milli>(target_ms / sleeps);
    std::clock_t processor_start = std::clock();
    for (int step = 0; step < steps; ++step) {
        logo.logo_x = static_cast<std::int16_t>(100 + step);
        timing.set_colour(33 + step % 14);
        timing.out_text_xy(logo.logo_x, logo.logo_y, logo_text);
        logo_graphics().show_changes();
        for (int sleep = 0; sleep < sleeps; ++sleep)
            std::this_thread::sleep_for(period);
        timing.set_colour(0);
        timing.out_text_xy(logo.logo_x, logo.logo_y, logo_text);
    }
    add_stretch(samples, timing.drawings, processor_start, std::clock());
}

}  // namespace

int main()
{
    start_logo_wiring(timer_counts_per_period, step_delay_periods);
    TimingGraphics timing(logo_graphics());
    use_graphics_layer(&timing);
    LogoState logo;
    start_animation(logo);
    // The logo and the baseline take turns, so that a change in the
    // machine's load meets both.
    int sleeps_per_step = timer_wakes_per_step();
    Samples logo_samples;
    Samples baseline_samples;
    for (int turn = 0; turn < turns; ++turn) {
        run_logo(timing, logo, logo_run_time / turns, logo_samples);
        run_baseline(timing, logo, sleeps_per_step, baseline_steps / turns, baseline_samples);
    }
    Figures logo_figures = figures_from(logo_samples);
    if (!logo_graphics().state().started || logo_figures.steps < 10) {
        std::printf("logo benchmark: graphics did not start (run where EGAVGA.BGI is, with a display)\n");
        end_logo_program(1);
    }
    Figures baseline = figures_from(baseline_samples);

    double period_ratio = logo_figures.median_period_ms / target_ms;
    double core_share = logo_figures.processor_ms_per_second / 1000;
    std::printf("logo benchmark: step period, median of %zu steps, %.3f ms (mean %.3f ms; target %.3f ms; "
                "ratio %.4f); processor %.2f ms per second (%.2f %% of a core); baseline of %d plain sleeps "
                "per step: period %.3f ms, processor %.2f ms per second; processor logo/baseline %.2f\n",
                logo_figures.steps, logo_figures.median_period_ms, logo_figures.mean_period_ms, target_ms, period_ratio,
                logo_figures.processor_ms_per_second, core_share * 100, sleeps_per_step, baseline.median_period_ms,
                baseline.processor_ms_per_second,
                logo_figures.processor_ms_per_second / std::max(baseline.processor_ms_per_second, 0.001));

    // A loaded machine wakes every sleeper late: the baseline's own lateness,
    // measured in the same run, is allowed on top of the error.
    double baseline_lateness = std::max(baseline.median_period_ms / target_ms - 1, 0.0);
    bool period_ok =
        period_ratio > 1 - allowed_period_error && period_ratio < 1 + allowed_period_error + baseline_lateness;
    bool processor_ok = core_share < allowed_core_share;
    if (!period_ok)
        std::printf("FAILED: the median step period is more than 1 %% off the target, beyond the baseline's "
                    "lateness\n");
    if (!processor_ok)
        std::printf("FAILED: the logo uses 5 %% of a core or more\n");
    end_logo_program(period_ok && processor_ok ? 0 : 1);
}
