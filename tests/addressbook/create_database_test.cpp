// Database creation: the answers, the directory, the two files, the backup.
#include <gtest/gtest.h>

#include "addressbook/book_state.h"
#include "addressbook/screens.h"
#include "platform/console/console.h"
#include "tests/support/screen_fixture.h"
#include "tests/support/signal_melodies.h"

namespace {

// Runs create_database() on scripted keys: a name, a folder, then a key that ends the wait. As the
// tests show, the screen makes the folder or uses an existing one, enters it, sets an old database
// aside, writes a new one holding only `--1`, and saves konfig.dtb beside it. A refused name, a
// folder that cannot be made or a database that cannot be written starts the screen over, seen as
// ScriptExhausted once the keys run out; a failed configuration still leads to the main screen.
// Results also land in the shared `book`.
class CreateDatabaseTest : public ScreenTest { };

TEST_F(CreateDatabaseTest, CreatesFolderDatabaseAndConfiguration)
{
    machine.type_line("Adresy");
    machine.type_line("KART");
    machine.type("2");
    // A count unlike 1, so that the reset by the new database shows.
    book.record_count = 40;
    EXPECT_EQ(create_database(), Screen::main_screen);

    EXPECT_EQ(screen_row(1), "Zadany (pod)adresar KART bol vytvoreny.");
    EXPECT_EQ(screen_row(2), "Databaza Adresy.ktk bola vytvorena.");
    EXPECT_EQ(screen_row(3), "");
    EXPECT_EQ(read_file("KART/Adresy.ktk"), "--1\r\n");
    // The folder is saved as typed, and 1 is the count of a database without records.
    EXPECT_EQ(read_file("KART/konfig.dtb"), "Adresy.ktk\r\nKART\r\n1\r\n");
    EXPECT_FALSE(file_exists("konfig.dtb"));
    EXPECT_EQ(current_folder(), "KART");
    EXPECT_EQ(book.record_count, 1);
    EXPECT_EQ(book.record_count_text, "1");
    EXPECT_EQ(machine.melody(), in_turn({created_chime, created_chime}));
    EXPECT_EQ(read_key(), '2');  // the key that ended the wait is the next menu choice
}

TEST_F(CreateDatabaseTest, PromptsAndAnswersShareTheirRows)
{
    machine.type_line("Adresy");
    // No Enter follows, so the keys run out in the middle of the answer and the screen stays as it
    // was then.
    machine.type("KA");
    EXPECT_THROW(create_database(), ScriptExhausted);
    EXPECT_EQ(screen_row(1), "Vytvorenie databazy");
    EXPECT_EQ(screen_row(2), "-------------------");
    EXPECT_EQ(screen_row(3), "");
    EXPECT_EQ(screen_row(4), "Meno databazy: Adresy");
    EXPECT_EQ(screen_row(5), "Meno (pod)adresara databazy: KA");
}

TEST_F(CreateDatabaseTest, EmptyNameIsRefusedAndEnterLeftPendingRefusesItAgain)
{
    machine.type("\r");  // empty name
    machine.type("\r");  // dismisses the message, and is then the next empty name
    EXPECT_THROW(create_database(), ScriptExhausted);
    EXPECT_EQ(screen_row(4), "Meno databazy:");
    EXPECT_EQ(screen_row(5), "Databaza bez mena sa neda vytvorit!");
    EXPECT_EQ(machine.melody(), in_turn({error_tone, error_tone}));
    // The refused name does not reach the shared state.
    EXPECT_EQ(book.database_name, "");
}

TEST_F(CreateDatabaseTest, ExistingFolderIsUsed)
{
    make_folder("KART");
    machine.type_line("A");
    machine.type_line("KART");
    machine.type("x");
    EXPECT_EQ(create_database(), Screen::main_screen);
    EXPECT_EQ(screen_row(1), "Zadany (pod)adresar uz existuje, a preto preskakujem jeho vytvaranie.");
    EXPECT_EQ(screen_row(2), "Databaza A.ktk bola vytvorena.");
    EXPECT_EQ(read_file("KART/A.ktk"), "--1\r\n");
}

TEST_F(CreateDatabaseTest, FolderThatCannotBeMadeStartsOver)
{
    machine.type_line("A");
    // Only the last part of a path is made: `no` and `no\such` are missing, so this fails.
    machine.type_line("no\\such\\place");
    machine.type("x");
    EXPECT_THROW(create_database(), ScriptExhausted);
    // The answer stays in `book` although the folder could not be made.
    EXPECT_EQ(book.database_dir, "no\\such\\place");
    // The screen started over: the name is asked for again, after the key.
    EXPECT_EQ(screen_row(4), "Meno databazy: x");
    EXPECT_EQ(machine.melody(), error_tone);
    EXPECT_EQ(current_folder(), ".");
}

TEST_F(CreateDatabaseTest, FolderFailureMessageNamesTheFolder)
{
    machine.type_line("A");
    machine.type_line("D:\\KART");
    // No key follows the answers, so the message is still up to be checked.
    EXPECT_THROW(create_database(), ScriptExhausted);
    EXPECT_EQ(screen_row(1), "Zadany (pod)adresar D:\\KART sa neda vytvorit!");
}

TEST_F(CreateDatabaseTest, EmptyFolderAnswerGoesByTheCodeThatComesBack)
{
    machine.type_line("A");
    // Unlike in the configuration screen, an empty answer does not stand for the current folder;
    // `.` does. The message then has two spaces where the name would be.
    machine.type_line("");
    EXPECT_THROW(create_database(), ScriptExhausted);
    EXPECT_EQ(screen_row(1), "Zadany (pod)adresar  sa neda vytvorit!");
}

TEST_F(CreateDatabaseTest, NameEndingInKtkGetsASecondOne)
{
    machine.type_line("A.ktk");
    machine.type_line(".");
    machine.type("x");
    create_database();
    // The ending is added without looking at the name, just as the configuration screen does.
    EXPECT_EQ(book.database_name, "A.ktk.ktk");
    EXPECT_TRUE(file_exists("A.ktk.ktk"));
    EXPECT_EQ(read_file("konfig.dtb"), "A.ktk.ktk\r\n.\r\n1\r\n");
}

TEST_F(CreateDatabaseTest, ExistingDatabaseIsKeptUnderAFreeBackupName)
{
    write_file("A.ktk", database_with_records(2));
    write_file("A.ktk.bak", "older backup");
    // `A.ktk.bak` is taken, so the first run moves the two records to `.bak2`. The second run
    // finds the empty database of the first and moves that to `.bak3`.
    for (int run = 0; run < 2; ++run) {
        machine.type_line("A");
        machine.type_line(".");
        machine.type("x");
        create_database();
        // Takes the `x` that ended the wait; left pending, it would become the first letter of the
        // next run's name.
        read_key();
    }
    EXPECT_EQ(read_file("A.ktk"), "--1\r\n");
    EXPECT_EQ(read_file("A.ktk.bak"), "older backup");
    EXPECT_EQ(read_file("A.ktk.bak2"), database_with_records(2));
    EXPECT_EQ(read_file("A.ktk.bak3"), "--1\r\n");
    EXPECT_EQ(screen_row(1), "Zadany (pod)adresar uz existuje, a preto preskakujem jeho vytvaranie.");
    EXPECT_EQ(screen_row(2), "Databaza A.ktk bola vytvorena.");
    // The screen shows the second run, hence `.bak3`.
    EXPECT_EQ(screen_row(3), "Povodna databaza bola odlozena do suboru A.ktk.bak3.");
}

TEST_F(CreateDatabaseTest, DatabaseThatCannotBeWrittenIsReportedAndNoConfigurationWritten)
{
    make_folder("A.ktk");  // a folder in the way of the database file
    machine.type_line("A");
    machine.type_line(".");
    // The `x` starts the screen over, so the failure has to be captured before it.
    machine.snapshot();
    machine.type("x");
    EXPECT_THROW(create_database(), ScriptExhausted);
    ASSERT_EQ(machine.snapshots.size(), 1u);
    EXPECT_EQ(machine.snapshots[0], "Zadany (pod)adresar uz existuje, a preto preskakujem jeho vytvaranie.\n"
                                    "Databazu A.ktk sa nepodarilo vytvorit!");
    EXPECT_FALSE(file_exists("konfig.dtb"));
    // The folder in the way is left under its name, not set aside as an old database would be.
    EXPECT_TRUE(std::filesystem::is_directory(folder / "A.ktk"));
    EXPECT_EQ(screen_row(4), "Meno databazy: x");  // started over
}

TEST_F(CreateDatabaseTest, ConfigurationThatCannotBeWrittenIsReported)
{
    make_folder("konfig.dtb");
    machine.type_line("A");
    machine.type_line(".");
    machine.type("3");
    // The database exists by now, so this failure does not start the screen over, and the count is
    // 1 as after a success.
    EXPECT_EQ(create_database(), Screen::main_screen);
    EXPECT_EQ(screen_row(2), "Databaza A.ktk bola vytvorena.");
    EXPECT_EQ(screen_row(3), "Konfiguracny subor sa nepodarilo ulozit!");
    EXPECT_EQ(machine.melody(), in_turn({created_chime, error_tone}));
    EXPECT_EQ(book.record_count, 1);
    EXPECT_EQ(read_key(), '3');
}

TEST_F(CreateDatabaseTest, RelativeFolderIsTakenFromTheCurrentOne)
{
    make_folder("outer");
    // Starts one level down, so that `inner` taken from the test's own folder would show up as a
    // wrong path.
    std::filesystem::current_path(folder / "outer");
    machine.type_line("A");
    machine.type_line("inner");
    machine.type("x");
    create_database();
    EXPECT_EQ(current_folder(), "outer/inner");
    EXPECT_TRUE(file_exists("outer/inner/A.ktk"));
}

}  // namespace
