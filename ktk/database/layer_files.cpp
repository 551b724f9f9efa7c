// ---- Naming files for the file layer ---------------------------------------------------
#include "ktk/database/layer_files.h"

#include "ktk/text/messages.h"
#include "platform/dos_files/file_facts.h"

// Splits a command-line path into a folder, which it opens, and a name, and then answers questions
// about the file there. The two later checks need a LayerFile that layer_file_from_argument has
// filled, since they look the name up in the open folder and not by the path. are_the_same_file
// gives its answer without a report; the other two report each refusal.
bool layer_file_from_argument(std::string_view given, LayerFile& file)
{
    file.shown = std::string(given);
    std::size_t slash = given.find_last_of('/');
    // "b.dtb" gives the folder ".", "a/b.dtb" gives "a", and "/b.dtb" gives "/", where the part
    // before the slash would be empty.
    std::string folder = slash == std::string_view::npos ? "." : slash == 0 ? "/" : std::string(given.substr(0, slash));
    file.name = std::string(slash == std::string_view::npos ? given : given.substr(slash + 1));
    // A path that ends in a slash leaves an empty name.
    if (file.name.empty() || file.name == "." || file.name == "..") {
        report_error(file.shown, "not a file name");
        return false;
    }
    if (file.name.size() > dos_name_length) {
        report_error(file.shown, "the name is longer than the " + std::to_string(dos_name_length) +
                                     " characters that the address book takes");
        return false;
    }
    bool drive_letter = file.name.size() >= 2 && file.name[1] == ':' &&
                        ((file.name[0] >= 'A' && file.name[0] <= 'Z') || (file.name[0] >= 'a' && file.name[0] <= 'z'));
    // Only the name is tested here; the folder part may hold a backslash.
    if (file.name.find('\\') != std::string::npos || drive_letter) {
        report_error(file.shown, "the address book reads \"\\\" and a drive letter in a name as a path");
        return false;
    }
    // Opened last, so that a refused name opens no folder.
    int result = open_file_folder(file.folder, folder);
    if (result != dos_ok) {
        report_error(file.shown, "its folder cannot be opened: " + dos_error_text(result));
        return false;
    }
    return true;
}

bool is_plain_file(const LayerFile& file)
{
    FileFacts facts;
    int result = read_file_facts(file.name, facts, file.folder);
    if (result == dos_ok && facts.kind == FileKind::regular)
        return true;
    if (result != dos_ok)
        report_error(file.shown, "cannot be read: " + dos_error_text(result));
    else if (facts.kind == FileKind::folder)
        report_error(file.shown, "cannot be read: it is a folder");
    else
        report_error(file.shown, "cannot be read: it is no file but a device or a pipe, which ktk does not read");
    return false;
}

bool are_the_same_file(const LayerFile& first, const LayerFile& second)
{
    FileFacts one;
    FileFacts other;
    // When the facts of either cannot be read, the answer is false, just as for two different
    // files.
    return read_file_facts(first.name, one, first.folder) == dos_ok &&
           read_file_facts(second.name, other, second.folder) == dos_ok && same_file(one, other);
}
