// Exit: "konfig.dtb" rewritten, the farewell line, the end.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

#include "addressbook/book_state.h"
#include "addressbook/screens.h"
#include "platform/console/console.h"
#include "platform/dos_files/file_system_calls.h"
#include "tests/support/case_name.h"
#include "tests/support/scratch_folder.h"
#include "tests/support/screen_fixture.h"

namespace {

class ExitTest : public ScreenTest { };

TEST_F(ExitTest, SavesTheConfigurationAndSaysFarewell)
{
    book.database_name = "ADRESY.ktk";
    book.database_dir = "";
    book.record_count_text = " 7";
    EXPECT_EQ(exit_program(), Screen::end);

    EXPECT_EQ(read_file("konfig.dtb"), "ADRESY.ktk\r\n\r\n 7\r\n");
    EXPECT_EQ(screen_row(1), "Aktualizujem konfiguracny subor.");
    EXPECT_EQ(screen_row(2), "");
    EXPECT_EQ(screen_row(3), "* Firma NOLBEX dakuje za pouzitie programu KARTOTEKA *");
    EXPECT_EQ(screen_row(4), "");
    // Colours of the five pieces.
    const std::pair<int, int> colours[] = {{1, 7}, {9, 12}, {16, 7}, {44, 9}, {54, 7}};
    for (auto [column, colour] : colours)
        EXPECT_EQ(colour_at(column, 3), colour) << "column " << column;
    EXPECT_EQ(machine.melody(), (std::vector<std::pair<unsigned, std::uint64_t>>{
                                    {2000, 200}, {1000, 200}, {500, 200}, {1500, 200}, {3000, 300}}));
    EXPECT_EQ(machine.now_ms, 1100u + 2000u);
    EXPECT_EQ(console_screen().attribute & 0x0F, 7);
}

TEST_F(ExitTest, WritesIntoTheDatabaseFolderOrARelativeFolderInsideIt)
{
    make_folder("data/data");
    std::filesystem::current_path(folder / "data");
    book.database_name = "A.ktk";
    book.database_dir = "data";
    book.record_count_text = "4";
    exit_program();
    EXPECT_EQ(read_file("data/data/konfig.dtb"), "A.ktk\r\ndata\r\n4\r\n");
    EXPECT_FALSE(file_exists("data/konfig.dtb"));

    // No such folder inside: the change fails and the file lands where we are.
    std::filesystem::current_path(folder / "data");
    book.database_dir = "elsewhere";
    exit_program();
    EXPECT_EQ(read_file("data/konfig.dtb"), "A.ktk\r\nelsewhere\r\n4\r\n");
}

TEST_F(ExitTest, SaysSoWhenTheConfigurationCannotBeWritten)
{
    make_folder("konfig.dtb");  // a folder where the file should be
    book.database_name = "A.ktk";
    book.record_count_text = "1";
    EXPECT_EQ(exit_program(), Screen::end);
    EXPECT_EQ(screen_row(1), "Aktualizujem konfiguracny subor.");
    EXPECT_EQ(screen_row(2), "Konfiguracny subor sa nepodarilo ulozit!");
    EXPECT_EQ(screen_row(4), "* Firma NOLBEX dakuje za pouzitie programu KARTOTEKA *");
    ASSERT_GE(machine.tones.size(), 1u);
    EXPECT_EQ(machine.tones[0].hertz, 2000u);
    EXPECT_EQ(machine.tones[0].duration_ms, 500u);
    EXPECT_EQ(machine.tones.size(), 6u);
}

int fsync_failing_for_files(int descriptor)
{
    struct stat status { };
    if (fstat(descriptor, &status) == 0 && S_ISREG(status.st_mode)) {
        errno = EIO;
        return -1;
    }
    return system_file_calls().fsync(descriptor);
}

// The flush to disk is part of the write: when it fails, the old file stays
// and the failure shows as it would for a failed write.
TEST_F(ExitTest, AFailedFlushToDiskIsReportedAndKeepsTheOldConfiguration)
{
    write_config(".", "STARA.ktk", "", "9");
    book.database_name = "A.ktk";
    book.record_count_text = "1";
    file_system_calls().fsync = fsync_failing_for_files;
    Screen next = exit_program();
    file_system_calls() = system_file_calls();
    EXPECT_EQ(next, Screen::end);
    EXPECT_EQ(screen_row(2), "Konfiguracny subor sa nepodarilo ulozit!");
    EXPECT_EQ(read_file("konfig.dtb"), "STARA.ktk\r\n\r\n9\r\n");
    std::vector<std::string> entries;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        entries.push_back(entry.path().filename().string());
    EXPECT_EQ(entries, std::vector<std::string>{"konfig.dtb"});
}

TEST_F(ExitTest, RunningTheProgramFromStartToExitKeepsTheConfiguration)
{
    write_config(".", "ADRESY.ktk", "", " 7");
    write_file("ADRESY.ktk", "--1\r\n");
    machine.type("5");
    run_address_book();
    EXPECT_EQ(read_file("konfig.dtb"), "ADRESY.ktk\r\n\r\n 7\r\n");
}

TEST_F(ExitTest, CtrlBreakEndsWithCaretCAndCode255)
{
    machine.throw_on_close = false;
    write_config(".", "ADRESY.ktk", "", "1");
    write_file("ADRESY.ktk", "--1\r\n");
    machine.type("x");
    machine.press_ctrl_break();
    machine.type("5");
    EXPECT_EXIT(
        {
            run_address_book();
            std::exit(0);
        },
        ::testing::ExitedWithCode(255), "");
}

TEST_F(ExitTest, CtrlBreakDiscardsWaitingKeysAndWritesCaretC)
{
    write_config(".", "ADRESY.ktk", "", "1");
    write_file("ADRESY.ktk", "--1\r\n");
    // After start-up (1.5 s) and the main screen's chime (0.4 s).
    machine.wait_until(1'950);
    machine.press_ctrl_break();
    machine.type("5");
    EXPECT_THROW(run_address_book(), ProgramEnded);
    EXPECT_EQ(machine.keys_left(), 0u);
    // The main screen was on when the break came: "^C" follows the clock
    // and its blanks, and the line end after it takes the cursor on.
    EXPECT_EQ(screen_row(1), "KARTOTEKA - adresar osob, firma NOLBEX" + std::string(31, ' ') + "12:0:1   ^C");
    EXPECT_EQ(console_screen().cursor_row, 2);
    EXPECT_EQ(console_screen().cursor_column, 0);
}

// A Ctrl-Break that comes while a melody plays is noticed at once: the melody
// plays on, and the next screen write ends the program, so that nothing
// after the melody is drawn.
struct BreakInMelodyCase {
    const char* name;
    const char* keys;           // typed at once
    std::uint64_t break_at_ms;  // during the melody
    const char* last_line;      // the line before "^C"
    const char* never_drawn;
};

class BreakInMelody : public ScreenTest, public ::testing::WithParamInterface<BreakInMelodyCase> { };

TEST_P(BreakInMelody, EndsAtTheNextWriteWithNothingMoreDrawn)
{
    const BreakInMelodyCase& c = GetParam();
    write_config(".", "ADRESY.ktk", "", " 7");
    write_file("ADRESY.ktk", "--1\r\n");
    machine.type(c.keys);
    machine.wait_until(c.break_at_ms);
    machine.press_ctrl_break();
    EXPECT_THROW(run_address_book(), ProgramEnded);
    std::string screen = screen_text();
    EXPECT_NE(screen.find(std::string(c.last_line) + "\n^C"), std::string::npos) << screen;
    EXPECT_EQ(screen.find(c.never_drawn), std::string::npos) << screen;
    // The melody was played to its end, and no other after it.
    EXPECT_EQ(machine.tones.back().hertz, 3000u);
    EXPECT_EQ(machine.sounding(), 0u);
}

// Start-up: the short chime (0-400 ms), then the success chime (400-1500 ms).
// The main screen's chime ends at 1900 ms; "5" then starts the exit, whose
// chime plays from about 1900 ms to 3000 ms.
INSTANTIATE_TEST_SUITE_P(Chimes, BreakInMelody,
                         ::testing::Values(BreakInMelodyCase{"start_up_chime", "", 900,
                                                             "Inicializacia prebehla v poriadku.",
                                                             "KARTOTEKA - adresar osob"},
                                           BreakInMelodyCase{"exit_chime", "5", 2'500,
                                                             "Aktualizujem konfiguracny subor.", "dakuje za pouzitie"}),
                         CaseName());

}  // namespace
