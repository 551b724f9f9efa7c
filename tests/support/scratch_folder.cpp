// ---- Scratch folders and file helpers for tests ---------------------------------
#include "tests/support/scratch_folder.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>

namespace fs = std::filesystem;

fs::path make_scratch_folder(std::string_view prefix)
{
    std::string pattern = (fs::temp_directory_path() / prefix).string() + "XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr) {
        ADD_FAILURE() << "cannot make a scratch folder " << pattern;
        return {};
    }
    return fs::canonical(pattern);
}

void remove_scratch_folder(const fs::path& folder)
{
    if (folder.empty())
        return;
    std::error_code ignored;
    // Read-only or unreadable folders that a test made must not keep the
    // folder alive.
    fs::permissions(folder, fs::perms::owner_all, fs::perm_options::add, ignored);
    for (auto it = fs::recursive_directory_iterator(folder, ignored); it != fs::recursive_directory_iterator();
         it.increment(ignored)) {
        if (it->is_directory(ignored) && !it->is_symlink(ignored))
            fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ignored);
    }
    fs::remove_all(folder, ignored);
}

void InScratchFolder::SetUp()
{
    previous_directory = fs::current_path().string();
    fs::path made = make_scratch_folder("dos-test-");
    ASSERT_FALSE(made.empty());
    folder = made.string();
    fs::current_path(folder);
}

void InScratchFolder::TearDown()
{
    fs::current_path(previous_directory);
    remove_scratch_folder(folder);
}

// ---- Files -------------------------------------------------------------------------

void write_bytes(const std::string& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

std::string read_bytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool entry_exists(const std::string& path)
{
    std::error_code ignored;
    return fs::symlink_status(path, ignored).type() != fs::file_type::not_found;
}

std::vector<std::string> folder_entries(const std::string& path)
{
    std::vector<std::string> names;
    std::error_code ignored;
    for (const auto& entry : fs::directory_iterator(path, ignored))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}
