// Ten thousand screens in one run (menu, record entry, search, back): memory
// and open file handles stay flat.
#include <gtest/gtest.h>

#include <malloc.h>

#include "addressbook/book_state.h"
#include "addressbook/screens.h"
#include "platform/console/console.h"
#include "tests/robustness/database_expectations.h"
#include "tests/support/screen_fixture.h"

namespace fs = std::filesystem;

namespace {

int open_file_handles()
{
    int count = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator("/proc/self/fd"))
        ++count;
    return count;
}

std::size_t heap_in_use()
{
    return mallinfo2().uordblks;
}

class LongUseTest : public ScreenTest { };

TEST_F(LongUseTest, TenThousandScreensKeepMemoryAndHandlesFlat)
{
    constexpr int rounds = 2'500;  // four screens each
    write_config(".", "ADRESY.ktk", "", "1");
    write_file("ADRESY.ktk", "--1\r\n");

    reset_book_state();
    Screen next = start_up();
    int handles_before = 0;
    std::size_t heap_before = 0;
    int screens = 0;
    for (int round = 0; round < rounds; ++round) {
        // Each round's keys are given only when it starts, so that nothing
        // but the program itself holds memory across rounds.
        machine.type("2");
        machine.type_line("Jan" + std::to_string(round));
        for (int field = 1; field < 11; ++field)
            machine.type_line(field == 1 ? "Novak" : "");
        machine.type("3");  // at "Stlacte nieco...": the next menu choice
        machine.type_line("jan" + std::to_string(round / 2));
        machine.type("n");
        for (int screen = 0; screen < 4; ++screen, ++screens)
            next = run_screen(next);
        ASSERT_EQ(next, Screen::main_screen);
        machine.forget_tones();
        if (round == 250) {
            handles_before = open_file_handles();
            heap_before = heap_in_use();
        }
    }
    EXPECT_GE(screens, 10'000);
    EXPECT_EQ(book.data_file.mode, TextFileMode::closed);
    EXPECT_EQ(open_file_handles(), handles_before);
    EXPECT_LE(heap_in_use(), heap_before + 16 * 1024) << "heap grew from " << heap_before;
    EXPECT_EQ(check_database_whole(read_file("ADRESY.ktk")), "");
    EXPECT_EQ(split_dos_lines(read_file("ADRESY.ktk")).size(), 1u + 12u * rounds);
    std::printf("%d screens; %d open handles; heap %zu bytes at screen 1000, %zu at the end\n", screens, handles_before,
                heap_before, heap_in_use());
}

}  // namespace
