// A server's card seen as a record, a record written as a new card, and a
// server's card changed in what ktk maps with everything else kept.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "book_files/database_format.h"
#include "ktk/sync/card_projection.h"
#include "ktk/sync/card_spelling.h"
#include "ktk/sync/card_update.h"
#include "ktk/text/text_codes.h"
#include "tests/ktk/crlf_lines.h"
#include "tests/ktk/stored_records.h"

namespace {

// ---- A server's card as a record ----------------------------------------------------------

struct ProjectionCase {
    const char* what;
    std::string card;
    // Compared whole, so a field the row does not name must come out empty.
    StoredRecord values;
    bool group;
    // Matched as a part of the message, which leaves the rest of its wording free. It is read
    // through the pointer and must not be null.
    const char* problem;             // a piece of it, or "" for none
    std::vector<int> fitted = {};    // the fields whose values had to change
    // Null also says that the card is expected to hold something for a record; any text, that it
    // holds nothing.
    const char* left_out = nullptr;  // what a card with nothing for a field holds
    const char* name = "";           // as the card shows it, where the case says
};

// Reads each card and checks the record's values together with what the projection reports about
// them: which were fitted, what was left out and what the problem is.
TEST(CardProjection, CardsAsImportWouldStoreThem)
{
    const std::string begin = "BEGIN:VCARD\r\nVERSION:3.0\r\nUID:u-1\r\n", end = "END:VCARD\r\n";
    // A name without N, a group's included, goes into the surname. Letters with accents keep their
    // case while the plain ones become capitals, so "Učiteľ" is stored as "UčITEľ". Fitting a
    // value can drop characters (the emoji), replace them (€ by EUR, a TAB by a blank), put a
    // blank before a first minus, or cut at a blank: 60 a's, a blank and 70 b's leave the 60 A's.
    const ProjectionCase cases[] = {
        {"names, address and phones",
         begin +
             "N:Kováč;Ján;;;\r\nFN:Ján Kováč\r\nADR;TYPE=home:;;Hlavná 5;Žilina;;01001;SR\r\n"
             "TEL;TYPE=cell:0905\r\nTEL;TYPE=work:041\r\nTITLE:Učiteľ\r\n" +
             end,
         stored({{field_first_name, "JáN"},
                 {field_surname, "KOVáč"},
                 {field_street, "HLAVNá 5"},
                 {field_town, "ŽILINA"},
                 {field_postal_code, "01001"},
                 {field_country, "SR"},
                 {field_home_telephone, "0905"},
                 {field_work_telephone, "041"},
                 {field_employment, "UčITEľ"}}),
         false, ""},
        {"a group", begin + "FN:Rodina\r\nX-ADDRESSBOOKSERVER-KIND:group\r\n" + end,
         stored({{field_surname, "RODINA"}}), true, ""},
        {"a vCard 4.0 group", begin + "FN:Kruh\r\nKIND:GROUP\r\n" + end, stored({{field_surname, "KRUH"}}), true, ""},
        // What a record cannot hold as it is, stored as import --fit stores it.
        {"characters code page 852 lacks",
         begin + "N:Ødegård;Jørgen;;;\r\nFN:Jørgen Ødegård\r\nNOTE:poplatok 5 € 😀\r\n" + end,
         stored({{field_first_name, "JORGEN"}, {field_surname, "ODEGARD"}, {field_notes, "POPLATOK 5 EUR"}}),
         false,
         "",
         {field_first_name, field_surname, field_notes},
         nullptr,
         "Jørgen Ødegård"},
        {"a value too long",
         begin + "FN:X\r\nNOTE:" + std::string(60, 'a') + " " + std::string(70, 'b') + "\r\n" + end,
         stored({{field_surname, "X"}, {field_notes, std::string(60, 'A')}}),
         false,
         "",
         {field_notes}},
        {"a first minus",
         begin + "FN:Eva\r\nNOTE:-- nic\r\n" + end,
         stored({{field_surname, "EVA"}, {field_notes, " -- NIC"}}),
         false,
         "",
         {field_notes}},
        {"a control character",
         begin + "FN:Eva\r\nNOTE:a\x1b[2Jb\r\n" + end,
         stored({{field_surname, "EVA"}, {field_notes, "A[2JB"}}),
         false,
         "",
         {field_notes}},
        {"a TAB",
         begin + "FN:Eva\r\nNOTE:a\tb\r\n" + end,
         stored({{field_surname, "EVA"}, {field_notes, "A B"}}),
         false,
         "",
         {field_notes}},
        // Nothing for a record: a card of e-mail addresses, or one whose
        // every character is one code page 852 has no form for.
        {"e-mail addresses alone",
         begin + "FN:eva@example.sk\r\nEMAIL:eva@example.sk\r\nEMAIL:e@example.sk\r\n" + end,
         {},
         false,
         "",
         {},
         "EMAIL \u00d72",
         "eva@example.sk"},
        {"nothing left in code page 852",
         begin + "N:Петров;Иван;;;\r\nFN:Иван Петров\r\n" + end,
         {},
         false,
         "none of its values keeps a character",
         {field_first_name, field_surname},
         nullptr,
         "Иван Петров"},
    };
    for (const ProjectionCase& c : cases) {
        CardProjection projection;
        std::string why;
        // Stops the test at a card that cannot be read, as the checks below would then look at a
        // projection that was not filled.
        ASSERT_TRUE(project_card(c.card, projection, why)) << c.what << ": " << why;
        EXPECT_EQ(projection.values, c.values) << c.what;
        EXPECT_EQ(projection.is_group, c.group) << c.what;
        EXPECT_EQ(projection.uid, "u-1") << c.what;
        // Only the field numbers are compared, in the order the projection lists them.
        std::vector<int> fitted;
        for (const FittedValue& value : projection.fitted)
            fitted.push_back(value.field);
        EXPECT_EQ(fitted, c.fitted) << c.what;
        // An empty record alone does not mean this. The card in Cyrillic has names that were lost
        // in fitting, so it reports a problem and both name fields as fitted, while the card of
        // e-mail addresses has nothing to lose and reports what it holds instead.
        EXPECT_EQ(projection.holds_nothing, c.left_out != nullptr) << c.what;
        EXPECT_EQ(projection.left_out, c.left_out != nullptr ? c.left_out : "") << c.what;
        if (*c.name != '\0') {
            EXPECT_EQ(projection.name, c.name) << c.what;
        }
        if (*c.problem == '\0') {
            EXPECT_EQ(projection.problem, "") << c.what;
        } else {
            EXPECT_NE(projection.problem.find(c.problem), std::string::npos) << c.what << ": " << projection.problem;
        }
    }
    CardProjection projection;
    std::string why;
    // A card cut off before END:VCARD is refused with a reason, not read as far as it goes.
    EXPECT_FALSE(project_card("BEGIN:VCARD\r\nFN:x\r\n", projection, why));
    EXPECT_FALSE(why.empty());
}

// Writes a record as a new card and reads that card back. The values hold a comma, a semicolon and
// a backslash, which have a meaning of their own in vCard and come back whole only if writing and
// reading agree on the escapes.
TEST(CardProjection, ANewCardComesBackAsItsRecord)
{
    StoredRecord record = stored({{field_first_name, "JáN"},
                                  {field_surname, "KOVáč"},
                                  {field_street, "A, B; C"},
                                  {field_home_telephone, "0905"},
                                  {field_employment, "UčITEľ"},
                                  {field_birth_number, "800101/0006"},
                                  {field_notes, "POZNáMKA \\ S LOMKOU"}});
    std::string card = new_card_text(record, "urn:uuid:7");
    EXPECT_NE(card.find("\r\nUID:urn:uuid:7\r\n"), std::string::npos) << card;
    // Its letters in capitals, the accented ones too: the same values, the
    // case of letters aside.
    EXPECT_NE(card.find("\r\nN:KOVÁČ;JÁN;;;\r\n"), std::string::npos) << card;
    // The card has two backslashes here, the escaped form of the one in the note; the four are C++
    // escaping on top of that.
    EXPECT_NE(card.find("\r\nNOTE:POZNÁMKA \\\\ S LOMKOU\r\n"), std::string::npos) << card;
    CardProjection projection;
    std::string why;
    ASSERT_TRUE(project_card(card, projection, why)) << why;
    // Plain equality would fail: the record has "JáN" and the card, written in capitals, brings
    // back "JÁN".
    EXPECT_TRUE(same_but_case(projection.values, record));
    EXPECT_EQ(projection.values[field_employment], cp852("UČITEĽ"));
    EXPECT_EQ(projection.uid, "urn:uuid:7");
    EXPECT_EQ(projection.problem, "");
}

TEST(CardProjection, AUidWithLineBreaksStaysOnItsLine)
{
    // A server's UID, kept in the state, comes back into the cards written.
    std::string card = new_card_text(stored({{field_surname, "NOVáK"}}), "x\nEND:VCARD\r\nBEGIN:VCARD\x01");
    // The line feed and the CRLF each become one escaped \n, and the control character at the end
    // is dropped, so the UID stays a single line.
    EXPECT_NE(card.find("\r\nUID:x\\nEND:VCARD\\nBEGIN:VCARD\r\n"), std::string::npos) << card;
    // The card's own BEGIN:VCARD is its first line and has no line feed before it, so a hit could
    // only come from the UID.
    EXPECT_EQ(card.find("\nBEGIN:VCARD"), std::string::npos) << card;
    // A line feed, the nine characters of END:VCARD and the closing CRLF make 12. The first hit
    // must be there, at the very end, or the UID has closed the card early.
    EXPECT_EQ(card.find("\nEND:VCARD"), card.size() - 12) << card;
    CardProjection projection;
    std::string why;
    ASSERT_TRUE(project_card(card, projection, why)) << why;
    // The UID read back differs from the one given: its CRLF is now a plain line feed and the
    // control character is gone.
    EXPECT_EQ(projection.uid, "x\nEND:VCARD\nBEGIN:VCARD");
    EXPECT_EQ(projection.values, stored({{field_surname, "NOVÁK"}}));
}

// ---- A server's card brought to a record -----------------------------------------------------

// A card as a phone keeps it, with what ktk does not map.
const std::string phone_card =
    "BEGIN:VCARD\r\n"
    "VERSION:3.0\r\n"
    "UID:p-1\r\n"
    "FN:Ján Kováč\r\n"
    "N:Kováč;Ján;;Ing.;\r\n"
    "EMAIL;TYPE=INTERNET:jan@example.sk\r\n"
    "item1.TEL;TYPE=cell:0905 111\r\n"
    "item1.X-ABLabel:mobil\r\n"
    "TEL;TYPE=work:041 222\r\n"
    "ADR;TYPE=work:;;Pracovná 1;Košice;;04001;SR\r\n"
    "ADR;TYPE=home:;;Domová 2;Žilina;;01001;SR\r\n"
    "ORG:Škola;Zborovňa\r\n"
    "CATEGORIES:rodina,priatelia\r\n"
    "PHOTO;ENCODING=b;TYPE=JPEG:/9j/4AAQSkZJRgABAQEASABIAAD/2wBDAP//////////////////////////////////////\r\n"
    " ////////////////////////////////////////////w==\r\n"
    "NOTE:stará poznámka\r\n"
    "END:VCARD\r\n";

// One change to the record of phone_card and its effect on the card's lines. Lines outside `gone`
// and `come` must stay as they are.
struct UpdateCase {
    const char* what;
    std::vector<std::pair<int, std::string>> changes;  // UTF-8 values set in the record
    std::vector<std::string> gone;                     // lines of the card that go
    std::vector<std::string> come;                     // lines that come in their place or at the end
};

// Starts from the card's own values, changes some fields, writes the card anew and checks it
// twice: read back as a record, and line by line against the original.
TEST(CardUpdate, OnlyThePropertiesOfTheChangedFieldsAreRewritten)
{
    // A change touches each property the field shows in: a new surname rewrites both N and FN, and
    // N keeps its "Ing.". The work address comes first in the card, yet the home one is changed,
    // since the record's address was read from it. The employment was read from ORG, which stays
    // as it is while a TITLE is added.
    const UpdateCase cases[] = {
        // The parts the record did not change keep the card's spelling; a
        // changed one goes as stored, its letters in capitals.
        {"the town",
         {{field_town, "MARTIN"}},
         {"ADR;TYPE=home:;;Domová 2;Žilina;;01001;SR"},
         {"ADR;TYPE=home:;;Domová 2;MARTIN;;01001;SR"}},
        {"the street",
         {{field_street, "Dlhá 2"}},
         {"ADR;TYPE=home:;;Domová 2;Žilina;;01001;SR"},
         {"ADR;TYPE=home:;;DLHÁ 2;Žilina;;01001;SR"}},
        {"the mobile number in its group",
         {{field_home_telephone, "0911 333"}},
         {"item1.TEL;TYPE=cell:0905 111"},
         {"item1.TEL;TYPE=cell:0911 333"}},
        {"the mobile number cleared", {{field_home_telephone, ""}}, {"item1.TEL;TYPE=cell:0905 111"}, {}},
        {"the surname",
         {{field_surname, "Nový"}},
         {"FN:Ján Kováč", "N:Kováč;Ján;;Ing.;"},
         {"FN:Ján NOVÝ", "N:NOVÝ;Ján;;Ing.;"}},
        {"the first name",
         {{field_first_name, "Jáno"}},
         {"FN:Ján Kováč", "N:Kováč;Ján;;Ing.;"},
         {"FN:JÁNO Kováč", "N:Kováč;JÁNO;;Ing.;"}},
        {"the employment, read from ORG", {{field_employment, "Riaditeľ"}}, {}, {"TITLE:RIADITEĽ"}},
        {"the note, with characters vCard escapes",
         {{field_notes, "a, b; c\\d"}},
         {"NOTE:stará poznámka"},
         {"NOTE:A\\, B\\; C\\\\D"}},
        {"a birth number added", {{field_birth_number, "800101/0006"}}, {}, {"X-BIRTH-NUMBER:800101/0006"}},
    };
    CardProjection before;
    std::string why;
    ASSERT_TRUE(project_card(phone_card, before, why));
    for (const UpdateCase& c : cases) {
        // A copy of what the card gives now, so the fields named in the row are the only ones that
        // differ and the only reason to rewrite anything.
        StoredRecord wanted = before.values;
        for (const auto& [field, value] : c.changes) {
            wanted[field] = cp852(value);
            // Records hold their letters in capitals, and the row gives the value as typed, so it
            // is brought to the stored form first.
            upper_case_stored(wanted[field]);
        }
        std::string updated;
        ASSERT_TRUE(updated_card_text(phone_card, wanted, updated, why)) << c.what << ": " << why;
        CardProjection after;
        ASSERT_TRUE(project_card(updated, after, why));
        // The case of letters is left aside because the card gets accented capitals where the
        // record may hold small accented letters.
        EXPECT_TRUE(same_but_case(after.values, wanted)) << c.what;
        // Every other line of the card is there as it was, in its order.
        std::vector<std::string> expected;
        for (const std::string& line : lines_of(phone_card))
            if (std::find(c.gone.begin(), c.gone.end(), line) == c.gone.end())
                expected.push_back(line);
        // The new lines are taken out and the rest is compared in order with the original less its
        // `gone` lines. A line that was moved, lost or added without being listed in `come` shows
        // up as a difference.
        std::vector<std::string> got = lines_of(updated);
        std::vector<std::string> kept;
        for (const std::string& line : got)
            if (std::find(c.come.begin(), c.come.end(), line) == c.come.end())
                kept.push_back(line);
        EXPECT_EQ(kept, expected) << c.what << "\n" << updated;
        // Needed on its own: leaving the `come` lines out above would also hide one that was not
        // written at all.
        for (const std::string& line : c.come)
            EXPECT_NE(std::find(got.begin(), got.end(), line), got.end()) << c.what << ": " << line << "\n" << updated;
    }
}

// A phone's card with what code page 852 lacks keeps it wherever the record
// did not change it: the record holds its values fitted (Ø as O), the card
// its own.
TEST(CardUpdate, WhatCodePage852LacksStaysWhereTheRecordDidNotChangeIt)
{
    // Every mapped property here holds something the record can't: Ø, ø or the emoji. Rewriting an
    // unchanged part from the record would turn "Øvre gate 1" into its fitted form.
    const std::string card = "BEGIN:VCARD\r\nVERSION:3.0\r\nUID:o-1\r\nFN:Jørgen Ødegård\r\nN:Ødegård;Jørgen;;;\r\n"
                             "ADR;TYPE=home:;;Øvre gate 1;Oslo;;0150;Norge\r\nNOTE:volať 😀\r\nEND:VCARD\r\n";
    const struct {
        const char* what;
        int field;
        const char* value;
        // Lines that must be in the card afterwards. They show the changed part in capitals beside
        // the untouched one in the card's own spelling, as in "FN:JAN Ødegård".
        std::vector<std::string> come;
    } cases[] = {
        {"the town", field_town, "MARTIN", {"ADR;TYPE=home:;;Øvre gate 1;MARTIN;;0150;Norge"}},
        {"the first name", field_first_name, "JAN", {"FN:JAN Ødegård", "N:Ødegård;JAN;;;"}},
        {"the note", field_notes, "NOVá", {"NOTE:NOVÁ"}},  // every letter in capitals
    };
    CardProjection before;
    std::string why;
    ASSERT_TRUE(project_card(card, before, why)) << why;
    for (const auto& c : cases) {
        StoredRecord wanted = before.values;
        // The values are given in stored form already, so they need no further change of case.
        wanted[c.field] = cp852(c.value);
        std::string updated;
        ASSERT_TRUE(updated_card_text(card, wanted, updated, why)) << c.what << ": " << why;
        CardProjection after;
        ASSERT_TRUE(project_card(updated, after, why));
        EXPECT_TRUE(same_but_case(after.values, wanted)) << c.what;
        std::vector<std::string> lines = lines_of(updated);
        for (const std::string& line : c.come)
            EXPECT_NE(std::find(lines.begin(), lines.end(), line), lines.end()) << c.what << ": " << line << "\n"
                                                                                << updated;
        // What the record did not change is there as it was.
        for (const std::string& line : lines_of(card)) {
            // Some row rewrites these properties, so they are not compared with the original here.
            // The one-letter test takes in N and NOTE alike, which is why the note has its own
            // check below.
            bool rewritable = line.compare(0, 2, "FN") == 0 || line.compare(0, 1, "N") == 0 ||
                              line.compare(0, 3, "ADR") == 0 || line.compare(0, 4, "NOTE") == 0;
            if (!rewritable) {
                EXPECT_NE(std::find(lines.begin(), lines.end(), line), lines.end()) << c.what << ": " << line;
            }
        }
        // The record holds the note without its emoji. Finding the emoji still in the card shows
        // that the note was left alone and not written back from the record.
        if (c.field != field_notes) {
            EXPECT_NE(std::find(lines.begin(), lines.end(), "NOTE:volať 😀"), lines.end()) << c.what;
        }
    }
}

// A field cleared here: its property goes, unless another of its kind
// would then be read in its place; then it stays with an empty value.
TEST(CardUpdate, AClearedTelephoneStaysEmptyWhereAnotherWouldStepIn)
{
    // The second telephone has no type, so it would be read as the home telephone if the first
    // line simply went.
    const std::string card = "BEGIN:VCARD\r\nVERSION:3.0\r\nUID:t-1\r\nN:Nováková;Eva;;;\r\n"
                             "TEL;TYPE=home:02 1\r\nTEL:0905 2\r\nEND:VCARD\r\n";
    CardProjection before;
    std::string why, updated;
    ASSERT_TRUE(project_card(card, before, why)) << why;
    // The test means something only if the typed number is the one read at first, not 0905 2.
    ASSERT_EQ(before.values[field_home_telephone], "02 1");
    StoredRecord wanted = before.values;
    wanted[field_home_telephone].clear();
    ASSERT_TRUE(updated_card_text(card, wanted, updated, why)) << why;
    CardProjection after;
    ASSERT_TRUE(project_card(updated, after, why));
    // Exact equality also covers the cleared field: it must read as empty and not as 0905 2.
    EXPECT_EQ(after.values, wanted) << updated;
    EXPECT_NE(updated.find("\r\nTEL:0905 2\r\n"), std::string::npos) << updated;
}

TEST(CardUpdate, AQuotedPrintableValueIsRewrittenAsPlainText)
{
    // The "=" that ends the first N line is a soft break of quoted-printable, so the value runs on
    // into the next line and both must be replaced together.
    std::string card = "BEGIN:VCARD\r\nVERSION:2.1\r\nN;CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:Kov=C3=A1=\r\n"
                       "=C4=8D;J=C3=A1n;;;\r\nTEL;HOME;VOICE:02 1\r\nEND:VCARD\r\n";
    CardProjection before;
    std::string why, updated;
    ASSERT_TRUE(project_card(card, before, why));
    StoredRecord wanted = before.values;
    wanted[field_surname] = cp852("HOLý");
    ASSERT_TRUE(updated_card_text(card, wanted, updated, why)) << why;
    // The first name did not change, but it shares the property with the surname and so is written
    // out as plain text too.
    EXPECT_NE(updated.find("\r\nN:HOLÝ;Ján;;;\r\n"), std::string::npos) << updated;
    // With the parameter left in place, a reader would try to decode text that is no longer
    // encoded.
    EXPECT_EQ(updated.find("QUOTED-PRINTABLE"), std::string::npos) << updated;
    // An untouched property keeps its vCard 2.1 form, with the types written without "TYPE=".
    EXPECT_NE(updated.find("\r\nTEL;HOME;VOICE:02 1\r\n"), std::string::npos) << updated;
}

// ---- A card spelt back as agreed --------------------------------------------------------------

TEST(CardSpelling, AValueInCapitalsTakesTheSpellingOfTheAgreedPrint)
{
    // A card brings accented letters back in capitals, though the agreed record may have had some
    // of them small. KRÁĽOVÁ has three such letters and so eight possible spellings, of which the
    // agreed one, say KRÁĽOVá, is to be restored. Where no spelling fits, as with NOVÝ against
    // STARý, or there are too many letters to try, the card's value stays.
    const struct {
        const char* what;
        const char *card, *agreed, *spelt;
    } cases[] = {
        {"one accented capital", "JÁN", "JáN", "JáN"},
        {"some of several", "KRÁĽOVÁ", "KRáľOVá", "KRáľOVá"},
        {"typed in capitals", "KRÁĽOVÁ", "KRÁĽOVá", "KRÁĽOVá"},
        {"already as agreed", "JÁN", "JÁN", "JÁN"},
        {"a value changed there", "NOVÝ", "STARý", "NOVÝ"},
        {"more accented capitals than are tried", "ÁÁÁÁÁÁÁÁÁÁÁÁÁ", "ááááááááááááá", "ÁÁÁÁÁÁÁÁÁÁÁÁÁ"},
    };
    for (const auto& c : cases) {
        StoredRecord agreed = stored({{field_surname, c.agreed}, {field_town, "NITRA"}});
        // Starts as a copy of the agreed record, so that the surname alone can differ from it.
        StoredRecord card = agreed;
        card[field_surname] = cp852(c.card);
        // The call gets the print of the agreed values rather than the record itself, and changes
        // `card` in place.
        respell_by_print(card, print_of_values(agreed));
        EXPECT_EQ(card[field_surname], cp852(c.spelt)) << c.what;
        // The town was the same on both sides and has to come through the respelling unchanged.
        EXPECT_EQ(card[field_town], "NITRA") << c.what;
    }
}

}  // namespace
