// ---- Wiring of the real devices for the logo program ----
#include "platform/logo_wiring/logo_wiring.h"

#include <cstdio>
#include <cstdlib>

#include "platform/emulated_pc/awaited_fall_timer.h"
#include "platform/emulated_pc/bios_keyboard.h"
#include "platform/emulated_pc/ports.h"
#include "platform/emulated_pc/random_source.h"
#include "platform/logo_devices/data_folder.h"
#include "platform/logo_devices/monotonic_clock.h"
#include "platform/logo_devices/sdl_display.h"
#include "platform/logo_devices/terminal_keys.h"

namespace {

void end_program_with(int exit_code)
{
    end_logo_program(exit_code);
}

BgiGraphics& graphics()
{
    static BgiGraphics layer(open_sdl_display(end_program_with), end_program_with, installed_data_folder());
    return layer;
}

// What is drawn shows while the program waits on the timer.
void show_drawing()
{
    graphics().show_changes();
}

class WindowAndTerminalKeyboard final : public KeyboardDevice {
public:
    bool has_keystroke() override
    {
        bool in_window = window_key_waiting();
        return in_window || terminal_key_waiting();
    }
};

}  // namespace

void start_logo_wiring(std::uint16_t awaited_timer_fall, std::uint16_t timer_delay_periods)
{
    static AwaitedFallTimer timer(read_monotonic_ns, sleep_until_monotonic_ns, show_drawing, awaited_timer_fall,
                                  timer_delay_periods);
    static WindowAndTerminalKeyboard keyboard;
    start_terminal_keys();
    use_port_device(&timer);
    use_graphics_layer(&graphics());
    use_keyboard_device(&keyboard);
    use_random_source(open_clock_random_source());
}

BgiGraphics& logo_graphics()
{
    return graphics();
}

void end_logo_program(int exit_code)
{
    close_sdl_display();
    stop_terminal_keys();
    std::fflush(stdout);
    std::exit(exit_code);
}
