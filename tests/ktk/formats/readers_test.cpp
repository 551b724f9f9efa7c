// ktk's readers on small inputs: vCards in the forms phones and mail programs
// write, CSV by RFC 4180, and the contact each becomes.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "ktk/formats/contact_files.h"
#include "ktk/formats/contact_formats.h"
#include "ktk/formats/contacts.h"
#include "ktk/formats/csv_reader.h"
#include "ktk/formats/vcard_reader.h"
#include "ktk/text/text_codes.h"
#include "tests/ktk/stored_records.h"
#include "tests/support/case_name.h"
#include "tests/support/scratch_folder.h"

namespace {

// Feeds small vCard and CSV texts to for_each_contact by way of a file in the scratch folder, and
// compares the stored records or the line left on stderr. The tests that read a file go through
// one import helper, which also checks that a failed read and a message come together. Well-formed
// vCards and bad inputs are tables run as parameterized tests; the pictures and the rules for CSV
// columns have tests of their own. The choice of the CSV separator is tested directly, without a
// file.
class ReaderTest : public InScratchFolder {
protected:
    // The stored records of a file, or the one-line error on stderr.
    std::vector<StoredRecord> import(const std::string& format, const std::string& bytes, std::string& error)
    {
        write_bytes("in", bytes);
        std::vector<StoredRecord> records;
        // gtest allows one stderr capture at a time, so each must be ended by GetCapturedStderr
        // before the next import begins.
        testing::internal::CaptureStderr();
        // The path read and the name shown are separate arguments: messages say "ktk: in:1", not
        // the scratch folder's path, so the expected lines can be written out whole.
        bool whole = for_each_contact(format, folder + "/in", "in", [&](const StoredRecord& record) {
            records.push_back(record);
            return true;
        });
        error = testing::internal::GetCapturedStderr();
        // Contacts that came before the error may already have been collected. They are dropped,
        // so a failed import looks the same to a test whether its first or its second contact was
        // bad.
        if (!whole)
            records.clear();
        // A read that fails must say why, and one that succeeds must stay silent, so even a mere
        // warning on stderr fails the test.
        EXPECT_EQ(whole, error.empty()) << error;
        return records;
    }
};

// ---- vCards ---------------------------------------------------------------------------

struct VcardCase {
    // Letters and digits only, since gtest takes nothing but these and underscores in the name of
    // a parameterized test.
    std::string name;
    std::string text;
    // Expected stored fields by number (UTF-8, as stored).
    std::vector<std::pair<int, std::string>> fields;
};

// Takes its parameter from WithParamInterface because ReaderTest already derives from
// testing::Test.
class VcardForms : public ReaderTest, public testing::WithParamInterface<VcardCase> { };

TEST_P(VcardForms, GiveTheRecord)
{
    std::string error;
    std::vector<StoredRecord> records = import("vcard", GetParam().text, error);
    // Ends the test here, since records[0] is read below; the message shows why the import failed.
    ASSERT_EQ(records.size(), 1u) << error;
    // Starts with every field empty, so a case lists only the fields that get a value, and a value
    // that strays into any other field fails it.
    StoredRecord expected;
    for (const auto& [field, value] : GetParam().fields)
        expected[field] = cp852(value);
    // Both sides are turned back from code page 852 to UTF-8, so that a failure prints readable
    // letters; field_name tells which field differs.
    for (int field = 0; field < field_count; ++field)
        EXPECT_EQ(utf8_from_cp852(records[0][field]), utf8_from_cp852(expected[field])) << field_name(field);
}

// Only unaccented letters become capitals: Kováč is expected as KOVáč. An escaped or encoded line
// break in a note becomes one blank, and a name of one word goes to the surname. A telephone
// marked home wins over a mobile listed before it; without one, the first mobile is kept. One
// marked both home and work counts as work, so 02 2 loses to the earlier 02 1 and the home field
// stays empty. The street comes before the flat: ";Byt 4;Dlha 2" gives "DLHA 2, BYT 4".
const VcardCase vcard_cases[] = {
    {"Version40FoldedAndEscaped",
     "BEGIN:VCARD\r\nVERSION:4.0\r\nFN:J\xc3\xa1n Nov\xc3\xa1k\r\nN:Nov\\,\\;\\\\\xc3\xa1k;J\xc3\xa1n;;;\r\n"
     "NOTE:prv\xc3\xbd riadok\\ndruh\r\n \xc3\xbd\r\nEND:VCARD\r\n",
     {{0, "JáN"}, {1, "NOV,;\\áK"}, {10, "PRVý RIADOK DRUHý"}}},
    {"HomeTelephoneAndAddressAmongSeveral",
     "BEGIN:VCARD\r\nVERSION:4.0\r\nFN:A\r\nTEL;TYPE=cell:0905\r\nTEL;TYPE=work:02 222\r\n"
     "TEL;TYPE=\"home,voice\";PREF=1:tel:+421 2 111\r\nADR;TYPE=work:;;Work st 1;Kosice;;04001;SK\r\n"
     "ADR;TYPE=home:;Byt 4;Dlha 2;Bratislava;;81101;Slovensko\r\nEND:VCARD\r\n",
     {{1, "A"},
      {2, "DLHA 2, BYT 4"},
      {3, "BRATISLAVA"},
      {4, "SLOVENSKO"},
      {5, "81101"},
      {6, "+421 2 111"},
      {8, "02 222"}}},
    {"FirstTelephoneAndAddressWithoutHome",
     "BEGIN:VCARD\nVERSION:3.0\nN:Kral;Eva;;;\nTEL;TYPE=CELL:0905 1\nTEL;TYPE=CELL:0905 2\n"
     "ADR;TYPE=WORK:;;Prva 1;Trnava;;91701;SR\nADR:;;Druha 2;Nitra;;94901;SR\nEND:VCARD\n",
     {{0, "EVA"}, {1, "KRAL"}, {2, "PRVA 1"}, {3, "TRNAVA"}, {4, "SR"}, {5, "91701"}, {6, "0905 1"}}},
    {"Version30TypesInSeveralParameters",
     "BEGIN:VCARD\r\nVERSION:3.0\r\nN:Nov\xc3\xa1k;J\xc3\xa1n;Peter;;\r\nitem1.TEL;TYPE=WORK;TYPE=VOICE:02 2\r\n"
     "TEL;TYPE=HOME;TYPE=VOICE:02 1\r\nORG:Firma s.r.o.;Predaj\r\nX-BIRTH-NUMBER:800101/1234\r\nEND:VCARD\r\n",
     {{0, "JáN PETER"}, {1, "NOVáK"}, {6, "02 1"}, {7, "FIRMA S.R.O."}, {8, "02 2"}, {9, "800101/1234"}}},
    {"Version21QuotedPrintableOverLines",
     "BEGIN:VCARD\r\nVERSION:2.1\r\nN;CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:=C5=A0tef=C3=A1nik;J=\r\n=C3=A1n\r\n"
     "TEL;HOME;VOICE:02 111\r\nTEL;WORK:02 222\r\nNOTE;QUOTED-PRINTABLE:a=3Db\r\nEND:VCARD\r\n",
     {{0, "JáN"}, {1, "ŠTEFáNIK"}, {6, "02 111"}, {8, "02 222"}, {10, "A=B"}}},
    {"Version21QuotedPrintableNoteOfTwoLines",
     "BEGIN:VCARD\r\nVERSION:2.1\r\nN:Kral;Jan\r\n"
     "NOTE;CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:prv=C3=BD=0D=0Adruh=C3=BD\r\nEND:VCARD\r\n",
     {{0, "JAN"}, {1, "KRAL"}, {10, "PRVý DRUHý"}}},
    {"Version21QuotedPrintableInLowerCaseHex",
     "BEGIN:VCARD\r\nVERSION:2.1\r\nN;CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:Kr=c3=a1l;Jan\r\nEND:VCARD\r\n",
     {{0, "JAN"}, {1, "KRáL"}}},
    {"Version30FoldedWithATabAndACapitalEscape",
     "BEGIN:VCARD\r\nVERSION:3.0\r\nN:Kr\r\n\t\xc3\xa1l;Jan;;;\r\nNOTE:a\\Nb\r\nEND:VCARD\r\n",
     {{0, "JAN"}, {1, "KRáL"}, {10, "A B"}}},
    {"Version21CharsetLatin2AndBase64Photo",
     "BEGIN:VCARD\r\nVERSION:2.1\r\nN;CHARSET=ISO-8859-2:\xa9tef\xe1nik;Jozef\r\n"
     "PHOTO;ENCODING=BASE64;TYPE=JPEG:/9j/4AAQ\r\nSkZJRgAB\r\n\r\nTITLE:Pilot\r\nEND:VCARD\r\n",
     {{0, "JOZEF"}, {1, "ŠTEFáNIK"}, {7, "PILOT"}}},
    {"Version21Base64PhotoEndedByTheNextProperty",
     "BEGIN:VCARD\r\nVERSION:2.1 \r\nN:Hlinka;Ivan\r\nPHOTO;BASE64:/9j/4AAQ\r\nSkZJRgAB\r\nTITLE:Pilot\r\nEND:VCARD\r\n",
     {{0, "IVAN"}, {1, "HLINKA"}, {7, "PILOT"}}},
    {"HomeTelephoneLastInAQuotedTypeList",
     "BEGIN:VCARD\r\nVERSION:4.0\r\nFN:A\r\nTEL;TYPE=cell:0905\r\nTEL;TYPE=\"voice,home\":02 1\r\nEND:VCARD\r\n",
     {{1, "A"}, {6, "02 1"}}},
    {"TwoWorkTelephonesOneAlsoMarkedHome",
     "BEGIN:VCARD\r\nVERSION:4.0\r\nFN:A\r\nTEL;TYPE=work:TEL:02 1\r\nTEL;TYPE=home,work:02 2\r\nEND:VCARD\r\n",
     {{1, "A"}, {8, "02 1"}}},
    {"OnlyFullNameSplitAtItsLastBlank",
     "BEGIN:VCARD\r\nVERSION:4.0\r\nFN:Anna Mária Horváthová\r\nEND:VCARD\r\n",
     {{0, "ANNA MáRIA"}, {1, "HORVáTHOVá"}}},
    {"BeginAndEndWithBlanksAfterThem",
     "BEGIN:VCARD \r\nVERSION:3.0\r\nN:Kral;Jan;;;\r\nEND:VCARD\t \r\n",
     {{0, "JAN"}, {1, "KRAL"}}},
    {"LowerCaseNamesAndByteOrderMark",
     "\xef\xbb\xbf"
     "begin:vcard\r\nversion:4.0\r\nn:Kov\xc3\xa1\xc4\x8d;Jan;;;\r\nend:vcard\r\n",
     {{0, "JAN"}, {1, "KOVáč"}}},
};

INSTANTIATE_TEST_SUITE_P(Forms, VcardForms, testing::ValuesIn(vcard_cases), CaseName());

// `piece` `count` times over.
std::string times(const std::string& piece, int count)
{
    // A count of zero gives an empty string.
    std::string out;
    for (int i = 0; i < count; ++i)
        out += piece;
    return out;
}

struct BadCase {
    std::string name;
    std::string format;
    std::string text;
    // Without its line end, which the test adds; the comparison is exact, so a second line on
    // stderr fails the case.
    std::string error;  // the whole line on stderr
};

class BadInputs : public ReaderTest, public testing::WithParamInterface<BadCase> { };

TEST_P(BadInputs, StopWithOneLineNamingTheFileAndLine)
{
    std::string error;
    std::vector<StoredRecord> records = import(GetParam().format, GetParam().text, error);
    // Holds for VcardCutInItsSecondCard too, whose first card is whole, because import drops what
    // it collected when the read fails.
    EXPECT_TRUE(records.empty());
    EXPECT_EQ(error, GetParam().error + "\n");
}

const BadCase bad_cases[] = {
    {"VcardWithoutEnd", "vcard", "BEGIN:VCARD\r\nVERSION:4.0\r\nFN:A\r\n",
     "ktk: in:1: the vCard begun here has no \"END:VCARD\""},
    {"VcardCutInItsSecondCard", "vcard",
     "BEGIN:VCARD\r\nVERSION:4.0\r\nFN:A\r\nEND:VCARD\r\nBEGIN:VCARD\r\nVERSION:4.0\r\nFN:B",
     "ktk: in:5: the vCard begun here has no \"END:VCARD\""},
    {"BinaryBytes", "vcard",
     std::string("\x7f"
                 "ELF\x02\x01\x01\0\0\0",
                 10),
     "ktk: in:1: not a vCard (\"BEGIN:VCARD\" is expected)"},
    {"VcardEndedAsSomethingElse", "vcard", "BEGIN:VCARD\nVERSION:4.0\nFN:A\nEND:VCALENDAR\n",
     "ktk: in:4: \"END:VCARD\" is expected"},
    {"VcardInsideAVcard", "vcard", "BEGIN:VCARD\nVERSION:2.1\nAGENT:\nBEGIN:VCARD\nEND:VCARD\nEND:VCARD\n",
     "ktk: in:4: a vCard inside a vCard"},
    {"UnknownVersion", "vcard", "BEGIN:VCARD\nVERSION:5.0\nEND:VCARD\n",
     "ktk: in:2: vCard version \"5.0\" is not read (2.1, 3.0 and 4.0 are)"},
    {"LineWithoutColon", "vcard", "BEGIN:VCARD\nVERSION:4.0\nFN Jan\nEND:VCARD\n",
     "ktk: in:3: not a vCard line (\":\" is missing after FN)"},
    {"NotUtf8WithoutCharset", "vcard", "BEGIN:VCARD\nVERSION:3.0\nFN:J\xe1n\nEND:VCARD\n",
     "ktk: in:3: FN: the value is not UTF-8, and no CHARSET names its character set"},
    {"SurrogateInUtf8", "vcard", "BEGIN:VCARD\nVERSION:4.0\nFN:\xed\xa0\x80\nEND:VCARD\n",
     "ktk: in:3: FN: the value is not UTF-8, and no CHARSET names its character set"},
    {"CsvOverlongUtf8", "csv", "Meno\r\n\xe0\x81\x81\r\n",
     "ktk: in:2: field \"Meno\": the value is not UTF-8 (--encoding names the file's character set)"},
    {"CharacterCodePage852Lacks", "vcard",
     "BEGIN:VCARD\nVERSION:4.0\nN:Gonz\xc3\xa1lez;\xc3\x91o\xc3\xb1o;;;\nEND:VCARD\n",
     "ktk: in:3: field \"Meno\": \"\xc3\x91\" (U+00D1) is not in code page 852"},
    {"ValueLongerThanEntryTakes", "vcard",
     "BEGIN:VCARD\nVERSION:4.0\nFN:A\nNOTE:" + std::string(127, 'x') + "\nEND:VCARD\n",
     "ktk: in:4: field \"Poznamky\": 127 characters; the address book takes at most 126"},
    {"CsvMissingQuote", "csv", "Meno,Priezvisko\r\nJan,\"Novak\r\nEva,Kral\r\n",
     "ktk: in:2: the quoted field begun on this line is not closed"},
    {"CsvColumnTwice", "csv", "Meno,meno\r\n", "ktk: in:1: the column \"meno\" comes twice"},
    {"CsvRowOfOtherLength", "csv", "Meno,Mesto\r\nJan,Nitra\r\nEva\r\n",
     "ktk: in:3: 1 values in a row under a header of 2 columns"},
    {"CsvTextAfterClosingQuote", "csv", "Meno\r\n\"Jan\"x\r\n",
     "ktk: in:2: a character after the closing quote of a field"},
    {"CsvEmpty", "csv", "",
     "ktk: in: holds no header row (Meno, Priezvisko, ... Poznamky, or the columns of another program's "
     "contacts)"},
    {"CsvValueTooLong", "csv", "Poznamky\r\n" + std::string(200, 'y') + "\r\n",
     "ktk: in:2: field \"Poznamky\": 200 characters; the address book takes at most 126"},
    // What one contact may hold is bounded, so that memory stays small
    // whatever the file: the reader stops once the bound is passed.
    {"VcardOfMoreThanAMebibyte", "vcard", "BEGIN:VCARD\r\nVERSION:4.0\r\n" + times("X-A:1\r\n", 20000),
     "ktk: in:1: the vCard begun here holds more than 1 MiB, more than any contact"},
    {"FoldedLineOfMoreThanAMebibyte", "vcard",
     "BEGIN:VCARD\r\nNOTE:a\r\n" + times(" " + std::string(999, 'y') + "\r\n", 1100) + "END:VCARD\r\n",
     "ktk: in:2: a line of more than 1 MiB, more than any contact holds"},
    {"QuotedPrintableOfMoreThanAMebibyte", "vcard",
     "BEGIN:VCARD\r\nVERSION:2.1\r\nNOTE;QUOTED-PRINTABLE:a=\r\n" + times(std::string(999, 'q') + "=\r\n", 1100),
     "ktk: in:3: NOTE: a line of more than 1 MiB, more than any contact holds"},
    {"PhysicalLineOfMoreThanAMebibyte", "vcard", "BEGIN:VCARD\r\nNOTE:" + std::string(1100000, 'n') + "\r\n",
     "ktk: in:2: a line of more than 1 MiB, more than any contact holds"},
    {"TooManyParameters", "vcard", "BEGIN:VCARD\r\nTEL" + times(";HOME", 101) + ":1\r\nEND:VCARD\r\n",
     "ktk: in:2: TEL: more than 100 parameters"},
    {"CsvQuoteNeverClosed", "csv", "Meno\r\n\"" + times(std::string(999, 'z') + "\r\n", 1100),
     "ktk: in:2: the quoted field begun on this line runs on for more than 1 MiB; is its closing quote missing?"},
    {"CsvLineOfMoreThanAMebibyte", "csv", "Meno\r\n" + std::string(1100000, 'm') + "\r\n",
     "ktk: in:2: a line of more than 1 MiB, longer than any contact list holds"},
    {"CsvRowOfTooManyValues", "csv", "Meno\r\n" + std::string(300, ','), "ktk: in:2: more than 256 values in a row"},
    // Forms of text the reader does not take, named for what they are.
    {"CsvWithCarriageReturnsOnly", "csv", "Meno\rJan\r",
     "ktk: in: line ends are CR only (as old Mac programs "
     "wrote them); save it with LF or CR LF line ends"},
    {"VcardInUtf16", "vcard", std::string("B\0E\0G\0I\0N\0", 10),
     "ktk: in: UTF-16 text without its byte order mark; --encoding UTF-16LE (or UTF-16BE) reads it"},
};

INSTANTIATE_TEST_SUITE_P(Table, BadInputs, testing::ValuesIn(bad_cases), CaseName());

// Checks that the 1 MiB bound on a line, which ends the import for a NOTE in the bad cases, does
// not apply to a picture. The 28000 folded lines hold 74 characters each, 2,072,000 in all, about
// twice the bound.
TEST_F(ReaderTest, PicturesOfAnySizeAreLeftOutOfTheContact)
{
    // A photo folded over lines, and one on a single line, each of 2 MiB.
    std::string folded = "PHOTO;ENCODING=b;TYPE=JPEG:" + times(std::string(74, 'Q') + "\r\n ", 28000) + "Q\r\n";
    // 2 << 20 is 2,097,152 characters on one physical line, so this picture passes the bound
    // without any folding.
    std::string flat = "PHOTO:data:image/jpeg;base64," + std::string(2 << 20, 'P') + "\r\n";
    std::string error;
    std::vector<StoredRecord> records = import(
        "vcard", "BEGIN:VCARD\r\nVERSION:3.0\r\nN:Kral;Eva;;;\r\n" + folded + flat + "NOTE:ok\r\nEND:VCARD\r\n", error);
    ASSERT_EQ(records.size(), 1u) << error;
    EXPECT_EQ(records[0][field_surname], "KRAL");
    // The note stands after both pictures, so it is found only if the reader picks up again at the
    // property that follows them.
    EXPECT_EQ(records[0][field_notes], "OK");
}

// ---- CSV ---------------------------------------------------------------------------------

TEST_F(ReaderTest, CsvColumnsAreMatchedByNameInAnyCaseAndMissingOnesAreEmpty)
{
    std::string error;
    std::vector<StoredRecord> records =
        import("csv",
               "poznamky, PRIEZVISKO ,Meno\n\"ma \"\"psa\"\"\",Nov\xc3\xa1k,\"Jan,\r\nPeter\"\n\n,,Eva\n"
               "\"pes \"\"A\"\"\nB\",,Ivan\n",  // a doubled quote that ends a line inside the field
               error);
    // Three, not four: the empty line after the first row is passed over, while ",,Eva" is a row
    // whose first two values are empty.
    ASSERT_EQ(records.size(), 3u) << error;
    // The comma inside the quotes does not part the value, and the CR LF after it becomes a single
    // blank.
    EXPECT_EQ(records[0][field_first_name], "JAN, PETER");
    EXPECT_EQ(utf8_from_cp852(records[0][field_surname]), "NOVáK");
    // Within quotes a doubled quote stands for one, so the three quotes that end the value are one
    // quote of the text and the closing one.
    EXPECT_EQ(records[0][field_notes], "MA \"PSA\"");
    EXPECT_EQ(records[0][field_town], "");
    EXPECT_EQ(records[1][field_first_name], "EVA");
    // The two quotes before the line feed are one quote of the text, not the end of the field,
    // which runs on to B in the next line.
    EXPECT_EQ(records[2][field_notes], "PES \"A\" B");
}

// Two telephones of one label, or two addresses, vie for one field: the
// first column keeps it. A name given whole is split at its last blank.
TEST_F(ReaderTest, CsvOfEqualColumnsKeepsTheFirst)
{
    std::string error;
    std::vector<StoredRecord> records =
        import("csv",
               "Name,Phone 1 - Type,Phone 1 - Value,Phone 2 - Type,Phone 2 - Value,"
               "Address 1 - Type,Address 1 - Street,Address 2 - Type,Address 2 - Street\r\n"
               "Jan Peter Kral,Mobile,0905 1,Mobile,0905 2,Home,Prva 1,Home,Druha 2\r\n",
               error);
    ASSERT_EQ(records.size(), 1u) << error;
    // Only the last blank parts the name: "Jan Peter" is the first name and "Kral" the surname.
    EXPECT_EQ(records[0][field_first_name], "JAN PETER");
    EXPECT_EQ(records[0][field_surname], "KRAL");
    // Both columns are labelled Mobile and so rank alike; 0905 2 must not write over the number
    // already taken.
    EXPECT_EQ(records[0][field_home_telephone], "0905 1");
    EXPECT_EQ(records[0][field_street], "PRVA 1");
}

// Of a Google contact's telephones the one labelled home comes before a mobile.
TEST_F(ReaderTest, CsvHomeNumberBeforeAMobile)
{
    std::string error;
    std::vector<StoredRecord> records = import(
        "csv",
        "Name,Phone 1 - Label,Phone 1 - Value,Phone 2 - Label,Phone 2 - Value\r\nJan Kral,Mobile,0905 1,Home,02 1\r\n",
        error);
    ASSERT_EQ(records.size(), 1u) << error;
    // The mobile stands in the earlier column, so the order of columns decides only between
    // telephones of equal rank.
    EXPECT_EQ(records[0][field_home_telephone], "02 1");
}

// The address kept is one address whole: a part that it lacks is not taken
// from another. A file whose only known column is a whole name is read.
TEST_F(ReaderTest, CsvAddressIsNeverMixedAndAWholeNameIsEnough)
{
    std::string error;
    std::vector<StoredRecord> records =
        import("csv",
               "First Name,Home Street,Home City,Business Street,Business Postal Code\r\n"
               "Jan,Prva 1,Nitra,Druha 2,94901\r\n",
               error);
    ASSERT_EQ(records.size(), 1u) << error;
    EXPECT_EQ(records[0][field_street], "PRVA 1");
    EXPECT_EQ(records[0][field_town], "NITRA");
    // The home address has no postal code column, and 94901 belongs to the business address.
    // Filling the gap with it would give Nitra the code of another place.
    EXPECT_EQ(records[0][field_postal_code], "");
    // The second import replaces both the records and the error text of the first. Its e-mail
    // column fills no field checked here and must not stop the read.
    records = import("csv", "Name,E-mail Address\r\nEva Kralova,eva@example.sk\r\n", error);
    ASSERT_EQ(records.size(), 1u) << error;
    EXPECT_EQ(records[0][field_first_name], "EVA");
    EXPECT_EQ(records[0][field_surname], "KRALOVA");
}

TEST_F(ReaderTest, EmptyVcardFileHoldsNoContact)
{
    std::string error;
    // An empty vCard file is a list of no contacts and is read without complaint, unlike an empty
    // CSV file, which lacks its header row and is refused.
    EXPECT_TRUE(import("vcard", "", error).empty());
    EXPECT_EQ(error, "");
}

TEST(CsvSeparator, TheOneTheHeaderHoldsMostOutsideQuotes)
{
    // In "a;b;c",d the two semicolons stand inside quotes and do not count, so the one comma wins;
    // in the last case the comma is quoted and the semicolon wins. A header of one column holds no
    // separator at all and gives a comma.
    const std::pair<const char*, char> cases[] = {
        {"Meno,Priezvisko", ','}, {"Meno;Priezvisko;Mesto", ';'}, {"Meno\tPriezvisko", '\t'}, {"Meno", ','},
        {"\"a;b;c\",d", ','},     {"\"First, Name\";Last", ';'},
    };
    for (const auto& [header, separator] : cases)
        EXPECT_EQ(separator_of_header(header), separator) << header;
}

}  // namespace
