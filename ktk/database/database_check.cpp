// ---- Checking a database line by line and record by record --------------------------------
#include "ktk/database/database_check.h"

#include <algorithm>
#include <vector>

#include "book_files/counter_text.h"
#include "book_files/database_format.h"
#include "book_files/record_framing.h"
#include "ktk/database/database_appending.h"
#include "ktk/database/konfig_file.h"
#include "ktk/text/messages.h"
#include "ktk/text/text_codes.h"
#include "platform/dos_files/line_survey.h"

namespace {

constexpr std::size_t longest_line_read = 255;
// Counted from the byte 26 itself: in a file of 1000 bytes a mark at offset 872 leaves 128 and can
// be cut, one at 871 leaves 129 and cannot.
constexpr std::uint64_t end_mark_cut_length = 128;

// The value is cut at 40 bytes while still in code page 852, one byte a character, so the cut
// cannot split a character of the converted text. The dots stand inside the closing quote.
std::string shown_value(std::string_view cp852)
{
    std::string text = "\"";
    append_display_from_cp852(text, cp852.substr(0, 40));
    return text + (cp852.size() > 40 ? "...\"" : "\"");
}

// What has to be remembered from one separator to the next while the file is read once, from top
// to bottom. `report` and `result` are references to the caller's own, so they must outlive the
// checker. check_database fills the members by position, so their order matters.
struct Checker {
    const ProblemReport& report;
    CheckResult& result;
    // The line where each separator number was first seen, 0 where none was.
    std::vector<std::uint32_t> seen;
    // The number that the next separator should carry; record() also names it when the last
    // separator is lacking.
    std::int16_t expected = 1;
    std::string previous;  // the separator before

    // Each problem goes through here, which keeps the two counts in step with what was reported.
    void problem(std::uint64_t line, const std::string& text, bool repairable)
    {
        ++result.problems;
        if (repairable)
            ++result.repairable;
        report(line, text, repairable);
    }

    // A separator where the sequence wants `expected`.
    void separator(std::uint64_t line, const std::string& text)
    {
        std::string wanted = separator_line(expected);
        std::int16_t number = 0;
        bool canonical = parse_separator_line(text, number);
        // The texts are compared, not the numbers, so a separator with the right number written in
        // another way is still one to renumber.
        if (text != wanted) {
            result.renumber = true;
            // The signed number becomes an index from 0 to 65535: -1 looks at entry 65535.
            auto index = static_cast<std::uint16_t>(number);
            // The first line is tested before the rest, since nothing stands before it that it
            // could repeat or follow. A repeated number is tested before one out of sequence,
            // being the more exact thing to say of the same line.
            if (line == 1)
                problem(line, "the first line is " + shown_value(text) + ", not \"--1\"", true);
            else if (canonical && seen[index] != 0)
                problem(line,
                        "separator " + shown_value(text) + " repeats the number of line " + std::to_string(seen[index]),
                        true);
            else if (canonical)
                problem(line, "separator " + shown_value(text) + " out of sequence: it follows " + previous, true);
            else
                problem(line, "separator " + shown_value(text) + " is not written as the address book writes one",
                        true);
        }
        // Only the first line with a number is kept, so a third --5 is told to repeat the first
        // one, not the second.
        if (canonical && seen[static_cast<std::uint16_t>(number)] == 0)
            seen[static_cast<std::uint16_t>(number)] = static_cast<std::uint32_t>(line);
        // A separator in another form still yields a number, so that the sequence can be followed
        // past it.
        if (!canonical)
            number = count_from_text(separator_number_text(text));
        // Whatever the first line says, the records after it count from 1.
        expected = static_cast<std::int16_t>((line == 1 ? 1 : number) + 1);
        previous = text;
        result.ends_with_separator = true;
        result.last_number = number;
        result.last_separator_line = line;
    }

    // What the text-file reader hides of a line.
    void line_facts(std::uint64_t number, const SurveyedLine& line)
    {
        // The length is that of the whole line, measured before check_database cuts the text to
        // 255 bytes for the record checks.
        if (line.length > longest_line_read)
            problem(number, std::to_string(line.length) + " characters; the address book reads the first 255", false);
        if (line.bare_line_feeds > 0)
            problem(number,
                    line.bare_line_feeds == 1
                        ? std::string("a line feed without a carriage return; the address book reads it as part "
                                      "of the line")
                        : std::to_string(line.bare_line_feeds) +
                              " line feeds without a carriage return; the address book reads them as part of "
                              "one line",
                    false);
        if (line.length > survey_line_limit)
            result.framed = false;  // too long to copy whole
    }

    void record(const FramedRecord& record)
    {
        ++result.records;
        // A record with 14 lines has its first 11 looked at, one with 6 just those 6; the wrong
        // count itself is reported further down.
        std::uint64_t stored = record.line_count < field_count ? record.line_count : field_count;
        for (std::uint64_t i = 0; i < stored; ++i) {
            const std::string& value = record.fields[i];
            std::string field = "field \"" + std::string(field_name(static_cast<int>(i))) + "\" ";
            if (!value.empty() && value[0] == '-')
                problem(record.first_line + i,
                        field + shown_value(value) + " begins with \"-\": search takes it for a separator", false);
            // Line feeds are told of with the line's facts.
            auto control = std::find_if(value.begin(), value.end(),
                                        [](char c) { return static_cast<unsigned char>(c) < 0x20 && c != '\n'; });
            if (control != value.end())
                problem(record.first_line + i,
                        field + shown_value(value) + " holds the control character " +
                            describe_character(static_cast<unsigned char>(*control)) +
                            ", which no one can type into search",
                        false);
        }
        // A closing line of 0 means that the text ended before a separator came. With exactly 11
        // lines the record is whole and repair can add the separator; with another count no one
        // can tell where it should end.
        if (record.closing_line == 0) {
            if (record.line_count == field_count) {
                result.add_last_separator = true;
                problem(record.first_line + field_count - 1,
                        "the last record has no closing separator; " + separator_line(expected) + " belongs after it",
                        true);
                // The separator before this record had set it to true.
                result.ends_with_separator = false;
                return;
            }
            result.framed = false;
            problem(record.first_line,
                    "the last record has " + std::to_string(record.line_count) +
                        " lines, not 11, and no closing separator",
                    false);
            return;
        }
        if (record.line_count != field_count) {
            result.framed = false;
            problem(record.first_line,
                    "the record of lines " + std::to_string(record.first_line) + " to " +
                        std::to_string(record.closing_line - 1) + " has " + std::to_string(record.line_count) +
                        " lines, not 11",
                    false);
        }
        // A record of the wrong length still has its separator checked, so one bad record does not
        // throw the numbers after it out of step.
        separator(record.closing_line, record.closing_text);
    }
};

}  // namespace

std::string counter_problem(const KonfigLines& konfig, const CheckResult& result)
{
    std::string text = "the counter " + shown_value(konfig.counter_text) + " does not match the last separator " +
                       separator_line(result.last_number);
    if (result.last_separator_line > 0)
        text += " (line " + std::to_string(result.last_separator_line) + ")";
    return text;
}

bool check_database(const LayerFile& file, const ProblemReport& report, CheckResult& result)
{
    // A result used before would otherwise carry its counts and flags into this check.
    result = CheckResult{};
    LineSurvey survey;
    int opened = open_line_survey(survey, file.name, file.folder);
    if (opened != 0) {
        report_error(file.shown, "cannot be read: " + dos_error_text(opened));
        return false;
    }
    // One entry for each value of a 16-bit number, so no separator can index past the end.
    Checker checker{report, result, std::vector<std::uint32_t>(65536, 0), 1, {}};
    SurveyedLine last_line;
    // How the last line read ended: the survey clears its line when it finds
    // no more, so a byte 26 inside that line would be counted on the next.
    LineEnd last_end = LineEnd::end_of_file;
    RecordFraming framing;
    // The framing draws its lines through this. Each is counted and checked on its own first, so
    // the problems of single lines come before those of the record they belong to.
    framing.next_line = [&](std::string& text) {
        if (!survey_next_line(survey, last_line))
            return false;
        last_end = last_line.end;
        ++result.lines;
        checker.line_facts(result.lines, last_line);
        text = last_line.bytes.substr(0, longest_line_read);
        return true;
    };
    FramedRecord record;
    bool first = true;
    while (read_record(framing, record)) {
        // Whether the file opens with a separator is known only after the first read. The first
        // line is dealt with before the first record, whose closing separator is compared with the
        // `expected` set here.
        if (first) {
            first = false;
            if (!framing.opens_with_separator) {
                result.framed = false;
                checker.expected = 2;  // the first record's closing separator is --2
                checker.previous = "the first line";
                checker.problem(1, "the first line is " + shown_value(framing.first_line) + ", not \"--1\"", false);
            } else {
                checker.separator(1, framing.first_line);
            }
        }
        checker.record(record);
    }
    // The loop gave no record. A failed read is kept out of this, or an unreadable file would be
    // called empty.
    if (first && framing.file_empty && survey.failure == 0) {
        result.framed = false;
        // When a byte 26 stands at the very start, the report on it below says enough; the file
        // still counts as not framed.
        if (!survey.at_end_mark)
            checker.problem(0, "the file is empty; a database begins with \"--1\"", false);
    } else if (first && framing.opens_with_separator) {
        checker.separator(1, framing.first_line);  // a database without records
    }
    if (survey.at_end_mark) {
        // The mark's place is taken before the rest of the file is read. In 1000 bytes with the
        // mark at 990, 9 bytes come after it.
        std::uint64_t mark = survey.offset;
        std::string piece;
        while (survey_rest(survey, piece)) { }
        std::uint64_t after = survey.size > mark ? survey.size - mark - 1 : 0;
        // A mark inside the last line read has that line's number; one that stands right after a
        // line end begins a line not yet counted: after 12 lines it is on 13.
        std::uint64_t line = result.lines + (last_end == LineEnd::end_mark ? 0 : 1);
        if (survey.size - mark <= end_mark_cut_length) {
            result.cut_end_mark = true;
            checker.problem(line,
                            "a Ctrl-Z (byte 26) ends the text here, with " + std::to_string(after) +
                                " bytes after it; appending cuts it off",
                            true);
        } else {
            checker.problem(line,
                            "a Ctrl-Z (byte 26) ends the text here; the " + std::to_string(after) +
                                " bytes after it are never read",
                            false);
        }
    }
    // A database of n records has n + 1 separators, so 65535 records use up all 65536 numbers.
    // With more, renumbering could not make them differ, so repair must not try.
    if (result.records > most_records) {
        result.framed = false;
        checker.problem(0, std::to_string(result.records) + " records: past 65535 separator numbers must repeat",
                        false);
    }
    // Taken out before the survey is closed and tested afterwards, so the file is closed on both
    // ways out. After a failure the problems told so far cover only the part that was read.
    int failure = survey.failure;
    close_line_survey(survey);
    if (failure != 0) {
        report_error(file.shown, "could not be read to its end: " + dos_error_text(failure));
        return false;
    }
    return true;
}
