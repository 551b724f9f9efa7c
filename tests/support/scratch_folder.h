// Scratch folders for tests: a fresh folder under the temporary directory,
// and its removal, which first gives back the permissions a test took away
// from any folder inside it. InScratchFolder makes one the current directory
// while each test runs; the previous current directory comes back afterwards.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

// A new, empty folder named `prefix` and six random characters; its
// absolute path without links. Fails the test when none can be made.
std::filesystem::path make_scratch_folder(std::string_view prefix);
// Removes `folder` and all in it, even where a test made a folder in it
// unreadable or unwritable.
void remove_scratch_folder(const std::filesystem::path& folder);

class InScratchFolder : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    std::string folder;  // absolute path of the scratch folder

private:
    std::string previous_directory;
};

// Small file helpers, relative to the current directory.
void write_bytes(const std::string& path, const std::string& bytes);
std::string read_bytes(const std::string& path);
bool entry_exists(const std::string& path);
// Names in a folder, sorted, "." and ".." left out.
std::vector<std::string> folder_entries(const std::string& path);
