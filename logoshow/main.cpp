// ---- logoshow: the maker's logo until a key is pressed ----
#include "logoshow/logo_animation.h"
#include "logoshow/timer_delay.h"
#include "platform/logo_platform/logo_platform.h"

int main()
{
    start_logo_platform(timer_counts_per_period);
    LogoState logo;
    start_logo(logo);
    animate_logo(logo);
    end_logo_program(0);
}
