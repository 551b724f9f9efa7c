// ---- What check and repair start from, and their findings printed -----------------------------
#include "ktk/commands/check_arguments.h"

#include "ktk/text/terminal_output.h"

// The konfig is read before the database is looked at, so a bad one ends the command first. With
// none given, `konfig` stays as the caller passed it.
bool take_check_arguments(const std::string& database, const std::string& konfig_given, LayerFile& file,
                          KonfigLines& konfig)
{
    if (!konfig_given.empty() && !read_konfig(konfig_given, konfig))
        return false;
    return layer_file_from_argument(database, file) && is_plain_file(file);
}

void print_finding(const std::string& shown, std::uint64_t line, const std::string& text)
{
    print_text(shown + (line > 0 ? ":" + std::to_string(line) : std::string()) + ": " + text + "\n");
}
