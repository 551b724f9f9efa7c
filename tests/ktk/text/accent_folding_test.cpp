// Texts folded for find: every letter of code page 852 to its base letter
// in lower case; a character that no field can hold folds to nothing.
#include <gtest/gtest.h>

#include <string>

#include "ktk/text/accent_folding.h"
#include "ktk/text/text_codes.h"

namespace {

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

}  // namespace
