// The one table of which telephone fills which field: a vCard's telephones
// (by TYPE) and a Google CSV row's (by label) give the same record, whatever
// order they come in.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ktk/formats/contact_formats.h"
#include "tests/support/case_name.h"
#include "tests/support/scratch_folder.h"

namespace {

// Writes one list of telephones twice, as a vCard and as a Google CSV row, imports both and
// expects the same home and work number from each. The type and the label of a telephone must
// therefore mean the same, since each format sees only its own of the two. Both inputs go through
// the same file name in the scratch folder, one after the other.
struct Telephone {
    std::string type;   // a vCard's TYPE; empty for none
    std::string label;  // the same as Google labels it
    std::string number;
};

struct RankCase {
    std::string name;
    std::vector<Telephone> telephones;
    std::string home;  // Telefon domov, as stored
    std::string work;  // Telefon do zamestnania
};

// The scratch folder is already a gtest fixture, so the parameter comes from WithParamInterface;
// TestWithParam would bring in a second testing::Test base.
class TelephoneRanks : public InScratchFolder, public testing::WithParamInterface<RankCase> {
protected:
    StoredRecord read(const std::string& format, const std::string& bytes)
    {
        write_bytes("in", bytes);
        std::vector<StoredRecord> records;
        bool whole = for_each_contact(format, folder + "/in", "in", [&](const StoredRecord& record) {
            records.push_back(record);
            return true;
        });
        EXPECT_TRUE(whole);
        EXPECT_EQ(records.size(), 1u);
        // EXPECT_EQ does not end the function, so an import that gave no record must not be
        // indexed.
        return records.empty() ? StoredRecord{} : records[0];
    }
};

TEST_P(TelephoneRanks, AreTheSameForVcardAndCsv)
{
    std::string vcard = "BEGIN:VCARD\r\nVERSION:3.0\r\nN:Kral;Jan;;;\r\n";
    std::string header = "Name", row = "Jan Kral";
    int slot = 0;
    for (const Telephone& telephone : GetParam().telephones) {
        vcard += "TEL" + (telephone.type.empty() ? "" : ";TYPE=" + telephone.type) + ":" + telephone.number + "\r\n";
        // Raised before use, so the first telephone stands under "Phone 1 - Label" and "Phone 1 -
        // Value". Nothing in the row is quoted, so no label or number of a case may hold a comma.
        std::string column = "Phone " + std::to_string(++slot);
        header += "," + column + " - Label," + column + " - Value";
        row += "," + telephone.label + "," + telephone.number;
    }
    vcard += "END:VCARD\r\n";
    for (const auto& [format, bytes] : {std::pair<std::string, std::string>{"vcard", vcard},
                                        std::pair<std::string, std::string>{"csv", header + "\r\n" + row + "\r\n"}}) {
        StoredRecord record = read(format, bytes);
        EXPECT_EQ(record[field_home_telephone], GetParam().home) << format;
        EXPECT_EQ(record[field_work_telephone], GetParam().work) << format;
    }
}

// In the last case 08 1 gets the work field and keeps it against 08 2, while 09 1 wins the home
// field over the mobile listed before it and keeps it against 09 2.
INSTANTIATE_TEST_SUITE_P(
    Orders, TelephoneRanks,
    testing::Values(RankCase{"HomeBeforeAMobile", {{"cell", "Mobile", "0905 1"}, {"home", "Home", "02 1"}}, "02 1", ""},
                    RankCase{
                        "MobileBeforeAnUntypedOne", {{"", "", "03 1"}, {"cell", "Mobile", "0905 1"}}, "0905 1", ""},
                    RankCase{"UntypedWhenNoOtherIs", {{"fax", "Home Fax", "04 1"}, {"", "", "03 1"}}, "03 1", ""},
                    RankCase{"WorkFaxIsAFax", {{"fax,work", "Work Fax", "05 1"}, {"work", "Work", "06 1"}}, "", "06 1"},
                    RankCase{"PagerGoesNowhere", {{"pager", "Pager", "07 1"}}, "", ""},
                    RankCase{"EachFieldItsFirstBest",
                             {{"work", "Work", "08 1"},
                              {"cell", "Mobile", "0905 1"},
                              {"home", "Home", "09 1"},
                              {"home", "Home", "09 2"},
                              {"work", "Work", "08 2"}},
                             "09 1",
                             "08 1"}),
    CaseName());

}  // namespace
