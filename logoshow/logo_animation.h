// The logo: the maker's name wandering over the 640 x 480 graphics screen
// along diagonals, its colour cycling, one pixel per step on each axis,
// until a key is pressed.
#pragma once

#include <cstdint>

// The text the logo draws: the maker's name.
constexpr const char* logo_text = "NOLBEX";

// Periods of the timer delay that each step waits: about 37.5 ms.
constexpr std::uint16_t step_delay_periods = 25;

struct LogoState {
    std::int16_t logo_x = 0;  // top-left corner of the text
    std::int16_t logo_y = 0;
    std::int16_t target_x = 0;  // the point the text moves towards
    std::int16_t target_y = 0;
    std::int16_t colour_counter = 0;  // 1 to 101 once running
};

// How a step ends.
enum class StepEnd { next_step, new_target, key_pressed };

// Seeds the generator, starts graphics (not looking at the outcome), places
// the text at (300, 200) and selects the stroked font SIMP at size 5.
void start_logo(LogoState& logo);

// A new random target anywhere on the screen.
void choose_target(LogoState& logo);

// Moves one pixel towards the target, draws the text in the next colour,
// waits, erases it, and tells what comes next.
StepEnd run_logo_step(LogoState& logo);

// Runs the animation until a key ends it. The key stays in the keyboard
// buffer and the screen stays in graphics mode.
void animate_logo(LogoState& logo);
