// ---- New databases, and konfig.dtb pointing at one -----------------------------------------------
#include "ktk/database/database_creating.h"

#include <filesystem>
#include <system_error>

#include "book_files/config_format.h"
#include "book_files/database_format.h"
#include "ktk/database/konfig_file.h"
#include "ktk/text/messages.h"
#include "ktk/text/text_codes.h"
#include "platform/dos_files/file_copies.h"
#include "platform/dos_files/file_facts.h"

namespace {

// The longest folder that kartoteka changes to.
constexpr std::size_t longest_folder_line = 127;

// The first control character of `text` (C0, DEL, or C1 written in UTF-8);
// false when it holds none. A byte that is no UTF-8 (a name in code page
// 852) is taken alone.
bool find_control_character(const std::string& text, char32_t& found)
{
    std::size_t at = 0;
    while (at < text.size()) {
        char32_t character = 0;
        // A character that is read moves `at` past itself; a byte that is no UTF-8 does not count
        // as a control character and is stepped over by hand, or the loop would stand still.
        bool utf8 = next_utf8(text, at, character);
        if (!utf8)
            ++at;
        if (utf8 && is_control_character(character)) {
            found = character;
            return true;
        }
    }
    return false;
}

// False after reporting, when `line`, a line konfig.dtb holds or would hold
// (`what` says which), holds a control character: kartoteka's prompts take
// none, a CR ends the line there, and an LF ends it for every other program.
bool fits_a_konfig_line(const LayerFile& database, const std::string& line, const std::string& what,
                        const std::string& advice)
{
    char32_t found = 0;
    if (!find_control_character(line, found))
        return true;
    report_error(quoted_input(database.shown), what + " holds the control character " + describe_character(found) +
                                                   "; kartoteka takes no control character in a name or folder "
                                                   "(its prompts take none, and a CR ends the line of "
                                                   "konfig.dtb that names it); " +
                                                   advice);
    return false;
}

bool ends_with_extension(const std::string& name)
{
    std::string_view extension = database_extension;
    // The name must be longer than the extension: "a.ktk" passes, ".ktk" alone does not. Letters
    // are compared exactly, so "A.KTK" fails too.
    return name.size() > extension.size() &&
           name.compare(name.size() - extension.size(), extension.size(), extension.data(), extension.size()) == 0;
}

// The folder line that leads kartoteka, started in the konfig's folder, to
// the database's folder: empty for the same folder.
bool folder_line_for(const LayerFile& konfig, const LayerFile& database, std::string& line)
{
    std::error_code error;
    // The canonical paths have their links and dots resolved, so two spellings of one folder
    // compare as equal. Both folders must exist for this.
    std::filesystem::path from = std::filesystem::canonical(folder_of_argument(konfig.shown), error);
    std::filesystem::path to;
    // Asked only when the first path was found, since a second call would overwrite the error of
    // the first.
    if (!error)
        to = std::filesystem::canonical(folder_of_argument(database.shown), error);
    if (error) {
        report_error(database.shown, "its folder cannot be found: " + error.message());
        return false;
    }
    // For another folder the line is its full path, not one relative to the konfig. The length
    // tested next is in bytes, so an accented letter in UTF-8 counts as two.
    line = from == to ? std::string() : to.string();
    if (line.size() > longest_folder_line) {
        report_error(database.shown, "its folder " + line +
                                         " is longer than the 127 characters that kartoteka "
                                         "takes; write konfig.dtb in the database's own folder");
        return false;
    }
    if (line.find('\\') != std::string::npos) {
        report_error(database.shown, "its folder holds \"\\\", which kartoteka reads as a separator");
        return false;
    }
    return true;
}

}  // namespace

std::string folder_of_argument(const std::string& given)
{
    // "books/a.ktk" gives "books" and a bare "a.ktk" gives ".". A slash at 0 is the root, which
    // has to be kept as "/", as cutting before it would leave nothing.
    std::size_t slash = given.find_last_of('/');
    return slash == std::string::npos ? "." : slash == 0 ? "/" : given.substr(0, slash);
}

bool konfig_in_folder(const std::string& folder, LayerFile& konfig)
{
    // No second slash is added after a folder that ends in one, as "/" does. An empty folder means
    // the current one, the same as ".".
    std::string path = folder.empty() || folder == "."
                           ? std::string(config_file_name)
                           : folder + (folder.back() == '/' ? "" : "/") + std::string(config_file_name);
    return layer_file_from_argument(path, konfig);
}

bool is_database_name(const LayerFile& file)
{
    // Tested before the extension, so that the message about the extension prints a name free of
    // control characters.
    if (!fits_a_konfig_line(file, file.name, "the name", "nothing was written"))
        return false;
    if (ends_with_extension(file.name))
        return true;
    report_error(file.shown, "a database's name ends in \".ktk\", as kartoteka names every database it "
                             "creates (" +
                                 file.name + ".ktk?)");
    return false;
}

bool is_missing(const LayerFile& file)
{
    FileFacts facts;
    // Only "not found" counts as missing. Any other failure, such as a folder that may not be
    // read, gives false: the file may well be there.
    return read_file_facts(file.name, facts, file.folder) == dos_file_not_found;
}

bool create_empty_database(const LayerFile& file)
{
    if (!is_database_name(file))
        return false;
    // The one line "--1" is a whole database without records. Whether the name is taken is learnt
    // from the creation itself, not asked beforehand, so no file can appear between a question and
    // the write.
    int result = create_new_file(file.name, std::string(first_separator_line) + "\r\n", file.folder);
    if (result == dos_file_exists) {
        report_error(file.shown, "is there already, and is left as it is: ktk never replaces a file with a new "
                                 "database (ktk konfig --set points kartoteka at it)");
        return false;
    }
    if (result != dos_ok) {
        report_error(file.shown, "cannot be created: " + dos_error_text(result));
        return false;
    }
    return true;
}

bool write_konfig_naming(const LayerFile& konfig, const LayerFile& database, const std::string& counter,
                         std::string& named_before)
{
    KonfigLines lines;
    lines.file = konfig;
    lines.database_name = database.name;
    named_before.clear();
    // The order counts: folder_line_for fills in database_dir, which the last test then looks
    // through. An empty line, for a database in the konfig's own folder, passes it.
    if (!fits_a_konfig_line(database, lines.database_name, "the name", "nothing was written") ||
        !folder_line_for(konfig, database, lines.database_dir) ||
        !fits_a_konfig_line(database, lines.database_dir, "its folder " + quoted_input(lines.database_dir),
                            "nothing was written; a konfig.dtb in the database's own folder names no folder"))
        return false;
    FileFacts facts;
    KonfigLines before;
    // The old file has to be read before write_konfig puts the new lines in its place. One that is
    // not there or cannot be read does not stop the write; there is then just no earlier database
    // to name.
    bool replaced = read_file_facts(konfig.name, facts, konfig.folder) == dos_ok && read_konfig(konfig.shown, before);
    if (!write_konfig(lines, counter))
        return false;
    // The caller hears of the earlier database only when the konfig now points elsewhere. A change
    // from a.ktk in /books gives: a.ktk in "/books"; writing the same name and folder again gives
    // nothing.
    if (replaced && !before.database_name.empty() &&
        (before.database_name != lines.database_name || before.database_dir != lines.database_dir))
        named_before = before.database_name +
                       (before.database_dir.empty() ? std::string() : " in \"" + before.database_dir + "\"");
    return true;
}
