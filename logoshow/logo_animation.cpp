// ---- The wandering, colour-cycling logo ----
#include "logoshow/logo_animation.h"

#include "logoshow/timer_delay.h"
#include "platform/bgi/bgi.h"
#include "platform/emulated_pc/random_source.h"

namespace {

constexpr int screen_width = 640;
constexpr int screen_height = 480;
constexpr int vga_high_mode = 2;  // 640 x 480, 16 colours
constexpr int simp_font = 6;
constexpr int horizontal = 0;
constexpr int logo_char_size = 5;
constexpr std::int16_t start_x = 300;
constexpr std::int16_t start_y = 200;
// The counter runs to 101, then starts again from 1 (and is 2 at its next
// drawing); every 7 counter steps move the colour on by one, from 32 up.
constexpr std::int16_t last_counter = 100;
constexpr int steps_per_colour = 7;
constexpr int first_colour = 32;
constexpr int erasing_colour = 0;

std::int16_t step_towards(std::int16_t position, std::int16_t target)
{
    if (position > target)
        return static_cast<std::int16_t>(position - 1);
    if (position < target)
        return static_cast<std::int16_t>(position + 1);
    return position;
}

}  // namespace

void start_logo(LogoState& logo)
{
    randomize();
    int driver = install_user_driver("egavga");
    int mode = vga_high_mode;
    init_graph(driver, mode, "");
    logo.logo_x = start_x;
    logo.logo_y = start_y;
    set_text_style(simp_font, horizontal, logo_char_size);
}

void choose_target(LogoState& logo)
{
    logo.target_x = static_cast<std::int16_t>(random_below(screen_width));
    logo.target_y = static_cast<std::int16_t>(random_below(screen_height));
}

StepEnd run_logo_step(LogoState& logo)
{
    logo.logo_x = step_towards(logo.logo_x, logo.target_x);
    logo.logo_y = step_towards(logo.logo_y, logo.target_y);
    ++logo.colour_counter;
    set_colour(logo.colour_counter / steps_per_colour + first_colour);
    out_text_xy(logo.logo_x, logo.logo_y, logo_text);
    pit_delay(step_delay_periods);
    set_colour(erasing_colour);
    if (logo.colour_counter > last_counter)
        logo.colour_counter = 1;
    out_text_xy(logo.logo_x, logo.logo_y, logo_text);
    // Reaching the target on either axis takes a new one, without a key test.
    if (logo.logo_y == logo.target_y || logo.logo_x == logo.target_x)
        return StepEnd::new_target;
    if (key_waiting() != 1)
        return StepEnd::next_step;
    if (key_waiting() != 1)
        return StepEnd::new_target;
    return StepEnd::key_pressed;
}

void animate_logo(LogoState& logo)
{
    for (;;) {
        choose_target(logo);
        StepEnd end = run_logo_step(logo);
        while (end == StepEnd::next_step)
            end = run_logo_step(logo);
        if (end == StepEnd::key_pressed)
            return;
    }
}
