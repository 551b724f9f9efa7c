// A full disk, made by a small file-size limit in a child process: writes
// fail with 101 no later than at close, and a created file leaves its target
// as it was.
#include <gtest/gtest.h>

#include <csignal>
#include <string>

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/dos_files/dos_files.h"
#include "tests/support/case_name.h"
#include "tests/support/scratch_folder.h"

namespace {

// ---- A child under a file-size limit -------------------------------------------

constexpr rlim_t size_limit = 3000;
constexpr int lines_written = 200;

struct FullDiskCase {
    const char* name;
    int (*open)(TextFile&);
};

// What the child found, packed into its exit status.
struct Outcome {
    int first_write_failure = 0;  // 0 if every write reported success
    int close_result = 0;
};

// Each code squeezed into the child's exit status: 0 success, 1 for 101,
// 2 for anything else.
int squeeze(int code)
{
    return code == dos_ok ? 0 : code == dos_disk_write_error ? 1 : 2;
}

// Writes 200 lines of 50 characters under the limit in a child process and
// reports the first failing write's code and the close's code.
Outcome run_under_limit(int (*open)(TextFile&))
{
    pid_t child = fork();
    if (child == 0) {
        std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit{size_limit, size_limit};
        setrlimit(RLIMIT_FSIZE, &limit);
        TextFile file;
        assign_text_file(file, "data.ktk");
        if (open(file) != dos_ok)
            _exit(100);
        int first_failure = dos_ok;
        for (int i = 0; i < lines_written; ++i) {
            int result = write_file_line(file, std::string(50, 'r'));
            if (first_failure == dos_ok)
                first_failure = result;
        }
        int closed = close_text_file(file);
        _exit(squeeze(first_failure) * 3 + squeeze(closed));
    }
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status));
    int packed = WEXITSTATUS(status);
    EXPECT_NE(packed, 100) << "the file did not open";
    int codes[] = {dos_ok, dos_disk_write_error, -1};
    return Outcome{codes[packed / 3 % 3], codes[packed % 3]};
}

// ---- Created and appended files -------------------------------------------------

class FullDisk : public InScratchFolder, public ::testing::WithParamInterface<FullDiskCase> { };

TEST_P(FullDisk, ShowsAsWriteFault)
{
    write_bytes("data.ktk", "--1\r\n");
    Outcome outcome = run_under_limit(GetParam().open);
    // The lines are more than the write buffer holds, so a write already
    // meets the limit; the close still reports it.
    EXPECT_EQ(outcome.first_write_failure, dos_disk_write_error);
    EXPECT_EQ(outcome.close_result, dos_disk_write_error);
    std::string contents = read_bytes("data.ktk");
    if (GetParam().open == create_text_file) {
        EXPECT_EQ(contents, "--1\r\n");
        EXPECT_EQ(folder_entries("."), std::vector<std::string>{"data.ktk"});
    } else {
        EXPECT_LE(contents.size(), size_limit);
        EXPECT_EQ(contents.substr(0, 5), "--1\r\n");
    }
}

INSTANTIATE_TEST_SUITE_P(CreateAndAppend, FullDisk,
                         ::testing::Values(FullDiskCase{"create", create_text_file},
                                           FullDiskCase{"append", open_text_file_for_appending}),
                         CaseName());

}  // namespace
