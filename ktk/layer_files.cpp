// ---- Naming files for the file layer ---------------------------------------------------
#include "ktk/layer_files.h"

#include <system_error>

#include "ktk/messages.h"

namespace fs = std::filesystem;

namespace {
constexpr std::size_t longest_layer_name = 79;
fs::path start_directory;
}

void remember_start_directory()
{
    std::error_code error;
    start_directory = fs::current_path(error);
}

fs::path absolute_from_argument(std::string_view given)
{
    fs::path path{std::string(given)};
    if (path.is_relative() && !start_directory.empty())
        path = start_directory / path;
    return path.lexically_normal();
}

bool layer_file_from_argument(std::string_view given, LayerFile& file)
{
    file.shown = std::string(given);
    fs::path path = absolute_from_argument(given);
    file.folder = path.parent_path();
    file.name = path.filename().string();
    if (given.empty() || file.name.empty() || file.name == "." || file.name == "..") {
        report_error(file.shown, "not a file name");
        return false;
    }
    if (file.name.size() > longest_layer_name) {
        report_error(file.shown, "the name is longer than the 79 characters that the address book takes");
        return false;
    }
    bool drive_letter = file.name.size() >= 2 && file.name[1] == ':' &&
                        ((file.name[0] >= 'A' && file.name[0] <= 'Z') || (file.name[0] >= 'a' && file.name[0] <= 'z'));
    if (file.name.find('\\') != std::string::npos || drive_letter) {
        report_error(file.shown, "the address book reads \"\\\" and a drive letter in a name as a path");
        return false;
    }
    return true;
}

bool enter_folder_of(const LayerFile& file)
{
    std::error_code error;
    fs::current_path(file.folder, error);
    if (error) {
        report_error(file.shown, "cannot enter its folder: " + error.message());
        return false;
    }
    return true;
}
