// Search: whole-line matches, the record shown, going on, the not-found path.
#include <gtest/gtest.h>

#include <vector>

#include "addressbook/book_state.h"
#include "addressbook/screens.h"
#include "platform/console/console.h"
#include "tests/support/screen_fixture.h"
#include "tests/support/signal_melodies.h"

namespace {

// Searches small database files written by the tests and checks which record is shown, how the
// search goes on and how it ends. A test writes A.ktk, queues the term and the keys that answer
// the later prompts, and then calls search_database(), which works through them in that order. A
// match leads to the record and the question whether to go on; without one, an error message waits
// for a key. That key stays in the queue as the next menu choice, while an answer to the question
// is used up.
const char* const not_found = "Polozka nebola najdena v ziadnom zazname (okrem uz prezretych, ak boli).";
const char* const question = "Hladat dalej? (A)no/(N)ie:";

class SearchTest : public ScreenTest {
protected:
    void SetUp() override
    {
        ScreenTest::SetUp();
        // Only the name is set here; the file exists only once a test writes it, which the
        // missing-database test relies on.
        book.database_name = "A.ktk";
    }

    // A database whose record k (from 1) has first name "R<k>" and surname
    // `surnames[k-1]`; `notes` likewise when given.
    void write_database(const std::vector<std::string>& surnames, const std::vector<std::string>& notes = {})
    {
        std::string file = "--1\r\n";
        for (std::size_t k = 0; k < surnames.size(); ++k) {
            // A record without a note still gets an empty line, so each one has eleven lines
            // between its separators.
            std::string note = k < notes.size() ? notes[k] : "";
            file += dos_lines(
                {"R" + std::to_string(k + 1), surnames[k], "ULICA", "MESTO", "SR", "12345", "1", "2", "3", "4"});
            // The separator after a record carries the number of the next one, so a file of three
            // records ends with "--4".
            file += note + "\r\n--" + std::to_string(k + 2) + "\r\n";
        }
        write_file("A.ktk", file);
    }
};

TEST_F(SearchTest, FindsTheRecordByAWholeValueInAnyCase)
{
    write_database({"NOVAK", "KRAL"});
    machine.type_line("kral");
    machine.type("n");
    EXPECT_EQ(search_database(), Screen::main_screen);

    const char* rows[] = {"Meno: R2",
                          "Priezvisko: KRAL",
                          "Ulica: ULICA",
                          "Mesto: MESTO",
                          "Stat: SR",
                          "Psc: 12345",
                          "Telefon domov: 1",
                          "Zamestnanie: 2",
                          "Telefon do zamestnania: 3",
                          "Rodne cislo: 4",
                          "Poznamky:",
                          "",
                          question};
    for (int row = 1; row <= 13; ++row)
        EXPECT_EQ(screen_row(row), rows[row - 1]) << "row " << row;
    EXPECT_EQ(console_screen().cursor_row, 12);
    // Cursor positions count from 0, screen rows from 1: row 12 is the thirteenth line. The
    // question has 26 characters, and a blank after it puts the cursor in column 27.
    EXPECT_EQ(console_screen().cursor_column, 27);
    EXPECT_EQ(machine.melody(), in_turn({success_chime, short_chime}));
    EXPECT_FALSE(key_available());
    EXPECT_EQ(book.data_file.mode, TextFileMode::closed);
    EXPECT_EQ(book.search_term, "kral");
    // The term is kept as typed, and its upper-case form, held apart from it, is what matches
    // "KRAL".
    EXPECT_EQ(book.upper_buffer, "KRAL");
}

TEST_F(SearchTest, MissingDatabaseIsReportedBelowTheTerm)
{
    machine.type_line("Novak");
    machine.type("2");
    EXPECT_EQ(search_database(), Screen::main_screen);
    // The key that dismissed the message is still waiting, ready to be read as a menu choice.
    EXPECT_EQ(read_key(), '2');
    EXPECT_EQ(screen_row(1), "Hladanie v databaze");
    EXPECT_EQ(screen_row(2), "-------------------");
    EXPECT_EQ(screen_row(3), "");
    EXPECT_EQ(screen_row(4), "Napiste lubovolnu jednu informaciu z moznych poloziek o hladanej osobe:");
    EXPECT_EQ(screen_row(5), "Novak");
    EXPECT_EQ(screen_row(6), "NOVAK");
    EXPECT_EQ(screen_row(7), "Databazu A.ktk sa neda otvorit!");
    EXPECT_EQ(machine.melody(), error_tone);
}

TEST_F(SearchTest, TermsThatAreNoWholeLineAreNotFound)
{
    write_database({"NOVAK"});
    // The terms are in turn a beginning of the surname, the surname with a blank after or before
    // it, one with a letter too many, and a beginning of the first name "R1". Blanks count, and
    // part of a line is not enough.
    for (const char* term : {"nova", "novak ", " novak", "novakk", "R"}) {
        machine.type_line(term);
        machine.type("3");
        // Tones add up over the passes, so they are cleared for the comparison to see this search
        // alone.
        machine.forget_tones();
        EXPECT_EQ(search_database(), Screen::main_screen) << term;
        EXPECT_EQ(screen_row(1), not_found) << term;
        EXPECT_EQ(machine.melody(), error_tone) << term;
        EXPECT_EQ(read_key(), '3');  // the key that dismissed the message is the next choice
        EXPECT_EQ(book.data_file.mode, TextFileMode::closed);
    }
}

TEST_F(SearchTest, GoesOnToLaterMatchesUntilNoneIsLeft)
{
    write_database({"A", "NOVAK", "B", "C", "NOVAK", "D"});
    machine.type_line("novak");
    // The snapshot is queued between the keys, so it catches the screen as it stands before the
    // next key is taken, with the first record on it.
    machine.snapshot();
    machine.type("x?");  // dropped at the question
    machine.type("a");
    machine.snapshot();
    // Small and capital "a" both mean yes; this one starts the search that finds nothing more.
    machine.type("A");
    machine.type("k");
    EXPECT_EQ(search_database(), Screen::main_screen);
    ASSERT_EQ(machine.snapshots.size(), 2u);
    EXPECT_TRUE(machine.snapshots[0].starts_with("Meno: R2\nPriezvisko: NOVAK\n"));
    EXPECT_TRUE(machine.snapshots[1].starts_with("Meno: R5\nPriezvisko: NOVAK\n"));
    EXPECT_EQ(screen_row(1), not_found);
    // Two records shown (success and short chime each), then the error tone.
    EXPECT_EQ(machine.tones.size(), 2u * (5 + 2) + 1);
    EXPECT_EQ(read_key(), 'k');
}

TEST_F(SearchTest, F7AnswersYesAsTheCodeOfA)
{
    write_database({"NOVAK", "X", "NOVAK"});
    machine.type_line("novak");
    machine.press_extended(65);  // F7: 0 is dropped, 65 is "A"
    machine.type("n");
    search_database();
    EXPECT_EQ(screen_row(1), "Meno: R3");
}

TEST_F(SearchTest, RecordHoldingTheTermTwiceIsShownOnce)
{
    // Record 1 has the term as surname and as note, record 3 only as note. After a yes the search
    // goes on behind the record shown, so the note of record 1 does not bring it up again.
    write_database({"NOVAK", "X", "Y"}, {"NOVAK", "", "NOVAK"});
    machine.type_line("novak");
    machine.type("a");
    machine.type("a");
    machine.type("z");
    search_database();
    EXPECT_EQ(screen_row(1), not_found);
    // The number stays that of the last record found; the search that fails afterwards does not
    // change it.
    EXPECT_EQ(book.record_number, 3);
    EXPECT_EQ(machine.tones.size(), 2u * (5 + 2) + 1);
}

TEST_F(SearchTest, SeparatorTermShowsTheRecordAfterIt)
{
    write_database({"A", "B", "C"});
    // Separators are compared like other lines. For "--1" the scan forward meets "--2" next, and
    // one less than that number gives record 1.
    const std::pair<const char*, const char*> cases[] = {{"--1", "Meno: R1"}, {"--3", "Meno: R3"}};
    for (auto [term, first_row] : cases) {
        machine.type_line(term);
        machine.type("n");
        search_database();
        EXPECT_EQ(screen_row(1), first_row) << term;
    }
}

TEST_F(SearchTest, EndOfFileInEitherScanEndsAtNotFound)
{
    // The term is the file's last line: the forward scan meets the end.
    write_database({"A", "B", "C"});
    machine.type_line("--4");
    machine.type("x");
    EXPECT_EQ(search_database(), Screen::main_screen);
    EXPECT_EQ(screen_row(1), not_found);
    // The chime sounds as soon as the line matches, before the scan for the record's end fails.
    EXPECT_EQ(machine.melody().front().first, 2000u);  // the success chime came first
    EXPECT_EQ(book.data_file.mode, TextFileMode::closed);
}

TEST_F(SearchTest, FieldBeginningWithMinusIsTakenForTheSeparator)
{
    std::vector<std::string> surnames;
    // Twelve records are needed so that record 11, to which the note of record 3 leads, is in the
    // file.
    for (int k = 1; k <= 12; ++k)
        surnames.push_back("S" + std::to_string(k));
    std::vector<std::string> notes(12);
    // A match on "s3" scans forward for a line beginning with a minus and meets this note before
    // the real "--4". The 12 read from it, less one, gives record 11 instead of 3.
    notes[2] = "-x12";     // record 3: characters 3 to 8 give 12, so record 11
    notes[4] = "-nope";    // record 5: no number, so record -1: not in the file
    notes[6] = "-x99999";  // record 7: out of range
    write_database(surnames, notes);
    const std::pair<const char*, const char*> cases[] = {{"s3", "Meno: R11"}, {"s5", not_found}, {"s7", not_found}};
    for (auto [term, first_row] : cases) {
        machine.type_line(term);
        machine.type("n");
        search_database();
        EXPECT_EQ(screen_row(1), first_row) << term;
    }
}

TEST_F(SearchTest, EmptyTermMatchesTheFirstEmptyLine)
{
    // Record 1 has a note and no empty value, so the first empty line in the file is the note of
    // record 2.
    write_database({"A", "B"}, {"N1", ""});
    machine.type_line("");
    machine.type("n");
    search_database();
    EXPECT_EQ(screen_row(1), "Meno: R2");
}

TEST_F(SearchTest, AccentedLettersMustMatchExactly)
{
    write_database({"\xA0UDOV\xB5T"});  // "áudovÁt": code page 852 bytes
    // Upper-casing changes only the unaccented letters: "udov" becomes "UDOV", while the bytes A0
    // and B5 stay as typed and so must equal those in the file.
    machine.type_line("\xA0udov\xB5t");
    machine.type("n");
    search_database();
    EXPECT_EQ(screen_row(2), "Priezvisko: \xA0UDOV\xB5T");
    machine.type_line("\xB5udov\xB5t");  // another case of the accented letter
    machine.type("x");
    search_database();
    EXPECT_EQ(screen_row(1), not_found);
}

TEST_F(SearchTest, RecordCutShortShowsEmptyValues)
{
    // Record 1 has only two values. The display takes the lines after "--1" in order without
    // stopping at a separator, so "--2" and "EVA" land in the street and town rows, and the rows
    // past the end of the file stay empty.
    write_file("A.ktk", "--1\r\nJAN\r\nNOVAK\r\n--2\r\nEVA\r\n");
    machine.type_line("jan");
    machine.type("n");
    search_database();
    EXPECT_EQ(screen_row(1), "Meno: JAN");
    EXPECT_EQ(screen_row(2), "Priezvisko: NOVAK");
    EXPECT_EQ(screen_row(3), "Ulica: --2");
    EXPECT_EQ(screen_row(4), "Mesto: EVA");
    EXPECT_EQ(screen_row(5), "Stat:");
}

}  // namespace
