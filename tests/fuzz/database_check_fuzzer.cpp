// Fuzz target: ktk check's reader of the database on any bytes.
//
// Input: the bytes of a database file. The surveying reader must split it
// into the same lines as the text-file reader (their first 255 characters),
// stop where it stops, and tell the full length of each line; the check must
// end, and a file it finds framed must have 12 lines to a record.
#include <cstdint>
#include <string>
#include <vector>

#include "ktk/database/database_check.h"
#include "ktk/text/messages.h"
#include "platform/dos_files/dos_files.h"
#include "platform/dos_files/line_survey.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

constexpr char file_name[] = "A.ktk";

std::vector<std::string> reader_lines()
{
    std::vector<std::string> lines;
    TextFile file;
    assign_text_file(file, file_name);
    check(open_text_file_for_reading(file) == dos_ok, "the text-file reader could not open the file");
    std::string line;
    while (!text_file_at_end(file)) {
        read_file_line(file, line);
        lines.push_back(line);
    }
    close_text_file(file);
    return lines;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    silence_messages();
    EmptyFolder folder;
    std::string bytes(reinterpret_cast<const char*>(data), size);
    write_bytes(file_name, bytes);

    std::vector<std::string> expected = reader_lines();
    LineSurvey survey;
    check(open_line_survey(survey, file_name) == 0, "the survey could not open the file");
    SurveyedLine line;
    std::size_t count = 0;
    std::uint64_t covered = 0;
    while (survey_next_line(survey, line)) {
        check(count < expected.size(), "the survey gives more lines than the text-file reader");
        check_equal(expected[count], line.bytes.substr(0, 255), "a surveyed line differs from the reader's");
        check(line.length >= line.bytes.size(), "a line is shorter than its bytes");
        check(line.offset == covered, "a line does not start where the one before ended");
        covered = line.offset + line.length + (line.end == LineEnd::cr_lf ? 2 : line.end == LineEnd::cr ? 1 : 0);
        ++count;
    }
    check(count == expected.size(), "the survey gives fewer lines than the text-file reader");
    std::string piece;
    while (survey_rest(survey, piece))
        covered += piece.size();
    check(covered == size, "the lines and the rest do not cover the file");
    close_line_survey(survey);

    LayerFile file{file_name, FileFolder{}, file_name};  // the folder is the current directory
    CheckResult result;
    std::uint64_t reported = 0;
    auto count_problem = [&reported](std::uint64_t, const std::string&, bool) { ++reported; };
    check(check_database(file, count_problem, result), "the check could not read the file");
    check(reported == result.problems && result.repairable <= result.problems, "the check miscounted");
    if (result.framed)
        check(result.lines == result.records * 12 + 1 - (result.add_last_separator ? 1 : 0),
              "a file found framed has other than 12 lines to a record");
    return 0;
}
