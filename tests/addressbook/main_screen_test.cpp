// The main screen: rows and colours, the clock, the menu keys.
#include <gtest/gtest.h>

#include "addressbook/book_state.h"
#include "addressbook/screens.h"
#include "platform/console/console.h"
#include "tests/support/screen_fixture.h"

namespace {

// Runs the main screen against a simulated machine and checks what is drawn, how the clock keeps
// time and which screen a key leads to. The set-up gives the book and the machine known values,
// and a test changes only the ones it is about. Keys and waits are queued before
// show_main_screen() is called, because the call returns only when a menu key arrives. Its return
// value, the screen contents, the tones and the recorded terminal updates are then compared, with
// time taken from the virtual clock.
class MainScreenTest : public ScreenTest {
protected:
    void SetUp() override
    {
        ScreenTest::SetUp();
        book.database_name = "ADRESY.ktk";
        book.database_dir = "C:\\KART";
        machine.version = {6, 22};
        // Both sizes are too large for a signed 32-bit number: 2147483648 is one above its
        // maximum, and 5000000000 does not fit an unsigned one either. A narrowing on the way to
        // rows 8 and 9 would change the digits.
        machine.size_of_disk = 5'000'000'000;
        machine.free_on_disk = 2'147'483'648;
    }
};

TEST_F(MainScreenTest, ShowsTitleSummaryAndMenuInTheirColours)
{
    machine.type("5");
    EXPECT_EQ(show_main_screen(), Screen::exit_program);

    struct Row {
        int row;
        const char* text;
        int colour;
    };
    // Row 1 is left out because it also holds the clock and is checked in pieces below. Row 21
    // must be empty: nothing is drawn after the last menu line.
    const Row rows[] = {
        {2, "--------------------------------------", 7},
        {3, "", 7},
        {4, "", 7},
        {5, "Verzia DOSu: 6.22", 14},
        {6, "Aktualny adresar: C:\\KART", 12},
        {7, "Meno databazy: ADRESY.ktk", 12},
        {8, "Celkova kapacita pracovneho disku: 5000000000 bytov", 13},
        {9, "Volne miesto na pracovnom disku: 2147483648 bytov", 13},
        {10, "Procesor: AT 80386 alebo vyssi", 10},
        {11, "Matematicky koprocesor: nie je instalovany, alebo je vnutorne instalovany", 10},
        {12, "", 7},
        {13, "", 7},
        {14, "Mozny vyber:", 7},
        {15, "", 7},
        {16, "1 - Vytvorenie databazy", 7},
        {17, "2 - Zapis do databazy", 7},
        {18, "3 - Hladanie v databaze", 7},
        {19, "4 - Konfiguracia databazy", 7},
        {20, "5 - Ukoncenie programu", 7},
        {21, "", 7},
    };
    for (const Row& r : rows) {
        EXPECT_EQ(screen_row(r.row), r.text) << "row " << r.row;
        // An empty row has no text whose colour could be checked, so the 7 given for such rows is
        // not compared.
        if (*r.text != '\0') {
            EXPECT_EQ(colour_at(1, r.row), r.colour) << "row " << r.row;
        }
    }
    std::string title = screen_row(1).substr(0, 38);
    EXPECT_EQ(title, "KARTOTEKA - adresar osob, firma NOLBEX");
    EXPECT_EQ(colour_at(1, 1), 15);
    // The title takes 38 characters and 31 blanks follow, so the clock starts at offset 69. That
    // is column 70 for colour_at(), which counts from 1.
    EXPECT_EQ(screen_row(1).substr(38, 31), std::string(31, ' '));
    EXPECT_EQ(screen_row(1).substr(69), "12:0:0");
    EXPECT_EQ(colour_at(70, 1), 15);
    // After the menu key the cursor shows again and the colour is light grey.
    EXPECT_TRUE(console_screen().cursor_visible);
    // The low four bits of a text attribute are the foreground colour; the mask keeps the
    // background out of the comparison.
    EXPECT_EQ(console_screen().attribute & 0x0F, 7);
    EXPECT_EQ(machine.melody(), (std::vector<std::pair<unsigned, std::uint64_t>>{{1200, 200}, {1800, 200}}));
}

TEST_F(MainScreenTest, EmptyDirectoryShowsTheLabelAlone)
{
    book.database_dir = "";
    machine.type("5");
    show_main_screen();
    EXPECT_EQ(screen_row(6), "Aktualny adresar:");
}

TEST_F(MainScreenTest, ProcessorAndCoprocessorTexts)
{
    const std::pair<int, const char*> processors[] = {{0, "XT 8086"}, {1, "AT 80286"}, {2, "AT 80386 alebo vyssi"}};
    const std::pair<int, const char*> coprocessors[] = {
        {0, "nie je instalovany, alebo je vnutorne instalovany"}, {1, "XT 8087"}, {2, "AT 80287"}, {3, "AT 80387"}};
    for (auto [cpu, text] : processors) {
        machine.cpu_class = cpu;
        // Each pass draws the whole screen anew and uses up one menu key, so a key is queued every
        // time.
        machine.type("5");
        show_main_screen();
        EXPECT_EQ(screen_row(10), std::string("Procesor: ") + text);
    }
    for (auto [fpu, text] : coprocessors) {
        machine.fpu_class = fpu;
        machine.type("5");
        show_main_screen();
        EXPECT_EQ(screen_row(11), std::string("Matematicky koprocesor: ") + text);
    }
}

TEST_F(MainScreenTest, VersionAndUnreadableDiskAreShownAsNumbers)
{
    machine.version = {5, 0};
    machine.size_of_disk = -1;
    machine.free_on_disk = -1;
    machine.type("5");
    show_main_screen();
    EXPECT_EQ(screen_row(5), "Verzia DOSu: 5.0");
    EXPECT_EQ(screen_row(8), "Celkova kapacita pracovneho disku: -1 bytov");
    EXPECT_EQ(screen_row(9), "Volne miesto na pracovnom disku: -1 bytov");
}

TEST_F(MainScreenTest, LongDirectoryWrapsAndMovesLaterRowsDown)
{
    book.database_dir = std::string(70, 'd');
    machine.type("5");
    show_main_screen();
    // The label and its blank take 18 columns, so 62 of the 70 letters fill the 80-column row and
    // 8 go on to the next. The later rows each move down by one, the last menu line from 20 to 21.
    EXPECT_EQ(screen_row(6), "Aktualny adresar: " + std::string(62, 'd'));
    EXPECT_EQ(screen_row(7), std::string(8, 'd'));
    EXPECT_EQ(screen_row(8), "Meno databazy: ADRESY.ktk");
    EXPECT_EQ(screen_row(21), "5 - Ukoncenie programu");
}

TEST_F(MainScreenTest, MenuKeysOpenTheirScreens)
{
    const std::pair<char, Screen> keys[] = {{'1', Screen::create_database},
                                            {'2', Screen::enter_record},
                                            {'3', Screen::search_database},
                                            {'4', Screen::configure_database},
                                            {'5', Screen::exit_program}};
    for (auto [key, next] : keys) {
        machine.press(static_cast<std::uint8_t>(key));
        EXPECT_EQ(show_main_screen(), next) << key;
        EXPECT_EQ(book.last_key, key);
        // The screen must take exactly the one key; a leftover would be read as the choice of the
        // next pass.
        EXPECT_FALSE(key_available());
    }
}

TEST_F(MainScreenTest, OtherKeysAreDroppedWithoutRedrawOrSound)
{
    // The literal is split because a hex escape takes in every hex digit that follows: "\x1b0" in
    // one piece would be a single escape, not Esc and "0".
    machine.type("x\r\x1b"
                 "0");
    machine.press_extended(59);  // F1: 0, then 59 (";")
    machine.press_extended(49);  // Alt+N: 0, then 49, the code of "1"
    EXPECT_EQ(show_main_screen(), Screen::create_database);
    // A second drawing would add two more tones.
    EXPECT_EQ(machine.tones.size(), 2u);  // the one short chime of the first drawing
    EXPECT_EQ(book.last_key, '1');
}

TEST_F(MainScreenTest, AltMStartsRecordEntry)
{
    // The 0 that comes first is dropped, and 50 is then taken as the code of "2".
    machine.press_extended(50);
    EXPECT_EQ(show_main_screen(), Screen::enter_record);
}

TEST_F(MainScreenTest, ClockRunsAndClearsDigitsOfALongerTime)
{
    // The clock starts at 12:59:58.50, so 3.5 s later it is 13:00:02. The text shrinks from eight
    // characters to six, and any digits left from the longer one would show up in the row. The "x"
    // at 3 s must not end the loop.
    machine.start_time = {12, 59, 58, 50};
    machine.wait_until(3'000);
    machine.type("x");
    machine.wait_until(3'500);
    machine.type("5");
    show_main_screen();
    // 400 ms of chime, then the clock loop until 3.5 s of virtual time.
    EXPECT_EQ(screen_row(1).substr(69), "13:0:2");
    EXPECT_EQ(book.clock_hour, 13);
    EXPECT_EQ(book.clock_second, 2);
    EXPECT_GE(machine.now_ms, 3'500u);
}

TEST_F(MainScreenTest, CursorIsHiddenWhileTheClockRunsAndShownAfterTheKey)
{
    // The key is held back until after the 400 ms chime, so that the clock loop really runs.
    machine.wait_until(1'000);
    machine.type("5");
    show_main_screen();
    EXPECT_GE(machine.shows_with_hidden_cursor, 1);
    // The last picture handed to the terminal still has the cursor hidden, while the screen state
    // after the return has it on again.
    EXPECT_FALSE(machine.last_shown.cursor_visible);
    EXPECT_TRUE(console_screen().cursor_visible);
}

TEST_F(MainScreenTest, ClockReachesTheTerminalOnlyWhenItsTextChanges)
{
    // Ten seconds of clock loop, rewriting the time hundreds of times: the
    // terminal is handed the screen once for each new second.
    machine.wait_until(10'400);
    machine.type("5");
    show_main_screen();
    EXPECT_GE(machine.shows_with_hidden_cursor, 10);
    // Ten new seconds begin within the 10.4 s; the eleventh update allowed is for the first
    // drawing.
    EXPECT_LE(machine.shows_with_hidden_cursor, 11);
}

TEST_F(MainScreenTest, ClockLoopWakesOncePerSecondJustAfterTheSecondChanges)
{
    // From 12:00:00.50 the seconds change at 500 ms, 1500 ms, ... of the
    // virtual clock.
    machine.start_time = {12, 0, 0, 50};
    machine.wait_until(10'700);
    machine.type("5");
    show_main_screen();
    // The chime ends at 400 ms; from then on one wait per second, and the one
    // cut short by the key.
    EXPECT_GE(machine.key_waits, 10);
    // Twelve is the wait from 400 to 500 ms, ten full seconds up to 10 500 ms, and the one the key
    // ends at 10 700 ms.
    EXPECT_LE(machine.key_waits, 12);
    int new_seconds = 0;
    for (std::uint64_t shown : machine.show_times_ms) {
        if (shown < 500 || shown >= 10'700)
            continue;
        ++new_seconds;
        // An update at 1502 ms leaves 2 and passes; one at 1499 ms leaves 999, so waking too early
        // fails as well as waking late.
        EXPECT_LE((shown - 500) % 1000, 2u) << "shown at " << shown << " ms";
    }
    EXPECT_EQ(new_seconds, 11);  // 500 ms to 10 500 ms
}

}  // namespace
