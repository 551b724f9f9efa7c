// A test that drives the address book's screens on the scripted PC, in a
// fresh temporary folder that is the current directory.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <string_view>

#include "tests/support/scripted_machine.h"

class ScreenTest : public ::testing::Test {
public:
    // A database with `records` records of one value each ("R1", "R2", ...),
    // and the 12 lines of one record, in CR LF lines.
    static std::string database_with_records(int records);
    static std::string record_lines(std::string_view first_name, int closing_number);

protected:
    ScriptedMachine machine;
    std::filesystem::path folder;  // the start directory of the program

    void SetUp() override;
    void TearDown() override;

    // Files relative to `folder` (not to the current directory).
    void write_file(const std::filesystem::path& name, std::string_view bytes);
    std::string read_file(const std::filesystem::path& name) const;
    bool file_exists(const std::filesystem::path& name) const;
    void make_folder(const std::filesystem::path& name);

    // A "konfig.dtb" with the three lines.
    void write_config(const std::filesystem::path& where, std::string_view name, std::string_view dir,
                      std::string_view counter);

    // The current directory relative to `folder` ("." for the folder itself).
    std::string current_folder() const;

private:
    std::filesystem::path previous_directory_;
};

// Lines joined with CR LF after each.
std::string dos_lines(std::initializer_list<std::string_view> lines);
