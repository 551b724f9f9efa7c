// ---- Text files line by line, with what the text-file reader hides -------------------
#include "platform/dos_files/line_survey.h"

#include <algorithm>
#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/dos_files/dos_files.h"
#include "platform/dos_files/dos_files_internal.h"

namespace {

constexpr char end_of_file_byte = 26;
constexpr std::size_t survey_buffer_size = 1 << 16;

// Reloads the buffer once its bytes are used up. It leaves offset alone, so offset minus position
// stays the file offset of the buffer's first byte, which seek_line_survey relies on. The end of
// the data and a failure both stick until a seek clears them.
bool fill(LineSurvey& survey)
{
    if (survey.data_ended || survey.failure != 0)
        return false;
    survey.position = 0;
    survey.filled = 0;
    for (;;) {
        ssize_t got = read(survey.descriptor, survey.buffer.data(), survey.buffer.size());
        if (got > 0) {
            survey.filled = static_cast<std::size_t>(got);
            return true;
        }
        if (got == 0) {
            survey.data_ended = true;
            return false;
        }
        if (errno != EINTR) {
            survey.failure = dos_result_from_errno(errno);
            return false;
        }
    }
}

// The next byte without taking it, or -1 at the end of the data.
int peek(LineSurvey& survey)
{
    // A read failure gives -1 too; survey.failure tells it from the end.
    if (survey.position >= survey.filled && !fill(survey))
        return -1;
    // Without the cast, a byte 255 could come out as -1 where char is signed.
    return static_cast<unsigned char>(survey.buffer[survey.position]);
}

// Needs a peek that found a byte; both counters must move together.
void take(LineSurvey& survey)
{
    ++survey.position;
    ++survey.offset;
}

}  // namespace

int open_line_survey(LineSurvey& survey, std::string_view name, const FileFolder& folder)
{
    // Closed before the reset, which would otherwise lose the open descriptor.
    close_line_survey(survey);
    survey = LineSurvey{};
    int result = dos_ok;
    std::string path = linux_path_from_dos(name.substr(0, dos_name_length), dos_name_length, result);
    if (result != dos_ok)
        return result;
    int descriptor = openat(at_folder(folder.descriptor), path.c_str(), O_RDONLY | O_CLOEXEC);
    if (descriptor < 0)
        return errno == ENOENT ? missing_entry_result(path, folder.descriptor) : dos_result_from_errno(errno);
    struct stat status { };
    // A folder can be opened for reading, so it has to be refused here.
    if (fstat(descriptor, &status) != 0 || S_ISDIR(status.st_mode)) {
        close(descriptor);
        return dos_access_denied;
    }
    survey.descriptor = descriptor;
    survey.size = static_cast<std::uint64_t>(status.st_size);
    survey.buffer.assign(survey_buffer_size, 0);
    return dos_ok;
}

int seek_line_survey(LineSurvey& survey, std::uint64_t offset)
{
    if (survey.descriptor < 0)
        return dos_file_not_open;
    survey.at_end_mark = false;
    // With offset 70000 and position 4464 the buffer starts at 65536, so a target from there up to
    // the filled end needs no system call. Once the end was reached filled is 0, so a seek then
    // takes the lseek path, which clears data_ended.
    std::uint64_t buffer_start = survey.offset - survey.position;
    if (survey.failure == 0 && offset >= buffer_start && offset < buffer_start + survey.filled) {
        survey.position = static_cast<std::size_t>(offset - buffer_start);
        survey.offset = offset;
        return dos_ok;
    }
    if (lseek(survey.descriptor, static_cast<off_t>(offset), SEEK_SET) < 0)
        return dos_result_from_errno(errno);
    survey.failure = 0;
    survey.position = 0;
    survey.filled = 0;
    survey.data_ended = false;
    survey.offset = offset;
    return dos_ok;
}

bool survey_next_line(LineSurvey& survey, SurveyedLine& line)
{
    line.bytes.clear();
    line.length = 0;
    line.bare_line_feeds = 0;
    line.offset = survey.offset;
    line.end = LineEnd::end_of_file;
    if (survey.at_end_mark)
        return false;
    int first = peek(survey);
    if (first < 0)
        return false;
    // The mark is left untaken, so survey_rest gives it as its first byte.
    if (first == end_of_file_byte) {
        survey.at_end_mark = true;
        return false;
    }
    for (;;) {
        // May refill the buffer, so the pointers below are worked out anew on each round.
        if (peek(survey) < 0)
            break;
        // The bytes up to the next CR, LF or byte 26 of the buffer, taken at once.
        const char* start = survey.buffer.data() + survey.position;
        const char* end = survey.buffer.data() + survey.filled;
        const char* at = start;
        while (at < end && *at != '\r' && *at != '\n' && *at != end_of_file_byte)
            ++at;
        auto run = static_cast<std::size_t>(at - start);
        if (line.bytes.size() < survey_line_limit)
            line.bytes.append(start, std::min(run, survey_line_limit - line.bytes.size()));
        // Counts the bytes beyond the limit as well, so length can exceed bytes.size().
        line.length += run;
        survey.position += run;
        survey.offset += run;
        if (at == end)
            continue;
        char c = *at;
        if (c == end_of_file_byte) {
            survey.at_end_mark = true;
            line.end = LineEnd::end_mark;
            break;
        }
        take(survey);
        if (c == '\r') {
            line.end = LineEnd::cr;
            // The LF may lie in the next buffer; peek fetches it.
            if (peek(survey) == '\n') {
                take(survey);
                line.end = LineEnd::cr_lf;
            }
            break;
        }
        // A lone LF doesn't end the line: "a\nb\r\n" is one line of length 3 with one bare line
        // feed, ended by cr_lf.
        ++line.bare_line_feeds;
        if (line.bytes.size() < survey_line_limit)
            line.bytes.push_back(c);
        ++line.length;
    }
    // A last line without an ending still counts; one cut short by a read failure gives false.
    return survey.failure == 0;
}

// Hands out what follows the end mark, one buffer's remainder per call, until it gives false.
bool survey_rest(LineSurvey& survey, std::string& piece)
{
    piece.clear();
    if (!survey.at_end_mark || peek(survey) < 0)
        return false;
    piece.assign(survey.buffer.data() + survey.position, survey.filled - survey.position);
    survey.offset += survey.filled - survey.position;
    survey.position = survey.filled;
    return true;
}

std::uint64_t survey_file_size(const LineSurvey& survey)
{
    return survey.size;
}

void close_line_survey(LineSurvey& survey)
{
    if (survey.descriptor >= 0)
        close(survey.descriptor);
    survey.descriptor = -1;
}

// A file that can't be opened counts 0, like an empty one; text after a byte 26 isn't counted.
std::size_t count_surveyed_lines(std::string_view name, const FileFolder& folder)
{
    LineSurvey survey;
    if (open_line_survey(survey, name, folder) != dos_ok)
        return 0;
    std::size_t count = 0;
    SurveyedLine line;
    while (survey_next_line(survey, line))
        ++count;
    close_line_survey(survey);
    return count;
}
