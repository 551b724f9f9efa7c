// A database as the DOS program and a DOS editor left it: code page 852
// letters, CR LF lines, a Ctrl-Z at the end.
#include <gtest/gtest.h>

#include "addressbook/book_state.h"
#include "addressbook/screens.h"
#include "platform/console/console.h"
#include "tests/support/screen_fixture.h"

namespace {

class DosFixtureTest : public ScreenTest {
protected:
    std::string original;

    void SetUp() override
    {
        ScreenTest::SetUp();
        std::filesystem::path fixtures = FIXTURE_DIR;
        std::filesystem::copy_file(fixtures / "dos_database.ktk", folder / "ADRESY.KTK");
        std::filesystem::copy_file(fixtures / "dos_konfig.dtb", folder / "konfig.dtb");
        original = read_file("ADRESY.KTK");
        ASSERT_EQ(original.back(), '\x1a');
    }
};

TEST_F(DosFixtureTest, StartUpCutsTheCtrlZAndSearchFindsAnAccentedValue)
{
    machine.type("3");
    machine.type_line("kov\xA0\x9F");  // "kováč" as the keyboard delivers it
    machine.type("n");
    machine.type("2");
    machine.type_line("Zuzana");
    for (int field = 1; field < 11; ++field)
        machine.type_line(field == 1 ? "\xAC\x9F" : "");  // "Čč"
    machine.type("5");
    run_address_book();

    std::string text = original.substr(0, original.size() - 1);
    EXPECT_EQ(read_file("ADRESY.KTK"),
              text + dos_lines({"ZUZANA", "\xAC\x9F", "", "", "", "", "", "", "", "", "", "--5"}));
    EXPECT_EQ(read_file("konfig.dtb"), "ADRESY.KTK\r\n\r\n5\r\n");
}

TEST_F(DosFixtureTest, FoundRecordIsShownWithItsStoredLetters)
{
    EXPECT_EQ(start_up(), Screen::main_screen);
    EXPECT_EQ(read_file("ADRESY.KTK"), original.substr(0, original.size() - 1));
    machine.type_line("\xE6\x9C"
                      "astn\xEC");  // "Šťastný": only a to z are folded
    machine.type("n");
    search_database();
    EXPECT_EQ(screen_row(1), "Meno: \x95UBOM\xA1R");
    EXPECT_EQ(screen_row(2), "Priezvisko: \xE6\x9C"
                             "ASTN\xEC");
    EXPECT_EQ(screen_row(4), "Mesto: BANSK\xA0 BYSTRICA");
}

}  // namespace
