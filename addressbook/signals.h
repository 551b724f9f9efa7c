// The speaker melodies that mark moments of the dialogue, and the small
// helpers every screen shares.
#pragma once

#include <string_view>

void play_short_chime();    // 1200 Hz 200 ms, 1800 Hz 200 ms
void play_created_chime();  // 1000/200, 2000/300, 500/100
void play_success_chime();  // 2000/200, 1000/200, 500/200, 1500/200, 3000/300
void play_error_tone();     // 2000 Hz 500 ms
void play_low_click();      // 100 Hz 100 ms

// Waits until a key is available; the key stays for whatever reads next.
void wait_for_key();

// "a".."z" in the upper buffer become "A".."Z"; nothing else changes.
void upper_case_in_place();

// The failure idiom: the message as a line, the error tone, the key wait.
void show_failure(std::string_view message);
