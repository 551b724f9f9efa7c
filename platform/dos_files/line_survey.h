// A second reader of text files for programs that check them: it splits a
// file into lines exactly as the text-file reader does (a line ends at CR, an
// LF right after that CR belongs to the line end, any other LF is part of the
// line, a byte 26 ends the file) and tells what that reader hides: each
// line's full length and exact bytes, its line end, the LFs inside it, and
// the bytes after a byte 26. Keeps one line in memory.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dos_files/dos_files.h"

// How a line ended.
enum class LineEnd {
    cr_lf,        // CR LF
    cr,           // CR alone
    end_of_file,  // the data ended
    end_mark,     // a byte 26 came next: the text-file reader ends the file there
};

struct SurveyedLine {
    std::string bytes;                  // the line without its line end, cut to survey_line_limit bytes
    std::uint64_t length = 0;           // the line's length in full
    std::uint64_t bare_line_feeds = 0;  // LFs in the line that follow no CR
    std::uint64_t offset = 0;           // where the line starts in the file
    LineEnd end = LineEnd::end_of_file;
};

// Bytes of one line kept in memory; a longer line keeps its first ones.
constexpr std::size_t survey_line_limit = 1 << 16;

struct LineSurvey {
    int descriptor = -1;
    int failure = 0;  // the code of a failed read, 0 if none
    std::vector<char> buffer;
    std::size_t position = 0;
    std::size_t filled = 0;
    std::uint64_t offset = 0;  // file offset of buffer[position]
    std::uint64_t size = 0;    // the file's size when it was opened
    bool data_ended = false;   // a read met the end of the data
    bool at_end_mark = false;  // the next byte is the byte 26 that ends the text
};

// Opens the file `name` (a DOS name, as the text files take it) in `folder`
// for surveying. Gives 0, or the DOS error code.
int open_line_survey(LineSurvey& survey, std::string_view name, const FileFolder& folder = {});

// The next line, as the text-file reader would give it (its text being the
// first 255 bytes); false when the text has ended (at the end of the data or
// at a byte 26) or a read failed (see `failure`).
bool survey_next_line(LineSurvey& survey, SurveyedLine& line);

// After survey_next_line has given false at a byte 26: the next piece of the
// bytes from that byte on, at most one buffer long; false when none is left.
bool survey_rest(LineSurvey& survey, std::string& piece);

// Moves the survey to `offset` in the file (where a line began, as
// SurveyedLine.offset gave it) to read on from there; a place among the bytes
// already read ahead takes no read. For a file held open since it was read:
// a file replaced since keeps its bytes for whoever holds it. Gives 0 or the
// DOS code.
int seek_line_survey(LineSurvey& survey, std::uint64_t offset);

// The file's size when it was opened.
std::uint64_t survey_file_size(const LineSurvey& survey);

void close_line_survey(LineSurvey& survey);

// How many lines the text of `name` holds, as survey_next_line gives them (0
// when it cannot be read): for making room once before reading them all.
std::size_t count_surveyed_lines(std::string_view name, const FileFolder& folder = {});
