// A merged card's properties taken over by the card that stays: what no
// field was read from goes, once, as it was written, and never what would
// change the record the card stands for.
#include <gtest/gtest.h>

#include <string>

#include "ktk/sync/card_carrying.h"
#include "ktk/sync/card_projection.h"
#include "tests/support/case_name.h"

namespace {

// Wraps property lines, each ending in CRLF, in a complete card. Since the lines stand last before
// END, a card expected to have gained properties is the same call with those lines appended.
std::string card(const std::string& lines)
{
    return "BEGIN:VCARD\r\nVERSION:4.0\r\nUID:u\r\nN:Novák;Ján;;;\r\nFN:Ján Novák\r\n" + lines + "END:VCARD\r\n";
}

struct CarryCase {
    const char* name;
    // Only the lines that differ between the two cards; `card` gives both the same UID and name.
    std::string kept, merged;
    std::string added;    // the lines the kept card gets, before END
    std::string carried;  // what is named
};

class Carrying : public testing::TestWithParam<CarryCase> { };

// Compares the whole text, so a kept line that is reordered or respelt fails as surely as a wrong
// addition.
TEST_P(Carrying, WhatGoesOver)
{
    const CarryCase& c = GetParam();
    std::string out, carried, why;
    ASSERT_TRUE(carried_card_text(card(c.kept), card(c.merged), out, carried, why)) << why;
    EXPECT_EQ(out, card(c.kept + c.added));
    EXPECT_EQ(carried, c.carried);
    CardProjection before, after;
    // Reads the kept card before and after as records. A property that is fine as text could still
    // be read into an empty field, and this comparison catches it.
    ASSERT_TRUE(project_card(card(c.kept), before, why) && project_card(out, after, why)) << why;
    EXPECT_EQ(after.values, before.values);
}

// Among the telephones, 0905 123 456 stays behind as the merged record's own field, +421 2 123 is
// the kept 02 123 in international form, and only 0911 222 333 goes. With no telephone on the kept
// card, even a spare one stays behind, because it would fill the empty field. A group name already
// in use is changed for the property and its label together: item1 becomes ITEM1M, while item2 is
// free and stays.
INSTANTIATE_TEST_SUITE_P(
    CardCarrying, Carrying,
    testing::Values(
        CarryCase{"an_e_mail_address", "EMAIL:jan@a.sk\r\n", "EMAIL;TYPE=work:jan@firma.sk\r\nURL:https://jan.sk\r\n",
                  "EMAIL;TYPE=work:jan@firma.sk\r\nURL:https://jan.sk\r\n", "EMAIL ×1, URL ×1"},
        CarryCase{"an_address_the_card_has_already", "EMAIL:Jan@A.sk\r\n", "EMAIL;TYPE=home:jan@a.sk\r\n", "", ""},
        CarryCase{"a_second_telephone", "TEL;TYPE=home:02 123\r\n",
                  "TEL;TYPE=home:0905 123 456\r\nTEL;TYPE=cell:0911 222 333\r\nTEL;TYPE=cell:+421 2 123\r\n",
                  "TEL;TYPE=cell:0911 222 333\r\n", "TEL ×1"},
        CarryCase{"a_telephone_that_would_become_a_field", "", "TEL;TYPE=home:02 1\r\nTEL;TYPE=cell:0905\r\n", "", ""},
        CarryCase{"the_fields_of_the_merged_record", "NOTE:a\r\n",
                  "NOTE:b\r\nTITLE:učiteľ\r\nX-BIRTH-NUMBER:800101/0006\r\nADR;TYPE=home:;;Hlavná 5;Košice;;;\r\n"
                  "PRODID:x\r\nREV:1\r\n",
                  "", ""},
        CarryCase{"one_birthday_and_one_photo", "BDAY:19800101\r\n",
                  "BDAY:19800102\r\nPHOTO:data:image/png;base64,AAA\r\nNICKNAME:Janko\r\n",
                  "PHOTO:data:image/png;base64,AAA\r\nNICKNAME:Janko\r\n", "NICKNAME ×1, PHOTO ×1"},
        CarryCase{"a_labelled_group_renamed", "item1.EMAIL:jan@a.sk\r\nitem1.X-ABLabel:home\r\n",
                  "item1.EMAIL:jan@b.sk\r\nitem1.X-ABLabel:_$!<Other>!$_\r\nitem2.URL:x\r\n",
                  "ITEM1M.EMAIL:jan@b.sk\r\nITEM1M.X-ABLabel:_$!<Other>!$_\r\nitem2.URL:x\r\n", "EMAIL ×1, URL ×1"}),
    CaseName());

// The line is 111 characters long, "EMAIL:" and an address of 105, more than the 75 octets at
// which vCard folds.
TEST(CardCarrying, ALongLineGoesOverFolded)
{
    std::string address(100, 'a');
    std::string out, carried, why;
    ASSERT_TRUE(carried_card_text(card(""), card("EMAIL:" + address + "@b.sk\r\n"), out, carried, why)) << why;
    EXPECT_NE(out.find("EMAIL:" + address.substr(0, 60)), std::string::npos);
    // A fold puts a line break and a blank inside the address, so the unbroken address must not be
    // found. The check before it makes sure that the start is there, or this one would also pass
    // with the address missing.
    EXPECT_EQ(out.find(address + "@b.sk"), std::string::npos) << "not folded";
    EXPECT_EQ(carried, "EMAIL ×1");
}

TEST(CardCarrying, ACardThatCannotBeReadIsRefused)
{
    std::string out, carried, why;
    // The merged card has no END:VCARD. The call must return false and give a reason rather than
    // carry over what it could read.
    EXPECT_FALSE(carried_card_text(card(""), "BEGIN:VCARD\r\nN:x\r\n", out, carried, why));
    EXPECT_FALSE(why.empty());
}

}  // namespace
