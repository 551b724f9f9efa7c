// Start-up: the five outcomes and what each leaves behind.
#include <gtest/gtest.h>

#include "addressbook/book_state.h"
#include "addressbook/screens.h"
#include "platform/console/console.h"
#include "tests/support/screen_fixture.h"
#include "tests/support/signal_melodies.h"

namespace {

// Checks start_up() from the files it finds to the screen it hands over to. The table test lays
// out the files an Outcome asks for, calls start_up() once and compares the drawn rows, the
// melody, the book, the current folder and the waiting key with the rest of that row. The single
// tests after it take up unusual config lines, folders on drives, and timing. Files and keys must
// be in place before the call, because start_up() reads the files at once and a failing start
// waits for a key.
struct Outcome {
    const char* name;
    const char* config;  // nullptr: no "konfig.dtb"
    bool make_data_folder;
    // Set only together with make_data_folder, because the database file is written inside "data".
    bool make_database;
    const char* row3;
    const char* row4;
    Screen next;
    const char* name_after;
    const char* dir_after;
    int count_after;
    // Relative to the folder the test started in: "." means start-up stayed there, "data" that it
    // moved into the configured folder. MissingDatabase ends in "data" because the folder is
    // entered before the database is found to be absent.
    const char* folder_after;
    bool waits_for_key;
};

void PrintTo(const Outcome& c, std::ostream* out)
{
    *out << c.name;
}

class StartUpOutcome : public ScreenTest, public ::testing::WithParamInterface<Outcome> { };

TEST_P(StartUpOutcome, ShowsItsLinesAndHandsOver)
{
    const Outcome& c = GetParam();
    if (c.config != nullptr)
        write_file("konfig.dtb", c.config);
    if (c.make_data_folder)
        make_folder("data");
    if (c.make_database)
        write_file("data/ADRESY.ktk", "--1\r\n");
    // Only the failing outcomes get a key, so in the successful one the last check also shows that
    // no key appeared from elsewhere.
    if (c.waits_for_key)
        machine.type("x");

    EXPECT_EQ(start_up(), c.next);

    EXPECT_EQ(screen_row(1), "Prevadzam inicializaciu databazy");
    EXPECT_EQ(screen_row(2), "Prosim o chvilku strpenia...");
    EXPECT_EQ(screen_row(3), c.row3);
    EXPECT_EQ(screen_row(4), c.row4);
    EXPECT_EQ(screen_row(5), "");
    // The short chime opens every outcome, and only the second melody tells failure from success.
    EXPECT_EQ(machine.melody(), in_turn({short_chime, c.waits_for_key ? error_tone : success_chime}));
    EXPECT_EQ(book.database_name, c.name_after);
    EXPECT_EQ(book.database_dir, c.dir_after);
    EXPECT_EQ(book.record_count, c.count_after);
    EXPECT_EQ(current_folder(), c.folder_after);
    EXPECT_EQ(book.data_file.mode, TextFileMode::closed);
    // The key that ended the wait is the next screen's first input.
    EXPECT_EQ(key_available(), c.waits_for_key);
}

// One value per line: the database name, its folder and the record counter.
const char* const good_config = "ADRESY.ktk\r\ndata\r\n3\r\n";

class SlowTerminal : public ScreenTest { };

// The screen is drawn inside the delays of the chimes; a terminal that
// takes its time to draw must not stretch the tones.
TEST_F(SlowTerminal, ChimesKeepTheirTime)
{
    write_file("konfig.dtb", good_config);
    make_folder("data");
    write_file("data/ADRESY.ktk", "--1\r\n");
    machine.show_ms = 150;  // less than the shortest step
    EXPECT_EQ(start_up(), Screen::main_screen);
    // Without at least one drawing the slow terminal would never come into play, and the melody
    // check would pass for nothing.
    EXPECT_GT(machine.shows, 0);
    EXPECT_EQ(machine.melody(), in_turn({short_chime, success_chime}));
}

// EmptyFirstLine has its folder and database in place, yet the directory stays "" and the count 0:
// an empty name ends the start before the lines "data" and "3" reach the book. MissingFolder and
// MissingDatabase fail later, so they keep all three values for the configuration screen.
INSTANTIATE_TEST_SUITE_P(
    Outcomes, StartUpOutcome,
    ::testing::Values(Outcome{"NoConfig", nullptr, false, false, "", "Konfiguracny subor neexistuje!",
                              Screen::create_database, "", "", 0, ".", true},
                      Outcome{"EmptyConfig", "", false, false, "", "Databaza este nebola vytvorena!",
                              Screen::create_database, "", "", 0, ".", true},
                      Outcome{"EmptyFirstLine", "\r\ndata\r\n3\r\n", true, true, "", "Databaza este nebola vytvorena!",
                              Screen::create_database, "", "", 0, ".", true},
                      Outcome{"MissingFolder", good_config, false, false, "Cesta je neplatna!", "",
                              Screen::configure_database, "ADRESY.ktk", "data", 3, ".", true},
                      Outcome{"MissingDatabase", good_config, true, false,
                              "V konfiguracnom subore je zapisana neexistujuca databaza!", "",
                              Screen::configure_database, "ADRESY.ktk", "data", 3, "data", true},
                      Outcome{"AllInOrder", good_config, true, true, "", "Inicializacia prebehla v poriadku.",
                              Screen::main_screen, "ADRESY.ktk", "data", 3, "data", false}),
    [](const auto& test) { return std::string(test.param.name); });

class StartUpTest : public ScreenTest { };

TEST_F(StartUpTest, OneLineConfigLooksForTheDatabaseInTheStartFolder)
{
    // The file ends after the name, without even a line end. The missing folder and counter lines
    // count as empty, which means the current folder and a count of 0.
    write_file("konfig.dtb", "ADRESY.ktk");
    write_file("ADRESY.ktk", "--1\r\n");
    EXPECT_EQ(start_up(), Screen::main_screen);
    EXPECT_EQ(book.database_dir, "");
    EXPECT_EQ(book.record_count_text, "");
    EXPECT_EQ(book.record_count, 0);
    EXPECT_EQ(current_folder(), ".");
}

TEST_F(StartUpTest, KeepsTheCounterLineAsReadAndIgnoresFurtherLines)
{
    // Leading blanks are accepted, but a trailing blank spoils the number. "$10" is read as
    // hexadecimal, giving 16, and 40000 lies above 32,767, the largest signed 16-bit value, so it
    // gives 0.
    const std::pair<const char*, int> cases[] = {{" 7", 7}, {"7 ", 0}, {"sedem", 0}, {"$10", 16}, {"40000", 0}};
    for (auto [line, count] : cases) {
        // Clears the 7 left by the first case, so that a later 0 is start-up's own result and not
        // a leftover.
        reset_book_state();
        write_file("konfig.dtb", dos_lines({"ADRESY.ktk", "", line, "extra", "lines"}));
        write_file("ADRESY.ktk", "--1\r\n");
        EXPECT_EQ(start_up(), Screen::main_screen) << line;
        EXPECT_EQ(book.record_count_text, line);
        EXPECT_EQ(book.record_count, count) << line;
    }
}

TEST_F(StartUpTest, BlankFirstLineIsAName)
{
    // Three blanks are not an empty line, so start-up goes on to look for a file of that name and
    // fails at the database, not at the config.
    write_config(".", "   ", "", "1");
    machine.type("x");
    EXPECT_EQ(start_up(), Screen::configure_database);
    EXPECT_EQ(book.database_name, "   ");
    EXPECT_EQ(screen_row(3), "V konfiguracnom subore je zapisana neexistujuca databaza!");
}

TEST_F(StartUpTest, CutsAnEditorsCtrlZOffTheDatabase)
{
    write_config(".", "ADRESY.ktk", "", "2");
    // Start-up changes the file on disk: both closing 0x1A bytes go, and the record line before
    // them stays.
    write_file("ADRESY.ktk", "--1\r\nA\r\n\x1a\x1a");
    EXPECT_EQ(start_up(), Screen::main_screen);
    EXPECT_EQ(read_file("ADRESY.ktk"), "--1\r\nA\r\n");
}

TEST_F(StartUpTest, ConfigInTheDatabaseFolderIsNotSeenFromElsewhere)
{
    make_folder("data");
    write_config("data", "ADRESY.ktk", "", "1");
    write_file("data/ADRESY.ktk", "--1\r\n");
    machine.type("\r");
    EXPECT_EQ(start_up(), Screen::create_database);
    EXPECT_EQ(screen_row(4), "Konfiguracny subor neexistuje!");
}

TEST_F(StartUpTest, DriveLetterAloneStaysInTheCurrentFolder)
{
    // "C:" names a drive but no folder, so there is nothing to change to and the database is found
    // where the test started.
    write_config(".", "ADRESY.ktk", "C:", "1");
    write_file("ADRESY.ktk", "--1\r\n");
    EXPECT_EQ(start_up(), Screen::main_screen);
    EXPECT_EQ(current_folder(), ".");
}

TEST_F(StartUpTest, OtherDriveIsAnInvalidPath)
{
    // Another drive gets the same message and the same next screen as a folder that does not
    // exist.
    write_config(".", "ADRESY.ktk", "D:\\KART", "1");
    machine.type("x");
    EXPECT_EQ(start_up(), Screen::configure_database);
    EXPECT_EQ(screen_row(3), "Cesta je neplatna!");
}

TEST_F(StartUpTest, SuccessLineStaysOnlyWhileTheChimePlays)
{
    write_config(".", "ADRESY.ktk", "", "1");
    write_file("ADRESY.ktk", "--1\r\n");
    EXPECT_EQ(start_up(), Screen::main_screen);
    // No key wait: the script holds no key and start-up did not ask for one.
    EXPECT_EQ(machine.keys_left(), 0u);
    // The clock stands at exactly 1,500 ms, so any extra delay around the two melodies would show
    // here.
    EXPECT_EQ(machine.now_ms, 400u + 1100u);
}

}  // namespace
