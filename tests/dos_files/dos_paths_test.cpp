// DOS paths turned into Linux paths, and changes of directory.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include <sys/stat.h>

#include "platform/dos_files/dos_files.h"
#include "tests/support/scratch_folder.h"

namespace {

// ---- Path mapping -----------------------------------------------------------------

struct PathCase {
    // DOS input as a caller would type it; it also labels the failure messages, so a broken row
    // can be found by its path.
    const char* dos_path;
    // The limit counts characters of the DOS path before translation, drive included:
    // "C:\ABCDEFGH" cut to 5 is "C:\AB", which becomes "/AB".
    std::size_t max_length;
    // Compared only when the row expects dos_ok; the "" in the refused-drive rows is a filler.
    const char* linux_path;
    int result;
};

TEST(PathMapping, FollowsTheDriveAndSeparatorRules)
{
    // A drive is one letter and a colon at the very start, so "1:x" and "KART:x" pass through
    // unchanged. "C:" alone must become "." because dropping the drive would leave an empty path,
    // while "C:KART" simply loses its prefix and stays relative.
    const PathCase cases[] = {
        {"C:\\KART", 127, "/KART", dos_ok},
        {"c:\\kart\\adresy.ktk", 79, "/kart/adresy.ktk", dos_ok},
        {"C:\\", 127, "/", dos_ok},
        {"C:", 127, ".", dos_ok},
        {"c:", 127, ".", dos_ok},
        {"C:KART", 127, "KART", dos_ok},
        {"C:..\\UP", 127, "../UP", dos_ok},
        {"KART\\SUB\\", 127, "KART/SUB/", dos_ok},
        {"\\KART", 127, "/KART", dos_ok},
        {"/mixed\\seps/x", 127, "/mixed/seps/x", dos_ok},
        {"adresy.ktk", 79, "adresy.ktk", dos_ok},
        {"", 79, "", dos_ok},
        {"1:x", 79, "1:x", dos_ok},
        {"KART:x", 79, "KART:x", dos_ok},
        {"D:\\KART", 127, "", dos_invalid_drive},
        {"a:", 127, "", dos_invalid_drive},
        {"z:file", 79, "", dos_invalid_drive},
        {"C:\\ABCDEFGH", 5, "/AB", dos_ok},
        {"ABCDEFGH", 3, "ABC", dos_ok},
    };
    for (const PathCase& c : cases) {
        int result = -1;
        std::string linux_path = linux_path_from_dos(c.dos_path, c.max_length, result);
        EXPECT_EQ(result, c.result) << c.dos_path;
        if (c.result == dos_ok) {
            EXPECT_EQ(linux_path, c.linux_path) << c.dos_path;
        }
    }
}

// ---- Changing directory ------------------------------------------------------------

class ChangingDirectory : public InScratchFolder {
protected:
    std::string current() { return std::filesystem::current_path().string(); }
};

TEST_F(ChangingDirectory, FollowsRelativeAbsoluteAndDrivePaths)
{
    ASSERT_EQ(make_directory("KART"), dos_ok);
    ASSERT_EQ(make_directory("KART\\SUB"), dos_ok);
    EXPECT_EQ(change_directory(""), dos_ok);
    EXPECT_EQ(current(), folder);
    EXPECT_EQ(change_directory("C:"), dos_ok);
    EXPECT_EQ(current(), folder);
    // Each step starts where the one before it ended, so the order matters: "C:KART" is taken from
    // the current directory, not from the root.
    EXPECT_EQ(change_directory("C:KART"), dos_ok);
    EXPECT_EQ(current(), folder + "/KART");
    EXPECT_EQ(change_directory("SUB"), dos_ok);
    EXPECT_EQ(current(), folder + "/KART/SUB");
    EXPECT_EQ(change_directory("..\\.."), dos_ok);
    EXPECT_EQ(current(), folder);
    // The scratch folder's path already begins with a slash, so this is an absolute drive path
    // that mixes both separators.
    std::string absolute = "C:" + folder + "\\KART";
    EXPECT_EQ(change_directory(absolute), dos_ok);
    EXPECT_EQ(current(), folder + "/KART");
    EXPECT_EQ(change_directory("C:\\"), dos_ok);
    EXPECT_EQ(current(), "/");
}

TEST_F(ChangingDirectory, AFailedChangeStaysWhereItWas)
{
    EXPECT_EQ(change_directory("NOWHERE"), dos_path_not_found);
    EXPECT_EQ(current(), folder);
    EXPECT_EQ(change_directory("D:\\"), dos_invalid_drive);
    EXPECT_EQ(current(), folder);
}

}  // namespace
