// ktk's small rules: birth dates from birth numbers, folding for find, the
// framing of records as search frames them, mobile numbers, values fitted
// for storing and the separator of a CSV header.
#include <gtest/gtest.h>

#include <deque>
#include <string>

#include "book_files/record_framing.h"
#include "ktk/accent_folding.h"
#include "ktk/birth_number.h"
#include "ktk/csv_reader.h"
#include "ktk/phone_numbers.h"
#include "ktk/text_codes.h"
#include "ktk/value_fitting.h"
#include "ktk/vcard_writer.h"

namespace {

// ---- Mobile numbers, fitted values, CSV separators ------------------------------------

TEST(MobileNumber, SlovakAndCzechMobilesOnly)
{
    const std::pair<const char*, bool> cases[] = {
        {"0905 123 456", true},
        {"0905/123456", true},
        {"+421 905 123 456", true},
        {"00421-905-123-456", true},
        {"+420 603 123 456", true},
        {"+420 777 123 456", true},
        {"(0905) 123.456", true},
        {"02 1234 5678", false},
        {"041/5551234", false},
        {"+421 2 1234 5678", false},
        {"+420 222 123 456", false},
        {"0905 123 45", false},
        {"0905 123 4567", false},
        {"+421 905 123 456 kl. 2", false},
        {"", false},
        {"09+05 123 456", false},
    };
    for (const auto& [number, mobile] : cases)
        EXPECT_EQ(is_mobile_number(number), mobile) << number;
}

TEST(FitValue, StorableAndUpperCased)
{
    struct FitCase {
        std::string before;
        std::string stored;  // UTF-8 of the stored code page 852
        bool changed;
    };
    const std::string word = "slovo ";
    std::string long_value;
    for (int i = 0; i < 30; ++i)
        long_value += word;
    const FitCase cases[] = {
        {"Novák", "NOVáK", false},
        {"Søren", "SOREN", true},
        {"\xe2\x80\x9eKr\xc3\xa1\xc4\xbe\xe2\x80\x9c", "\"KRáľ\"", true},
        {"a\tb", "A B", true},
        {"a\x01"
         "b\x7f",
         "AB", true},
        {"\xf0\x9f\x98\x80 Jan", "JAN", true},
        {" a ", " A ", false},
        {"smile \xf0\x9f\x98\x80", "SMILE", true},
        {"-x", " -X", true},
        {"5 \xe2\x82\xac", "5 EUR", true},
        {long_value,
         "SLOVO SLOVO SLOVO SLOVO SLOVO SLOVO SLOVO SLOVO SLOVO SLOVO SLOVO SLOVO SLOVO SLOVO SLOVO "
         "SLOVO SLOVO SLOVO SLOVO SLOVO SLOVO",
         true},
        {std::string(130, 'x'), std::string(126, 'X'), true},
        {"-" + std::string(130, 'y'), " -" + std::string(124, 'Y'), true},
        {"\xff", "", true},
    };
    for (const FitCase& fit : cases) {
        std::string stored;
        std::string fitted;
        EXPECT_EQ(fit_value(fit.before, 126, stored, fitted), fit.changed) << fit.before;
        EXPECT_EQ(utf8_from_cp852(stored), fit.stored) << fit.before;
        EXPECT_LE(stored.size(), 126u) << fit.before;
    }
}

TEST(CsvSeparator, TheOneTheHeaderHoldsMostOutsideQuotes)
{
    const std::pair<const char*, char> cases[] = {
        {"Meno,Priezvisko", ','}, {"Meno;Priezvisko;Mesto", ';'}, {"Meno\tPriezvisko", '\t'}, {"Meno", ','},
        {"\"a;b;c\",d", ','},     {"\"First, Name\";Last", ';'},
    };
    for (const auto& [header, separator] : cases)
        EXPECT_EQ(separator_of_header(header), separator) << header;
}

// ---- Birth numbers -------------------------------------------------------------------

struct BirthCase {
    const char* number;
    int year, month, day;  // 0 when the number is not valid
};

TEST(BirthNumber, DatesOfValidNumbersOnly)
{
    const BirthCase cases[] = {
        {"800101/0006", 1980, 1, 1},  // ten digits divisible by 11
        {"8001010006", 1980, 1, 1},    {" 800101/0006 ", 1980, 1, 1},
        {"800101/0007", 0, 0, 0},       // not divisible
        {"736028/0004", 1973, 10, 28},  // a woman: month + 50
        {"850101/0090", 1985, 1, 1},    // first nine digits leave 10: last digit 0
        {"042110/0009", 2004, 1, 10},   // month + 20, given since 2004
        {"047110/0003", 2004, 1, 10},   // a woman's, + 70
        {"032110/0010", 0, 0, 0},       // + 20 before 2004
        {"043210/0009", 2004, 12, 10},  // December + 20
        {"530101/123", 1953, 1, 1},     // nine digits before 1954
        {"540101/123", 0, 0, 0},        // and only then
        {"540101/0000", 1954, 1, 1},    // ten digits from 1954 on
        {"530101/0000", 2053, 1, 1},    // ten digits with 53: this century
        {"000229/0002", 2000, 2, 29},   // a leap year
        {"010229/0001", 0, 0, 0},       // not one
        {"000229/123", 0, 0, 0},        // nor 1900, a century
        {"801301/0005", 0, 0, 0},       // month 13
        {"80010/10006", 0, 0, 0},       // the slash out of place
        {"8001-010006", 0, 0, 0},      {"", 0, 0, 0},
        {"abcdefghij", 0, 0, 0},
    };
    for (const BirthCase& c : cases) {
        BirthDate date;
        bool valid = birth_date_from_number(c.number, date);
        EXPECT_EQ(valid, c.year != 0) << c.number;
        if (valid) {
            EXPECT_EQ((std::tuple{date.year, date.month, date.day}), (std::tuple{c.year, c.month, c.day})) << c.number;
        }
    }
}

// ---- Folding -----------------------------------------------------------------------------

TEST(AccentFolding, LettersFoldToTheirBaseInLowerCase)
{
    std::string folded;
    ASSERT_TRUE(folded_from_utf8("ÁÄČĎÉÍĹĽŇÓÔŔŠŤÚÝŽáäčďéíĺľňóôŕšťúýž ß Łł Ő", folded));
    EXPECT_EQ(folded, "aacdeillnoorstuyzaacdeillnoorstuyz ss ll o");
    std::string cp;
    char32_t missing = 0;
    ASSERT_TRUE(cp852_from_utf8("ŠťASTNý 12-A", cp, missing));
    EXPECT_EQ(folded_from_cp852(cp), "stastny 12-a");
    EXPECT_FALSE(folded_from_utf8("Ñ", folded));  // no field can hold it
}

// ---- Framing ----------------------------------------------------------------------------

std::vector<FramedRecord> frame(std::deque<std::string> lines)
{
    RecordFraming framing;
    framing.next_line = [&lines](std::string& line) {
        if (lines.empty())
            return false;
        line = lines.front();
        lines.pop_front();
        return true;
    };
    std::vector<FramedRecord> records;
    FramedRecord record;
    while (read_record(framing, record))
        records.push_back(record);
    return records;
}

std::deque<std::string> fields(std::string first, std::string last = "")
{
    return {first, "", "", "", "", "", "", "", "", "", last};
}

TEST(RecordFraming, NumbersAreTheClosingSeparatorsLessOne)
{
    std::deque<std::string> lines = {"--1"};
    for (auto& l : fields("A", "-x12"))  // a value that begins with "-" stays a field
        lines.push_back(l);
    lines.push_back("--9");
    for (auto& l : fields("B"))
        lines.push_back(l);
    lines.push_back("--3");
    std::vector<FramedRecord> records = frame(lines);
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].fields[0], "A");
    EXPECT_EQ(records[0].fields[10], "-x12");
    EXPECT_EQ(records[0].number, 8);
    EXPECT_EQ(records[0].first_line, 2u);
    EXPECT_EQ(records[0].closing_line, 13u);
    EXPECT_EQ(records[1].number, 2);
    EXPECT_EQ(records[1].line_count, 11u);
}

TEST(RecordFraming, ShortAndUnclosedRecordsAreTakenAsTheyStand)
{
    std::vector<FramedRecord> records = frame({"--1", "A", "B", "--2", "C"});
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].line_count, 2u);
    EXPECT_EQ(records[0].number, 1);
    EXPECT_EQ(records[1].closing_line, 0u);
    EXPECT_EQ(records[1].number, 2);  // the record its opening separator opens
    EXPECT_TRUE(frame({"--1"}).empty());
    EXPECT_TRUE(frame({}).empty());
}

// Search takes any line that begins with "-" for a separator, but only right
// after 11 fields does such a line close the record: before them it is a
// value, and a record already too long goes on to a line in separator form.
TEST(RecordFraming, ALineBeginningWithAMinusClosesOnlyAfterElevenFields)
{
    const struct {
        const char* what;
        std::size_t lines_before;  // field lines before the line "-X"
        std::uint64_t line_count;  // of the one record framed
        const char* closing;
    } cases[] = {
        {"after 11 fields", 11, 11, "-X"},
        {"after 10, it is the 11th field", 10, 11, "--2"},
        {"after 12, a record too long goes on", 12, 13, "--2"},
    };
    for (const auto& c : cases) {
        std::deque<std::string> lines = {"--1"};
        for (std::size_t i = 0; i < c.lines_before; ++i)
            lines.push_back("V" + std::to_string(i));
        lines.push_back("-X");
        if (std::string(c.closing) != "-X")
            lines.push_back(c.closing);
        std::vector<FramedRecord> records = frame(lines);
        ASSERT_EQ(records.size(), 1u) << c.what;
        EXPECT_EQ(records[0].line_count, c.line_count) << c.what;
        EXPECT_EQ(records[0].closing_text, c.closing) << c.what;
    }
}

// ---- The vCard writer -----------------------------------------------------------------

TEST(VcardWriter, FoldsAt75OctetsWithoutSplittingACharacter)
{
    std::array<std::string, field_count> record;
    std::string cp;
    char32_t missing = 0;
    ASSERT_TRUE(cp852_from_utf8(std::string(30, 'a') + "ččččččččččččččččččččččččččččččččččč;,\\", cp, missing));
    record[field_notes] = cp;
    record[field_street] = std::string(126, 's');  // an address line folded twice, all ASCII
    record[field_town] = std::string(126, 't');
    std::string out;
    append_vcard(out, record);
    std::size_t start = 0;
    std::string unfolded;
    while (start < out.size()) {
        std::size_t end = out.find("\r\n", start);
        ASSERT_NE(end, std::string::npos);
        EXPECT_LE(end - start, 75u);
        std::string line = out.substr(start, end - start);
        std::size_t at = 0;
        char32_t character = 0;
        while (at < line.size())
            ASSERT_TRUE(next_utf8(line, at, character)) << "a character split at a fold";
        unfolded += line[0] == ' ' ? line.substr(1) : "\n" + line;
        start = end + 2;
    }
    EXPECT_NE(unfolded.find("\nNOTE:" + std::string(30, 'a') + "ččččččččččččččččččččččččččččččččččč\\;\\,\\\\\n"),
              std::string::npos)
        << unfolded;
}

}  // namespace
