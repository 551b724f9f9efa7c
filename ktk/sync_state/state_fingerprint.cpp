// ---- The fingerprint of the sync state file -------------------------------------------------------
#include "ktk/sync_state/state_fingerprint.h"

#include "platform/dos_files/line_survey.h"

std::uint64_t add_line_to_fingerprint(std::uint64_t fingerprint, std::string_view line)
{
    // The line's bytes and a line feed for its end: the same whether taken
    // from the text written or the lines read back.
    return add_to_fnv1a(add_to_fnv1a(fingerprint, line), "\n");
}

std::uint64_t add_text_to_fingerprint(std::uint64_t fingerprint, std::string_view text)
{
    for (std::size_t end = text.find("\r\n"); end != std::string_view::npos; end = text.find("\r\n")) {
        fingerprint = add_line_to_fingerprint(fingerprint, text.substr(0, end));
        text.remove_prefix(end + 2);
    }
    return fingerprint;
}

int read_state_fingerprint(const std::string& name, const FileFolder& folder, std::uint64_t& fingerprint)
{
    fingerprint = 0;
    LineSurvey survey;
    int opened = open_line_survey(survey, name, folder);
    if (opened == dos_file_not_found)
        return dos_ok;
    if (opened != dos_ok)
        return opened;
    fingerprint = state_fingerprint_start;
    SurveyedLine line;
    while (survey_next_line(survey, line))
        fingerprint = add_line_to_fingerprint(fingerprint, line.bytes);
    int failure = survey.failure;
    close_line_survey(survey);
    return failure;
}
