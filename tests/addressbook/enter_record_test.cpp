// Record entry: values appended upper-cased, separator numbering, echo, failures.
#include <gtest/gtest.h>

#include <csignal>
#include <fstream>
#include <sys/resource.h>
#include <sys/stat.h>

#include "addressbook/book_state.h"
#include "addressbook/screens.h"
#include "book_files/field_table.h"
#include "platform/console/console.h"
#include "platform/dos_files/file_lock.h"
#include "tests/support/screen_fixture.h"

namespace {

class EnterRecordTest : public ScreenTest {
protected:
    void SetUp() override
    {
        ScreenTest::SetUp();
        book.database_name = "A.ktk";
    }

    void type_fields(std::initializer_list<std::string_view> values)
    {
        int typed = 0;
        for (std::string_view value : values) {
            machine.type_line(value);
            ++typed;
        }
        for (; typed < 11; ++typed)
            machine.type_line("");
    }

    // Runs record entry with a file-size limit just above the file's size and
    // gives 0 when the failure was reported as it should be.
    int enter_record_on_a_full_disk()
    {
        std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit{64, 64};
        setrlimit(RLIMIT_FSIZE, &limit);
        enter_record();
        bool reported = screen_row(12) == "" && screen_row(13) == "Zaznam sa nepodarilo cely zapisat do databazy!" &&
                        screen_row(14) == std::string(41, '-') && screen_row(15) == "Stlacte nieco...";
        bool tones = machine.melody() == std::vector<std::pair<unsigned, std::uint64_t>>{{100, 100}, {2000, 500}};
        // None of the record stays in the file, and the counter is as before.
        bool unchanged = read_file("A.ktk") == "--1\r\n" && book.record_count == 1;
        if (reported && tones && unchanged && key_available())
            return 0;
        std::fprintf(stderr, "screen:\n%s\ntones: %zu\n", screen_text().c_str(), machine.tones.size());
        return 1;
    }
};

TEST_F(EnterRecordTest, AppendsUpperCasedValuesAndEchoesThemAsTyped)
{
    write_file("A.ktk", "--1\r\n");
    book.record_count = 1;
    type_fields({"Jan", "Novak", "Hlavna 5", "Nitra", "SR", "94901", "037/123", "ucitel", "", "", "ma psa"});
    machine.type("3");
    EXPECT_EQ(enter_record(), Screen::main_screen);

    EXPECT_EQ(read_file("A.ktk"), dos_lines({"--1", "JAN", "NOVAK", "HLAVNA 5", "NITRA", "SR", "94901", "037/123",
                                             "UCITEL", "", "", "MA PSA", "--2"}));
    EXPECT_EQ(book.record_count, 2);
    EXPECT_EQ(book.record_count_text, "2");
    EXPECT_EQ(screen_row(1), "Meno: Jan");
    EXPECT_EQ(screen_row(2), "Priezvisko: Novak");
    EXPECT_EQ(screen_row(11), "Poznamky: ma psa");
    EXPECT_EQ(screen_row(12), "");
    EXPECT_EQ(screen_row(13), std::string(41, '-'));
    EXPECT_EQ(screen_row(14), "Stlacte nieco...");
    EXPECT_EQ(machine.melody(), (std::vector<std::pair<unsigned, std::uint64_t>>{{100, 100}}));
    EXPECT_EQ(read_key(), '3');  // the key at "Stlacte nieco..." is the next menu choice
}

TEST_F(EnterRecordTest, EntryScreenShowsTitleAndOneRowPerLabel)
{
    write_file("A.ktk", "--1\r\n");
    machine.type_line("Jan");
    machine.type("Nov");
    EXPECT_THROW(enter_record(), ScriptExhausted);
    EXPECT_EQ(screen_row(1), "Zapis do databazy");
    EXPECT_EQ(screen_row(2), "-----------------");
    EXPECT_EQ(screen_row(3), "Meno: Jan");
    EXPECT_EQ(screen_row(4), "Priezvisko: Nov");
}

TEST_F(EnterRecordTest, EmptyRecordStillAdvancesTheCounter)
{
    write_file("A.ktk", database_with_records(1));
    book.record_count = 2;
    type_fields({});
    machine.type("x");
    enter_record();
    EXPECT_EQ(read_file("A.ktk"), database_with_records(1) + "\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n--3\r\n");
    EXPECT_EQ(book.record_count_text, "3");
}

struct Numbering {
    const char* name;
    std::string file;  // database before the entry
    int counter;       // counter before the entry
    std::string appended;
    int counter_after;
};

void PrintTo(const Numbering& c, std::ostream* out)
{
    *out << c.name;
}

class EnterRecordNumbering : public EnterRecordTest, public ::testing::WithParamInterface<Numbering> { };

TEST_P(EnterRecordNumbering, ClosesTheRecordWithTheNextNumber)
{
    const Numbering& c = GetParam();
    write_file("A.ktk", c.file);
    book.record_count = static_cast<std::int16_t>(c.counter);
    type_fields({"x"});
    machine.type("k");
    enter_record();
    std::string record = "X\r\n" + std::string("\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n");
    EXPECT_EQ(read_file("A.ktk"), c.file + c.appended + record + "--" + std::to_string(c.counter_after) + "\r\n");
    EXPECT_EQ(book.record_count, c.counter_after);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, EnterRecordNumbering,
    ::testing::Values(Numbering{"FreshDatabase", "--1\r\n", 1, "", 2},
                      Numbering{"CounterInStep", ScreenTest::database_with_records(4), 5, "", 6},
                      // The counter of another database, or one that could not be read:
                      // the file's own last separator decides.
                      Numbering{"CounterOfAnotherDatabase", ScreenTest::database_with_records(4), 40, "", 6},
                      Numbering{"UnreadableCounter", "--1\r\n", 0, "", 2},
                      Numbering{"RecordsAddedInARunWithoutExit", ScreenTest::database_with_records(3), 2, "", 5},
                      Numbering{"Wraps", "--32767\r\n", 32767, "", -32768},
                      Numbering{"AfterNegative", "---32768\r\n", 5, "", -32767},
                      // No separator at the end: the counter goes up by one.
                      Numbering{"FileEndsWithAFieldLine", "--1\r\nA\r\n", 7, "", 8},
                      Numbering{"SeparatorNotAsWritten", "--1\r\n--007\r\n", 7, "", 8},
                      Numbering{"EmptyFile", "", 3, "", 4},
                      // A last line without its line end gets one first.
                      Numbering{"LastLineWithoutLineEnd", "--1\r\nA\r\n--2", 9, "\r\n", 3},
                      Numbering{"CrOnlyLineEnds", "--1\rA\r--2\r", 9, "", 3},
                      Numbering{"BareLfIsPartOfTheLine", "--1\r\nX\n--2\r\n", 7, "", 8},
                      Numbering{"LongLastLine", "--1\r\n" + std::string(300, 'Q') + "--2", 2, "\r\n", 3}),
    [](const auto& test) { return std::string(test.param.name); });

// A Ctrl-Z among the last 128 bytes is cut off with all after it before the
// record is appended; the record's number follows the last separator that
// stays, whatever lay after the Ctrl-Z.
struct CtrlZEnding {
    const char* name;
    std::string file;  // database before the entry
    int counter;       // counter before the entry
    std::string kept;  // what stays of it before the new record
    int counter_after;
};

void PrintTo(const CtrlZEnding& c, std::ostream* out)
{
    *out << c.name;
}

class EnterRecordAfterCtrlZ : public EnterRecordTest, public ::testing::WithParamInterface<CtrlZEnding> { };

TEST_P(EnterRecordAfterCtrlZ, NumbersAfterTheTextThatStays)
{
    const CtrlZEnding& c = GetParam();
    write_file("A.ktk", c.file);
    book.record_count = static_cast<std::int16_t>(c.counter);
    type_fields({"x"});
    machine.type("k");
    enter_record();
    EXPECT_EQ(read_file("A.ktk"), c.kept + record_lines("X", c.counter_after));
    EXPECT_EQ(book.record_count, c.counter_after);
}

const std::string two_records = ScreenTest::database_with_records(2);
const std::string far_text = std::string(120, 'Q') + "\r\n--5\r\n";  // 127 bytes

INSTANTIATE_TEST_SUITE_P(
    Cases, EnterRecordAfterCtrlZ,
    ::testing::Values(CtrlZEnding{"AsTheLastByte", two_records + "\x1a", 9, two_records, 4},
                      CtrlZEnding{"SeparatorAfterIt", two_records + "\x1a\r\n--7\r\n", 9, two_records, 4},
                      CtrlZEnding{"FieldLineBeforeIt", two_records + "ABC\x1a\r\n--7\r\n", 9, two_records + "ABC\r\n",
                                  10},
                      CtrlZEnding{"Several", two_records + "\x1a\x1a\r\n--7\r\n\x1a", 9, two_records, 4},
                      // Further back than 128 bytes it stays, and so does all after it.
                      CtrlZEnding{"FurtherBack", two_records + "\x1a" + far_text + "X", 9,
                                  two_records + "\x1a" + far_text + "X\r\n", 10},
                      CtrlZEnding{"FurtherBackThenSeparator", two_records + "\x1aQ" + far_text, 9,
                                  two_records + "\x1aQ" + far_text, 6},
                      // The open cuts once: the earlier Ctrl-Z, 128 bytes from
                      // the end only after that cut, stays.
                      CtrlZEnding{"SecondWithinReachAfterTheCut", two_records + "\x1a" + far_text + "\x1a--9", 9,
                                  two_records + "\x1a" + far_text, 6}),
    [](const auto& test) { return std::string(test.param.name); });

TEST_F(EnterRecordTest, CtrlZLeftByAnEditorIsCutBeforeTheNewRecord)
{
    write_file("A.ktk", "--1\r\n\x1a");
    type_fields({"x"});
    machine.type("k");
    enter_record();
    EXPECT_EQ(read_file("A.ktk").substr(0, 8), "--1\r\nX\r\n");
    EXPECT_EQ(read_file("A.ktk").find('\x1a'), std::string::npos);
}

TEST_F(EnterRecordTest, MissingDatabaseIsReportedAndTheCounterKept)
{
    book.record_count = 4;
    book.record_count_text = "4";
    machine.type("2");
    EXPECT_EQ(enter_record(), Screen::main_screen);
    EXPECT_EQ(screen_row(1), "Zapis do databazy");
    EXPECT_EQ(screen_row(3), "Do databazy A.ktk sa neda zapisat!");
    EXPECT_EQ(screen_row(4), "");
    EXPECT_EQ(book.record_count, 4);
    EXPECT_EQ(book.record_count_text, "4");
    EXPECT_FALSE(file_exists("A.ktk"));
    EXPECT_EQ(machine.melody(), (std::vector<std::pair<unsigned, std::uint64_t>>{{2000, 500}}));
    EXPECT_EQ(read_key(), '2');
}

TEST_F(EnterRecordTest, ReadOnlyDatabaseIsReportedAndLeftFreeForOtherWriters)
{
    write_file("A.ktk", "--1\r\n");
    chmod("A.ktk", 0444);
    book.record_count = 1;
    machine.type("2");
    EXPECT_EQ(enter_record(), Screen::main_screen);
    EXPECT_EQ(screen_row(3), "Do databazy A.ktk sa neda zapisat!");
    EXPECT_EQ(read_file("A.ktk"), "--1\r\n");
    FileLock other;
    EXPECT_EQ(lock_file(other, "A.ktk", 0), 0) << "record entry kept the database locked";
    unlock_file(other);
}

TEST_F(EnterRecordTest, CtrlBreakCompletesTheRecordBeingTyped)
{
    write_file("A.ktk", "--1\r\n");
    book.record_count = 1;
    machine.type_line("Jan");
    machine.type_line("Novak");
    machine.type("Hlav");
    machine.snapshot();  // the break comes once those keys are taken
    machine.press_ctrl_break();
    EXPECT_THROW(enter_record(), ProgramEnded);
    EXPECT_EQ(read_file("A.ktk"), dos_lines({"--1", "JAN", "NOVAK", "", "", "", "", "", "", "", "", "", "--2"}));
}

TEST_F(EnterRecordTest, FullDiskIsReportedAfterTheEcho)
{
    write_file("A.ktk", "--1\r\n");
    book.record_count = 1;
    type_fields({"Jan", "Novak", std::string(30, 'u'), std::string(30, 'm')});
    machine.type("k");
    // In a child process: a file-size limit stands in for a full disk.
    EXPECT_EXIT(std::exit(enter_record_on_a_full_disk()), ::testing::ExitedWithCode(0), "");
}

// ---- Another program writing the database (ktk) ----------------------------------------

// Holds the database's lock as ktk does while it appends or replaces the
// file; `change` runs under the lock once `hold_ms` of the machine's time
// have passed, and the lock is released after it.
class LockHolder {
public:
    template <class Change> LockHolder(ScriptedMachine& machine, const char* name, std::uint64_t hold_ms, Change change)
    {
        EXPECT_EQ(lock_file(lock_, name, 0), 0);
        machine.at_time(machine.now_ms + hold_ms, [this, change] {
            change();
            unlock_file(lock_);
        });
    }
    ~LockHolder() { unlock_file(lock_); }

private:
    FileLock lock_;
};

// Row `row` (1-based) of what the terminal shows, trailing blanks removed.
std::string shown_row(const TextScreen& screen, int row)
{
    std::string text;
    for (const Cell& cell : screen.cells[row - 1])
        text.push_back(static_cast<char>(cell.character));
    text.erase(text.find_last_not_of(' ') + 1);
    return text;
}

TEST_F(EnterRecordTest, WaitsForAnotherWriterAndNumbersAfterWhatItAppended)
{
    write_file("A.ktk", "--1\r\n");
    book.record_count = 1;
    type_fields({"Jan"});
    machine.type("k");
    {
        LockHolder other(machine, "A.ktk", 300, [this] {
            std::ofstream(folder / "A.ktk", std::ios::binary | std::ios::app) << record_lines("EVA", 2);
        });
        EXPECT_EQ(enter_record(), Screen::main_screen);
    }
    EXPECT_EQ(read_file("A.ktk"), "--1\r\n" + record_lines("EVA", 2) + record_lines("JAN", 3));
    EXPECT_EQ(book.record_count_text, "3");
    EXPECT_EQ(screen_row(1), "Meno: Jan");
}

TEST_F(EnterRecordTest, AppendsToTheFileThatReplacedTheDatabaseWhileItWaited)
{
    write_file("A.ktk", "--1\r\n");
    book.record_count = 1;
    type_fields({"Jan"});
    machine.type("k");
    {
        // As ktk's import and repair do: a new file renamed over the old one.
        LockHolder other(machine, "A.ktk", 300, [this] {
            std::ofstream(folder / "new.tmp", std::ios::binary) << "--1\r\n" << record_lines("EVA", 2);
            std::filesystem::rename(folder / "new.tmp", folder / "A.ktk");
        });
        EXPECT_EQ(enter_record(), Screen::main_screen);
    }
    EXPECT_EQ(read_file("A.ktk"), "--1\r\n" + record_lines("EVA", 2) + record_lines("JAN", 3));
}

TEST_F(EnterRecordTest, GivesUpBeforeAnythingIsTypedWhenTheDatabaseStaysLocked)
{
    write_file("A.ktk", "--1\r\n");
    book.record_count = 1;
    book.record_count_text = "1";
    machine.wait_until(10'600);
    machine.type("2");  // after the message: the main menu's choice
    FileLock other;
    ASSERT_EQ(lock_file(other, "A.ktk", 0), 0);
    std::uint64_t start = machine.now_ms;
    EXPECT_EQ(enter_record(), Screen::main_screen);
    std::uint64_t waited = machine.now_ms - start;
    unlock_file(other);
    // Ten seconds for the lock, then the error tone.
    EXPECT_GE(waited, 10'000u + 500u);
    EXPECT_LT(waited, 11'000u);
    EXPECT_EQ(screen_text(), "Zapis do databazy\n-----------------\nDo databazy A.ktk sa neda zapisat!");
    EXPECT_EQ(read_file("A.ktk"), "--1\r\n");
    EXPECT_EQ(book.record_count_text, "1");
    EXPECT_EQ(read_key(), '2');
}

// What is typed while the lock is awaited was meant for the record: when the
// wait gives up, none of it may reach the main menu as a choice ("4" would
// open configuration, "5" end the program). The next key typed after the
// message is the menu's.
TEST_F(EnterRecordTest, GivesUpAndDropsWhatWasTypedForTheRecord)
{
    write_file("A.ktk", "--1\r\n");
    book.record_count = 1;
    book.record_count_text = "1";
    std::string shown_while_waiting;
    machine.at_time(5'000, [&] {
        shown_while_waiting = shown_row(machine.last_shown, 3) + "|" + shown_row(machine.last_shown, 4);
    });
    machine.wait_until(1'000);
    machine.type("Eva\rMala\r415");
    machine.wait_until(10'600);
    machine.type("3");
    FileLock other;
    ASSERT_EQ(lock_file(other, "A.ktk", 0), 0);
    EXPECT_EQ(enter_record(), Screen::main_screen);
    unlock_file(other);
    EXPECT_EQ(shown_while_waiting, "Meno: Eva|");
    EXPECT_EQ(screen_text(), "Zapis do databazy\n-----------------\nDo databazy A.ktk sa neda zapisat!\n"
                             "Zaznam nebol zapisany, napisany text sa zahodil.");
    EXPECT_EQ(machine.melody(), (std::vector<std::pair<unsigned, std::uint64_t>>{{2000, 500}}));
    EXPECT_EQ(read_file("A.ktk"), "--1\r\n");
    EXPECT_EQ(book.record_count_text, "1");
    EXPECT_EQ(read_key(), '3');
}

// The same when the lock comes but the database has gone meanwhile.
TEST_F(EnterRecordTest, DropsWhatWasTypedWhenTheDatabaseWentDuringTheWait)
{
    write_file("A.ktk", "--1\r\n");
    book.record_count = 1;
    machine.wait_until(1'000);
    machine.type("Ev");
    machine.wait_until(3'000);
    machine.type("3");
    {
        LockHolder other(machine, "A.ktk", 2'000, [this] { std::filesystem::remove(folder / "A.ktk"); });
        EXPECT_EQ(enter_record(), Screen::main_screen);
    }
    EXPECT_EQ(screen_row(4), "Zaznam nebol zapisany, napisany text sa zahodil.");
    EXPECT_FALSE(file_exists("A.ktk"));
    EXPECT_EQ(read_key(), '3');
}

// While another program holds the lock, the entry screen is up with its
// title and first label, and keys typed meanwhile go into the first value
// as its line input shows them; those after its Enter wait for the values
// after it.
TEST_F(EnterRecordTest, ShowsTheFirstLabelAndTheTypedValueWhileItWaitsForTheLock)
{
    write_file("A.ktk", "--1\r\n");
    book.record_count = 1;
    std::vector<std::string> shown_while_waiting;
    for (std::uint64_t at : {1'000, 2'500}) {
        machine.at_time(at, [&] {
            std::string rows;
            for (int row = 1; row <= 4; ++row)
                rows += shown_row(machine.last_shown, row) + "|";
            shown_while_waiting.push_back(rows);
        });
    }
    machine.wait_until(2'000);
    type_fields({"Jx\ban", "Novak"});
    machine.type("k");
    {
        LockHolder other(machine, "A.ktk", 3'000, [] {});
        EXPECT_EQ(enter_record(), Screen::main_screen);
    }
    EXPECT_EQ(shown_while_waiting, (std::vector<std::string>{"Zapis do databazy|-----------------|Meno:||",
                                                             "Zapis do databazy|-----------------|Meno: Jan||"}));
    EXPECT_EQ(screen_row(1), "Meno: Jan");
    EXPECT_EQ(screen_row(2), "Priezvisko: Novak");
    EXPECT_EQ(read_file("A.ktk"), dos_lines({"--1", "JAN", "NOVAK", "", "", "", "", "", "", "", "", "", "--2"}));
}

// A first value begun during the wait is typed on once the lock is held.
TEST_F(EnterRecordTest, GoesOnWithTheFirstValueBegunDuringTheWait)
{
    write_file("A.ktk", "--1\r\n");
    book.record_count = 1;
    machine.wait_until(1'000);
    machine.type("Ja");
    machine.wait_until(3'000);
    type_fields({"n"});
    machine.type("k");
    {
        LockHolder other(machine, "A.ktk", 2'000, [] {});
        EXPECT_EQ(enter_record(), Screen::main_screen);
    }
    EXPECT_EQ(screen_row(1), "Meno: Jan");
    EXPECT_EQ(read_file("A.ktk"), "--1\r\n" + record_lines("JAN", 2));
}

TEST_F(EnterRecordTest, CtrlBreakWhileWaitingForTheLockEndsAtOnce)
{
    write_file("A.ktk", "--1\r\n");
    book.record_count = 1;
    book.record_count_text = "1";
    machine.wait_until(2'000);
    machine.type("Jan");  // typed before the Ctrl-Break, shown in the first value
    machine.press_ctrl_break();
    FileLock other;
    ASSERT_EQ(lock_file(other, "A.ktk", 0), 0);
    EXPECT_THROW(enter_record(), ProgramEnded);
    unlock_file(other);
    EXPECT_LT(machine.now_ms, 2'100u);
    EXPECT_EQ(screen_text(), "Zapis do databazy\n-----------------\nMeno: Jan^C");
    EXPECT_EQ(read_file("A.ktk"), "--1\r\n");
    EXPECT_EQ(book.record_count_text, "1");
}

}  // namespace
