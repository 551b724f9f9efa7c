// Locks, appending to a copy, second names, and the surveying reader: the
// file-layer operations that change a database all or nothing, and the
// reader that checks one.
#include <gtest/gtest.h>

#include <chrono>
#include <ctime>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include <sys/stat.h>

#include "platform/dos_files/dos_files.h"
#include "platform/dos_files/file_copies.h"
#include "platform/dos_files/file_lock.h"
#include "platform/dos_files/line_survey.h"
#include "tests/support/scratch_folder.h"

namespace {

class WholeWrites : public InScratchFolder { };

// How many descriptors the process has open.
long open_descriptors()
{
    long count = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/fd"))
        ++count;
    return count;
}

// ---- Locks ---------------------------------------------------------------------------

TEST_F(WholeWrites, ASecondLockWaitsItsTimeThenGives33)
{
    write_bytes("A.ktk", "--1\r\n");
    FileLock first;
    FileLock second;
    ASSERT_EQ(lock_file(first, "A.ktk", 0), dos_ok);
    long descriptors = open_descriptors();
    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(lock_file(second, "A.ktk", 300), dos_lock_violation);
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(300));
    EXPECT_EQ(open_descriptors(), descriptors) << "a lock not taken leaves its descriptor open";
    unlock_file(first);
    EXPECT_EQ(lock_file(second, "A.ktk", 0), dos_ok);
    EXPECT_EQ(lock_file(first, "missing.ktk", 0), dos_file_not_found);
}

// A wait may cross a whole second of the clock between two of its attempts.
// Waits of 2 to 64 ms start together, each just late enough before the same
// second turns over that the attempt nearest its end falls after it: none
// may give up before its time has passed in full.
TEST_F(WholeWrites, ALockWaitNeverEndsEarlyWhenTheClocksSecondTurnsOver)
{
    write_bytes("A.ktk", "--1\r\n");
    FileLock holder;
    ASSERT_EQ(lock_file(holder, "A.ktk", 0), dos_ok);
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    const time_t turn = now.tv_sec + (now.tv_nsec < 800000000 ? 1 : 2);
    constexpr int shortest = 2;
    constexpr int longest = 64;
    std::vector<int> results(longest + 1, -1);
    std::vector<std::chrono::steady_clock::duration> waited(longest + 1);
    std::vector<std::thread> waiters;
    for (int wait = shortest; wait <= longest; ++wait) {
        waiters.emplace_back([&, wait] {
            timespec begin{turn - 1, 1000000000L - (wait - 1) * 1000000L + 200000L};
            while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &begin, nullptr) != 0) { }
            FileLock lock;
            auto start = std::chrono::steady_clock::now();
            results[wait] = lock_file(lock, "A.ktk", wait);
            waited[wait] = std::chrono::steady_clock::now() - start;
        });
    }
    for (std::thread& waiter : waiters)
        waiter.join();
    unlock_file(holder);
    for (int wait = shortest; wait <= longest; ++wait) {
        EXPECT_EQ(results[wait], dos_lock_violation) << wait << " ms";
        EXPECT_GE(waited[wait], std::chrono::milliseconds(wait))
            << "a wait of " << wait << " ms gave up after "
            << std::chrono::duration_cast<std::chrono::microseconds>(waited[wait]).count() << " us";
    }
}

TEST_F(WholeWrites, ALockWaitedForIsTakenOnTheFileThatReplacedTheOld)
{
    write_bytes("A.ktk", "old");
    FileLock holder;
    ASSERT_EQ(lock_file(holder, "A.ktk", 0), dos_ok);
    std::thread replacer([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        write_bytes("new.tmp", "new");
        std::filesystem::rename("new.tmp", "A.ktk");
        unlock_file(holder);
    });
    FileLock waiter;
    EXPECT_EQ(lock_file(waiter, "A.ktk", 5000), dos_ok);
    replacer.join();
    // The waiter holds the new file's lock, so a third program must wait.
    FileLock third;
    EXPECT_EQ(lock_file(third, "A.ktk", 0), dos_lock_violation);
}

// A lock of its own (sync's) needs no file to be there: it makes one,
// private and empty, and leaves it; one removed is made again, and the lock
// is the new file's.
TEST_F(WholeWrites, ALockFileIsMadeWhereNoneIs)
{
    FileLock first;
    ASSERT_EQ(lock_lock_file(first, "A.lock", 0), dos_ok);
    struct stat status { };
    ASSERT_EQ(stat("A.lock", &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0600u);
    EXPECT_EQ(status.st_size, 0);
    FileLock second;
    EXPECT_EQ(lock_lock_file(second, "A.lock", 0), dos_lock_violation);
    EXPECT_EQ(lock_file(second, "A.lock", 0), dos_lock_violation) << "the same lock as lock_file's";
    std::filesystem::remove("A.lock");
    EXPECT_EQ(lock_lock_file(second, "A.lock", 0), dos_ok);
    EXPECT_TRUE(entry_exists("A.lock"));
    FileLock third;
    EXPECT_EQ(lock_lock_file(third, "A.lock", 0), dos_lock_violation);
    unlock_file(first);
    unlock_file(second);
    EXPECT_EQ(lock_lock_file(third, "A.lock", 0), dos_ok);
    EXPECT_TRUE(entry_exists("A.lock")) << "the file stays when the lock goes";
}

// ---- Appending to a copy ------------------------------------------------------------

TEST_F(WholeWrites, AppendingToACopyReplacesTheFileOnlyWhenClosedWhole)
{
    write_bytes("A.ktk", "--1\r\n\x1a");
    TextFile file;
    assign_text_file(file, "A.ktk");
    ASSERT_EQ(open_text_file_for_appending_to_copy(file), dos_ok);
    write_file_line(file, "X");
    EXPECT_EQ(read_bytes("A.ktk"), "--1\r\n\x1a");  // the Ctrl-Z is cut in the copy only
    abandon_text_file(file);
    EXPECT_EQ(read_bytes("A.ktk"), "--1\r\n\x1a");
    EXPECT_EQ(folder_entries("."), std::vector<std::string>{"A.ktk"});

    assign_text_file(file, "A.ktk");
    ASSERT_EQ(open_text_file_for_appending_to_copy(file), dos_ok);
    write_file_line(file, "X");
    EXPECT_EQ(close_text_file(file), dos_ok);
    EXPECT_EQ(read_bytes("A.ktk"), "--1\r\nX\r\n");
    EXPECT_EQ(folder_entries("."), std::vector<std::string>{"A.ktk"});
}

TEST_F(WholeWrites, AppendingToACopyOfAMissingOrReadOnlyFileFails)
{
    TextFile file;
    assign_text_file(file, "missing.ktk");
    EXPECT_EQ(open_text_file_for_appending_to_copy(file), dos_file_not_found);
    write_bytes("R.ktk", "--1\r\n");
    chmod("R.ktk", 0444);
    assign_text_file(file, "R.ktk");
    EXPECT_EQ(open_text_file_for_appending_to_copy(file), dos_access_denied);
    EXPECT_EQ(folder_entries("."), std::vector<std::string>{"R.ktk"});
}

// ---- Second names -----------------------------------------------------------------------

TEST_F(WholeWrites, ASecondNameKeepsTheContentsOfNow)
{
    write_bytes("A.ktk", "old");
    chmod("A.ktk", 0600);  // a private database has a private backup
    EXPECT_EQ(copy_file_without_replacing("A.ktk", "A.ktk.bak"), dos_ok);
    struct stat original { };
    struct stat copy { };
    ASSERT_EQ(stat("A.ktk", &original), 0);
    ASSERT_EQ(stat("A.ktk.bak", &copy), 0);
    EXPECT_NE(original.st_ino, copy.st_ino) << "a second link, not a copy";
    EXPECT_EQ(copy.st_mode & 0777, 0600u);
    write_bytes("A.bak2", "taken");
    EXPECT_EQ(copy_file_without_replacing("A.ktk", "A.bak2"), dos_file_exists);
    EXPECT_EQ(read_bytes("A.bak2"), "taken");
    // Replacing the file under its name leaves the second name as it was.
    TextFile file;
    assign_text_file(file, "A.ktk");
    ASSERT_EQ(create_text_file(file), dos_ok);
    write_file_text(file, "new");
    ASSERT_EQ(close_text_file(file), dos_ok);
    EXPECT_EQ(read_bytes("A.ktk.bak"), "old");
    EXPECT_EQ(copy_file_without_replacing("none", "x"), dos_file_not_found);
    EXPECT_EQ(folder_entries("."), (std::vector<std::string>{"A.bak2", "A.ktk", "A.ktk.bak"}));
}

// ---- The surveying reader ---------------------------------------------------------------

TEST_F(WholeWrites, TheSurveyTellsWhatTheReaderHides)
{
    std::string long_line(300, 'L');
    write_bytes("A.ktk", "a\nb\r\n" + long_line + "\rc\r\n\x1aTAIL");
    LineSurvey survey;
    ASSERT_EQ(open_line_survey(survey, "A.ktk"), 0);
    SurveyedLine line;
    ASSERT_TRUE(survey_next_line(survey, line));
    EXPECT_EQ((std::tuple{line.bytes, line.bare_line_feeds, line.end}),
              (std::tuple{std::string("a\nb"), 1ull, LineEnd::cr_lf}));
    ASSERT_TRUE(survey_next_line(survey, line));
    EXPECT_EQ((std::tuple{line.length, line.end, line.offset}), (std::tuple{300ull, LineEnd::cr, 5ull}));
    ASSERT_TRUE(survey_next_line(survey, line));
    EXPECT_EQ(line.bytes, "c");
    EXPECT_FALSE(survey_next_line(survey, line));  // the Ctrl-Z ends the text
    std::string rest;
    std::string piece;
    while (survey_rest(survey, piece))
        rest += piece;
    EXPECT_EQ(rest, "\x1aTAIL");
    close_line_survey(survey);
}

}  // namespace
