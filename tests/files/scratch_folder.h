// A fresh temporary folder for each test, made the current directory while
// the test runs; the previous current directory comes back afterwards.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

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

// Names each case of a parameterised test by the case's `title` field.
struct CaseTitle {
    template <class Case>
    std::string operator()(const ::testing::TestParamInfo<Case>& case_info) const
    {
        return case_info.param.title;
    }
};
