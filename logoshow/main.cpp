// ---- logoshow: the maker's logo until a key is pressed ----
#include "logoshow/command_line.h"
#include "logoshow/logo_animation.h"
#include "logoshow/timer_delay.h"
#include "platform/logo_wiring/logo_wiring.h"

int main(int argc, char** argv)
{
    if (std::optional<int> answered = answer_command_line(argc, argv))
        return *answered;
    start_logo_wiring(timer_counts_per_period, step_delay_periods);
    LogoState logo;
    start_logo(logo);
    animate_logo(logo);
    end_logo_program(0);
}
