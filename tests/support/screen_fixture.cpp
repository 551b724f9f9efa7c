// ---- The screen-test fixture ------------------------------------------------------------
#include "tests/support/screen_fixture.h"

#include <fstream>
#include <sstream>

#include "addressbook/book_state.h"
#include "platform/console/console.h"
#include "platform/console/pc.h"
#include "tests/support/scratch_folder.h"

namespace fs = std::filesystem;

void ScreenTest::SetUp()
{
    previous_directory_ = fs::current_path();
    folder = make_scratch_folder("kartoteka-test-");
    ASSERT_FALSE(folder.empty());
    fs::current_path(folder);
    reset_book_state();
    use_pc_device(&machine);
    use_terminal_device(&machine);
    forget_previous_line();
}

void ScreenTest::TearDown()
{
    set_break_hook(nullptr);
    reset_book_state();
    use_terminal_device(nullptr);
    use_pc_device(nullptr);
    fs::current_path(previous_directory_);
    remove_scratch_folder(folder);
}

void ScreenTest::write_file(const fs::path& name, std::string_view bytes)
{
    std::ofstream out(folder / name, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    ASSERT_TRUE(out.good()) << name;
}

std::string ScreenTest::read_file(const fs::path& name) const
{
    std::ifstream in(folder / name, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

bool ScreenTest::file_exists(const fs::path& name) const
{
    return fs::exists(folder / name);
}

void ScreenTest::make_folder(const fs::path& name)
{
    fs::create_directories(folder / name);
}

void ScreenTest::write_config(const fs::path& where, std::string_view name, std::string_view dir,
                              std::string_view counter)
{
    write_file(where / "konfig.dtb", dos_lines({name, dir, counter}));
}

std::string ScreenTest::record_lines(std::string_view first_name, int closing_number)
{
    std::string lines = std::string(first_name) + "\r\n";
    for (int field = 1; field < 11; ++field)
        lines += "\r\n";
    return lines + "--" + std::to_string(closing_number) + "\r\n";
}

std::string ScreenTest::database_with_records(int records)
{
    std::string lines = "--1\r\n";
    for (int record = 1; record <= records; ++record)
        lines += record_lines("R" + std::to_string(record), record + 1);
    return lines;
}

std::string ScreenTest::current_folder() const
{
    return fs::relative(fs::current_path(), folder).string();
}

std::string dos_lines(std::initializer_list<std::string_view> lines)
{
    std::string bytes;
    for (std::string_view line : lines)
        (bytes += line) += "\r\n";
    return bytes;
}
