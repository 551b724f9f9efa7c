// ---- Melodies, key wait, upper-casing, failure idiom ------------------------------
#include "addressbook/signals.h"

#include <initializer_list>

#include "addressbook/book_state.h"
#include "book_files/database_format.h"
#include "platform/console/console.h"
#include "platform/console/pc.h"

namespace {

struct Step {
    unsigned hertz;
    unsigned milliseconds;
};

// Sounds the steps back to back and silences the speaker after the last.
void play_signal(std::initializer_list<Step> steps)
{
    for (const Step& step : steps) {
        sound(step.hertz);
        delay(step.milliseconds);
    }
    no_sound();
}

}  // namespace

void play_short_chime()
{
    play_signal({{1200, 200}, {1800, 200}});
}

void play_created_chime()
{
    play_signal({{1000, 200}, {2000, 300}, {500, 100}});
}

void play_success_chime()
{
    play_signal({{2000, 200}, {1000, 200}, {500, 200}, {1500, 200}, {3000, 300}});
}

void play_error_tone()
{
    play_signal({{2000, 500}});
}

void play_low_click()
{
    play_signal({{100, 100}});
}

void wait_for_key()
{
    while (!key_available()) { }
}

void upper_case_in_place()
{
    upper_case_stored(book.upper_buffer);
}

void show_failure(std::string_view message)
{
    write_line(message);
    play_error_tone();
    wait_for_key();
}
