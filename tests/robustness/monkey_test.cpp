// Random keys over every screen, from several folder states: the program
// never crashes, never grows its stack, and every database it writes stays
// whole with every record entered still in some file.
#include <gtest/gtest.h>

#include <random>
#include <set>

#include "addressbook/book_state.h"
#include "addressbook/screens.h"
#include "addressbook/signals.h"
#include "platform/console/console.h"
#include "tests/robustness/database_expectations.h"
#include "tests/support/screen_fixture.h"

namespace fs = std::filesystem;

namespace {

constexpr int keys_per_state = 25'000;

// Scan codes of extended keys a keyboard gives (F keys, arrows, Alt+letter).
const std::uint8_t extended_scans[] = {59, 60, 61, 62, 63, 64, 65, 66, 67, 68, 133, 134, 71, 72,  73,  75,
                                       77, 79, 80, 81, 82, 83, 15, 16, 30, 49, 50,  84,  94, 104, 115, 141};
// Control keys (Ctrl-C excluded): editing keys and the rest.
const std::uint8_t control_keys[] = {1,  2,  4,  5,  6,  7,  8,  9,  10, 11, 12, 14, 15, 16, 17,
                                     18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 127};

// Printable keys without the path characters, so that every folder and file
// the monkey names lies inside the test folder.
bool usable_printable(int c)
{
    return c != '/' && c != '\\' && c != ':' && c != '.';
}

void script_random_keys(ScriptedMachine& machine, std::mt19937& random, int count)
{
    std::uniform_int_distribution<int> kind(0, 99);
    for (int key = 0; key < count; ++key) {
        int k = kind(random);
        if (k < 22) {
            machine.press(static_cast<std::uint8_t>('1' + random() % 5));
        } else if (k < 40) {
            machine.press(13);
        } else if (k < 47) {
            machine.press("aAnN"[random() % 4]);
        } else if (k < 80) {
            int c = 0;
            do
                c = 32 + static_cast<int>(random() % 95);
            while (!usable_printable(c));
            machine.press(static_cast<std::uint8_t>(c));
        } else if (k < 85) {
            machine.press(static_cast<std::uint8_t>(128 + random() % 128));  // code page 852 letters
        } else if (k < 93) {
            machine.press(control_keys[random() % std::size(control_keys)]);
        } else {
            machine.press_extended(extended_scans[random() % std::size(extended_scans)]);
        }
    }
}

struct FolderState {
    const char* name;
    const char* config;  // nullptr: none
    bool database;
};

class MonkeyTest : public ScreenTest, public ::testing::WithParamInterface<FolderState> {
protected:
    std::vector<StoredRecord> entered;
    int screens_run = 0;
    int records_entered = 0;

    // Every database the program may have written is whole.
    void check_all_databases()
    {
        for (const auto& entry : fs::recursive_directory_iterator(folder)) {
            std::string name = entry.path().filename().string();
            if (!entry.is_regular_file() || name.find(".ktk") == std::string::npos || name[0] == '.')
                continue;
            std::string problem = check_database_whole(read_file(fs::relative(entry.path(), folder)));
            ASSERT_EQ(problem, "") << entry.path();
        }
    }

    void remember_entered_record()
    {
        if (screen_text().find("Stlacte nieco...") == std::string::npos ||
            screen_text().find("Zaznam sa nepodarilo") != std::string::npos)
            return;
        StoredRecord record;
        for (int field = 0; field < 11; ++field) {
            book.upper_buffer = book.field_values[field];
            upper_case_in_place();
            record[field] = book.upper_buffer;
        }
        entered.push_back(record);
        ++records_entered;
    }

    // Runs the program again and again (as a user would start it anew after
    // ending it) until the script has no keys left.
    void run_until_keys_run_out()
    {
        std::uintptr_t deepest_after_first_screens = 0;
        try {
            for (;;) {
                fs::current_path(folder);
                reset_book_state();
                for (Screen next = Screen::start_up; next != Screen::end;) {
                    Screen ran = next;
                    next = run_screen(next);
                    if (++screens_run == 50)
                        deepest_after_first_screens = machine.deepest_stack;
                    if (ran == Screen::enter_record) {
                        remember_entered_record();
                        check_all_databases();
                        if (HasFatalFailure())
                            return;
                    }
                }
            }
        } catch (const ScriptExhausted&) {
        }
        if (deepest_after_first_screens != 0) {
            // A little slack for the deepest call chain not met early on.
            EXPECT_GE(machine.deepest_stack + 4096, deepest_after_first_screens);
        }
    }
};

TEST_P(MonkeyTest, RandomKeysLoseNothing)
{
    const FolderState& state = GetParam();
    if (state.config != nullptr)
        write_file("konfig.dtb", state.config);
    if (state.database) {
        make_folder("data");
        write_file("data/ADRESY.ktk", database_with_records(3));
    }
    std::mt19937 random(std::hash<std::string>{}(state.name));
    script_random_keys(machine, random, keys_per_state);

    run_until_keys_run_out();

    check_all_databases();
    for (const StoredRecord& record : entered)
        EXPECT_TRUE(record_is_stored(folder, record)) << record[0];
    EXPECT_EQ(machine.keys_left(), 0u);
    std::printf("%s: %d screens, %d records entered\n", state.name, screens_run, records_entered);
    EXPECT_GT(screens_run, 100);
}

void PrintTo(const FolderState& state, std::ostream* out)
{
    *out << state.name;
}

INSTANTIATE_TEST_SUITE_P(States, MonkeyTest,
                         ::testing::Values(FolderState{"NoConfiguration", nullptr, false},
                                           FolderState{"ValidConfiguration", "ADRESY.ktk\r\ndata\r\n4\r\n", true},
                                           FolderState{"BadDirectory", "ADRESY.ktk\r\nnowhere\r\n4\r\n", false},
                                           FolderState{"MissingDatabase", "GONE.ktk\r\ndata\r\n4\r\n", true}),
                         [](const auto& test) { return std::string(test.param.name); });

}  // namespace
