// ---- The settings of ktk sync, beside the database ---------------------------------------------
#include "ktk/sync_state/sync_settings.h"

#include <cstdint>

#include "ktk/sync_state/state_fields.h"
#include "ktk/text/messages.h"
#include "platform/dos_files/file_copies.h"
#include "platform/dos_files/line_survey.h"

// Carries the settings between a struct and a short text file of tab-separated lines. One table of
// keys and member pointers drives both directions, so a key added there is written and read alike.
// Reading first gathers the lines through a line survey and then parses them in order, starting
// with the header; writing builds the whole text before it goes into a new file, which is closed
// into place only when every step before has succeeded.
const char sync_settings_header[] = "ktk-sync-settings 1";

namespace {

// The settings' keys and where each goes, in the order they are written.
struct Setting {
    const char* key;
    std::string SyncSettings::*value;
};
constexpr Setting settings_table[] = {{"url", &SyncSettings::url},
                                      {"user", &SyncSettings::user},
                                      {"book", &SyncSettings::book},
                                      {"ca-file", &SyncSettings::ca_file}};

bool take_line(std::string_view line, std::uint64_t number, SyncSettings& settings, std::string& why)
{
    if (number == 1) {
        if (line == sync_settings_header)
            return true;
        why = std::string("not ktk sync's settings (the first line is not \"") + sync_settings_header + "\")";
        return false;
    }
    std::string_view key;
    std::string value;
    if (!setting_from_line(line, key, value, why))
        return false;
    for (const Setting& setting : settings_table)
        if (key == setting.key) {
            settings.*setting.value = value;
            return true;
        }
    why = "an unknown setting \"" + std::string(key) + "\"";
    return false;
}

}  // namespace

std::string sync_settings_text(const SyncSettings& settings)
{
    std::string out = std::string(sync_settings_header) + "\r\n";
    for (const Setting& setting : settings_table) {
        const std::string& value = settings.*setting.value;
        // An empty value needs no line, as the reader starts from empty strings: with only the
        // user set, the text is the header and one "user" line.
        if (value.empty())
            continue;
        out += setting.key;
        out.push_back('\t');
        append_escaped(out, value);
        out += "\r\n";
    }
    return out;
}

bool sync_settings_from_lines(const std::vector<std::string>& lines, SyncSettings& settings, std::string& why,
                              std::uint64_t& bad_line)
{
    // On failure the values of the lines before the bad one stay in `settings`.
    settings = SyncSettings{};
    bad_line = 1;
    if (lines.empty())
        return take_line("", 1, settings, why);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        bad_line = i + 1;
        if (!take_line(lines[i], bad_line, settings, why))
            return false;
    }
    return true;
}

bool read_sync_settings(const std::string& name, const FileFolder& folder, const std::string& shown,
                        SyncSettings& settings, bool& exists)
{
    settings = SyncSettings{};
    LineSurvey survey;
    if (!open_sync_file(survey, name, folder, shown, exists))
        return false;
    if (!exists)
        return true;
    std::vector<std::string> lines;
    SurveyedLine line;
    bool too_long = false;
    while (!too_long && survey_next_line(survey, line)) {
        // Compared before the move below, which takes the bytes out of `line`.
        too_long = line.length > line.bytes.size();
        lines.push_back(std::move(line.bytes));
    }
    // The loop ends alike at the end of the file and on a read error; only this code tells them
    // apart.
    int failure = survey.failure;
    close_line_survey(survey);
    if (too_long || failure != 0) {
        report_error(shown, too_long ? "a line longer than the settings hold; remove the file and give --url again"
                                     : "cannot be read: " + dos_error_text(failure));
        return false;
    }
    std::string why;
    std::uint64_t bad_line = 0;
    if (!sync_settings_from_lines(lines, settings, why, bad_line)) {
        report_error_at(shown, bad_line, "", why + "; remove the file and give --url again");
        return false;
    }
    return true;
}

int write_sync_settings(const std::string& name, const FileFolder& folder, const SyncSettings& settings)
{
    TextFile file;
    assign_text_file(file, name, folder);
    int result = create_text_file(file);
    // Made private while still empty, so the settings are never in a file that others may read.
    if (result == dos_ok)
        result = make_file_private(file);
    if (result == dos_ok)
        result = write_file_text(file, sync_settings_text(settings));
    if (result != dos_ok) {
        abandon_text_file(file);
        return result;
    }
    return close_text_file(file);
}
