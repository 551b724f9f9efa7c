// The melodies, the key wait and the upper-casing that all screens share.
#include <gtest/gtest.h>

#include "addressbook/book_state.h"
#include "addressbook/signals.h"
#include "platform/console/console.h"
#include "tests/support/screen_fixture.h"
#include "tests/support/signal_melodies.h"

namespace {

// Checks the shared sounds, upper-casing and key wait on a scripted machine whose clock, tone log
// and waiting keys can be read back. A test puts its text or keys in place first, calls the
// routine, and then compares the recorded melody, the stored text or the key still waiting. Text
// passes through the global book, while keys and screen rows go through the console functions.
class SignalsTest : public ScreenTest { };

TEST_F(SignalsTest, EachMelodyPlaysItsStepsBackToBackAndFallsSilent)
{
    const std::pair<void (*)(), Melody> cases[] = {
        {play_short_chime, short_chime}, {play_created_chime, created_chime}, {play_success_chime, success_chime},
        {play_error_tone, error_tone},   {play_low_click, low_click},
    };
    for (const auto& [play, melody] : cases) {
        // The log holds the tones of the melody before, so without this the second case would
        // compare two melodies against one.
        machine.forget_tones();
        std::uint64_t start = machine.now_ms;
        play();
        EXPECT_EQ(machine.melody(), melody);
        std::uint64_t total = 0;
        for (auto [hertz, ms] : melody)
            total += ms;
        EXPECT_EQ(machine.now_ms - start, total);
        // Back to back: every step starts where the one before ended.
        for (std::size_t step = 1; step < machine.tones.size(); ++step)
            EXPECT_EQ(machine.tones[step].start_ms,
                      machine.tones[step - 1].start_ms + machine.tones[step - 1].duration_ms);
        EXPECT_EQ(machine.sounding(), 0u);
    }
}

TEST_F(SignalsTest, UpperCasingChangesOnlyTheLettersAToZ)
{
    // The third case holds the direct neighbours of both letter ranges: ` and { around a to z, @
    // and [ around A to Z. A bound that is off by one would change one of them.
    const std::pair<std::string, std::string> cases[] = {
        {"Novak, 12 Hlavna ul.", "NOVAK, 12 HLAVNA UL."},
        {"", ""},
        {"az{}`@[AZ", "AZ{}`@[AZ"},
        {"\xA0\x82\xE7x", "\xA0\x82\xE7X"},  // code page 852 letters stay as typed
        {std::string(100, 'q'), std::string(100, 'Q')},
    };
    for (const auto& [typed, stored] : cases) {
        book.upper_buffer = typed;
        upper_case_in_place();
        EXPECT_EQ(book.upper_buffer, stored);
    }
}

TEST_F(SignalsTest, KeyWaitReturnsOnAWaitingKeyAndLeavesItThere)
{
    machine.type("2");
    wait_for_key();
    EXPECT_TRUE(key_available());
    EXPECT_EQ(read_key(), '2');
}

TEST_F(SignalsTest, KeyWaitHasNoTimeOut)
{
    machine.wait_until(45'000);
    machine.type("x");
    wait_for_key();
    EXPECT_GE(machine.now_ms, 45'000u);
    EXPECT_EQ(read_key(), 'x');
}

TEST_F(SignalsTest, FailureIdiomShowsTheLineSoundsTheToneAndWaits)
{
    // The key is queued before the call because show_failure() returns only once a key is waiting.
    machine.type("k");
    show_failure("Chyba!");
    EXPECT_EQ(screen_row(1), "Chyba!");
    EXPECT_EQ(machine.melody(), error_tone);
    EXPECT_EQ(read_key(), 'k');
}

}  // namespace
