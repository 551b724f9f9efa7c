// Configuration: pointing the address book at an existing database.
#include <gtest/gtest.h>

#include "addressbook/book_state.h"
#include "addressbook/screens.h"
#include "platform/console/console.h"
#include "tests/support/screen_fixture.h"
#include "tests/support/signal_melodies.h"

namespace {

// Runs configure_database() on scripted keys and checks the rows shown, the tones, the files and
// the folder it ends in. The tests prepare files and queue the keys before the call, since the
// screen reads its answers from that queue. As they show, the screen adds `.ktk` to the name,
// changes into the directory, saves konfig.dtb, then changes by the same answer and saves once
// more. ScriptExhausted means that the screen wanted another key after the last one, which is how
// a screen that started over is recognised.
const char* const ok_line = "O.K.   Konfiguracny subor bol ulozeny.";

class ConfigureTest : public ScreenTest {
protected:
    // The base class sets up first, then the count becomes 7, the number the tests expect as the
    // third line of konfig.dtb.
    void SetUp() override
    {
        ScreenTest::SetUp();
        book.record_count = 7;
        book.record_count_text = "7";
    }
};

TEST_F(ConfigureTest, EmptyDirectoryUsesTheCurrentOne)
{
    write_file("B.ktk", "--1\r\n");
    machine.type_line("B");
    machine.type_line("");
    // The key that ends the final wait is not used up: read_key gives it again below, as the next
    // menu choice.
    machine.type("3");
    EXPECT_EQ(configure_database(), Screen::main_screen);
    const char* rows[] = {"Konfiguracia databazy",
                          "---------------------",
                          "",
                          "Napiste meno databazy, ktorej inicializacia prebehne vzdy po spusteni programu",
                          "B",
                          "Napiste cestu k databaze",
                          "",
                          "",
                          ok_line};
    for (int row = 1; row <= 9; ++row)
        EXPECT_EQ(screen_row(row), rows[row - 1]) << "row " << row;
    // The lines are the full database name, the directory as typed (empty here) and the record
    // count.
    EXPECT_EQ(read_file("konfig.dtb"), "B.ktk\r\n\r\n7\r\n");
    EXPECT_EQ(machine.melody(), short_chime);
    EXPECT_EQ(read_key(), '3');
    EXPECT_EQ(book.database_name, "B.ktk");
    EXPECT_EQ(book.record_count, 7);
}

TEST_F(ConfigureTest, AbsoluteDirectoryIsSavedTwiceInTheSamePlace)
{
    make_folder("db");
    write_file("db/B.ktk", "--1\r\n");
    std::string absolute = (folder / "db").string();
    machine.type_line("B");
    machine.type_line(absolute);
    machine.type("x");
    EXPECT_EQ(configure_database(), Screen::main_screen);
    EXPECT_EQ(screen_row(9), ok_line);
    // An absolute path leads to the same folder both times, so the second save lands on the first.
    EXPECT_EQ(read_file("db/konfig.dtb"), "B.ktk\r\n" + absolute + "\r\n7\r\n");
    EXPECT_EQ(current_folder(), "db");
}

TEST_F(ConfigureTest, DosStyleAbsoluteDirectoryWorksToo)
{
    make_folder("db");
    write_file("db/B.ktk", "--1\r\n");
    // `/tmp/x/db` would become `C:\tmp\x\db`. The configuration keeps this typed form, not the
    // path it was resolved to.
    std::string dos_path = "C:" + (folder / "db").string();
    for (char& c : dos_path)
        if (c == '/')
            c = '\\';
    machine.type_line("B");
    machine.type_line(dos_path);
    machine.type("x");
    EXPECT_EQ(configure_database(), Screen::main_screen);
    EXPECT_EQ(read_file("db/konfig.dtb"), "B.ktk\r\n" + dos_path + "\r\n7\r\n");
}

TEST_F(ConfigureTest, RelativeDirectoryFailsAtTheSecondChange)
{
    make_folder("db");
    write_file("db/B.ktk", "--1\r\n");
    machine.type_line("B");
    machine.type_line("db");
    // Keeps the screen as it is before the `x` is handed out, because starting over wipes the
    // message.
    machine.snapshot();
    machine.type("x");
    // The first change enters `db`; the second looks for `db/db`, which does not exist.
    EXPECT_THROW(configure_database(), ScriptExhausted);
    ASSERT_EQ(machine.snapshots.size(), 1u);
    EXPECT_TRUE(machine.snapshots[0].ends_with("db\nCesta k databaze je neplatna!")) << machine.snapshots[0];
    // The first save stands in the folder reached, and the program stays there.
    EXPECT_EQ(read_file("db/konfig.dtb"), "B.ktk\r\ndb\r\n7\r\n");
    EXPECT_EQ(current_folder(), "db");
    EXPECT_EQ(screen_row(5), "x");  // started over; the key is the first of the name
}

TEST_F(ConfigureTest, RelativeDirectoryOfTheSameNameInsideGetsTheSecondSave)
{
    // The inner folder lets the second change succeed. It holds no B.ktk, so the test also shows
    // that the database is not looked for again there.
    make_folder("db/db");
    write_file("db/B.ktk", "--1\r\n");
    machine.type_line("B");
    machine.type_line("db");
    machine.type("x");
    EXPECT_EQ(configure_database(), Screen::main_screen);
    EXPECT_EQ(read_file("db/konfig.dtb"), "B.ktk\r\ndb\r\n7\r\n");
    EXPECT_EQ(read_file("db/db/konfig.dtb"), "B.ktk\r\ndb\r\n7\r\n");
    EXPECT_EQ(current_folder(), "db/db");
}

TEST_F(ConfigureTest, SecondSaveThatFailsIsReportedInPlaceOfOk)
{
    // A folder named konfig.dtb blocks the file of that name, here only at the place of the second
    // save.
    make_folder("db/db/konfig.dtb");
    write_file("db/B.ktk", "--1\r\n");
    machine.type_line("B");
    machine.type_line("db");
    machine.type("4");
    EXPECT_EQ(configure_database(), Screen::main_screen);
    EXPECT_EQ(screen_row(8), "");
    EXPECT_EQ(screen_row(9), "Konfiguracny subor sa nepodarilo ulozit!");
    // The chime comes before the second save's failure is reported, so both are heard.
    EXPECT_EQ(machine.melody(), in_turn({short_chime, error_tone}));
    EXPECT_EQ(read_file("db/konfig.dtb"), "B.ktk\r\ndb\r\n7\r\n");
    EXPECT_EQ(read_key(), '4');
}

TEST_F(ConfigureTest, FirstSaveThatFailsIsReportedAsAnInvalidPath)
{
    // Here the folder in the way stands where the first save goes, and the screen calls the path
    // invalid instead of naming the file.
    make_folder("konfig.dtb");
    write_file("B.ktk", "--1\r\n");
    machine.type_line("B");
    machine.type_line("");
    machine.snapshot();
    EXPECT_THROW(configure_database(), ScriptExhausted);
    // With no key left to dismiss it, the message is still on the screen.
    EXPECT_EQ(screen_row(8), "Cesta k databaze je neplatna!");
}

TEST_F(ConfigureTest, EmptyNameIsRefusedWithoutAskingForTheDirectory)
{
    machine.type("\r");
    machine.type("\r");  // dismisses the message and is the next empty name
    EXPECT_THROW(configure_database(), ScriptExhausted);
    EXPECT_EQ(screen_row(5), "");
    // Row 6 would hold the question for the directory, so the message there shows that it was not
    // asked.
    EXPECT_EQ(screen_row(6), "Databaza musi mat svoje meno!");
    EXPECT_EQ(machine.melody(), in_turn({error_tone, error_tone}));
}

TEST_F(ConfigureTest, DirectoryThatCannotBeReachedStartsOver)
{
    for (const char* directory : {"nowhere", "D:\\KART"}) {
        machine.type_line("B");
        machine.type_line(directory);
        machine.snapshot();
        EXPECT_THROW(configure_database(), ScriptExhausted);
        // A failure of the first change begins with "Zadana cesta"; the later failures say only
        // "Cesta". The folder stays the same, so the second round starts from the same place.
        EXPECT_EQ(screen_row(8), "Zadana cesta k databaze je neplatna!") << directory;
        EXPECT_EQ(current_folder(), ".");
    }
}

TEST_F(ConfigureTest, MissingDatabaseOffersCreation)
{
    make_folder("db");
    machine.type_line("B");
    machine.type_line("db");
    machine.snapshot();
    machine.type("x3\r");  // ignored
    machine.press_extended(59);
    // Only 1 and 2 answer this question; the keys before it, the extended one included, are passed
    // over.
    machine.type("1");
    EXPECT_EQ(configure_database(), Screen::create_database);
    EXPECT_EQ(screen_row(8), "Databaza B.ktk v zadanej ceste neexistuje!");
    EXPECT_EQ(screen_row(9), "Chcete vytvorit databazu v zadanej ceste? 1-Ano/2-Nie");
    EXPECT_EQ(machine.melody(), error_tone);
    EXPECT_FALSE(key_available());  // "1" was read
    // The change into the directory has already happened when creation is offered, but nothing has
    // been saved.
    EXPECT_EQ(current_folder(), "db");
    EXPECT_FALSE(file_exists("db/konfig.dtb"));
}

TEST_F(ConfigureTest, AnswerTwoStartsOverWithNoKeyPending)
{
    machine.type_line("B");
    machine.type_line("");
    machine.type("2");
    EXPECT_THROW(configure_database(), ScriptExhausted);
    EXPECT_EQ(screen_row(1), "Konfiguracia databazy");
    // The `2` was read as the answer, so it does not turn up as the first letter of the new name.
    EXPECT_EQ(screen_row(5), "");
}

TEST_F(ConfigureTest, NameEndingInKtkGetsASecondOne)
{
    write_file("B.ktk", "--1\r\n");
    // The ending is added even when typed, so the existing B.ktk is not found under `B.ktk.ktk`.
    machine.type_line("B.ktk");
    machine.type_line("");
    machine.snapshot();
    machine.type("2");
    EXPECT_THROW(configure_database(), ScriptExhausted);
    ASSERT_EQ(machine.snapshots.size(), 1u);
    EXPECT_TRUE(machine.snapshots[0].ends_with("Databaza B.ktk.ktk v zadanej ceste neexistuje!\n"
                                               "Chcete vytvorit databazu v zadanej ceste? 1-Ano/2-Nie"));
    EXPECT_EQ(machine.melody(), error_tone);
}

TEST_F(ConfigureTest, ParentDirectoryClimbsTwice)
{
    make_folder("a/b");
    write_file("a/B.ktk", "--1\r\n");
    // From `a/b`, the first `..` reaches `a`, where the database is, and the second reaches the
    // test's own folder. Each place gets a configuration with the same three lines.
    std::filesystem::current_path(folder / "a/b");
    machine.type_line("B");
    machine.type_line("..");
    machine.type("x");
    EXPECT_EQ(configure_database(), Screen::main_screen);
    EXPECT_EQ(read_file("a/konfig.dtb"), "B.ktk\r\n..\r\n7\r\n");
    EXPECT_EQ(read_file("konfig.dtb"), "B.ktk\r\n..\r\n7\r\n");
    EXPECT_EQ(current_folder(), ".");
}

}  // namespace
