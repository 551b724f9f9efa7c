// Czech and Slovak birth numbers: YYMMDD, then three digits for numbers given
// before 1954, or four from then on, the whole ten-digit number divisible by
// 11 (or, for the few whose first nine digits leave 10, ending in 0). Women
// have 50 added to the month, and numbers given since 2004 may have 20 added
// when a day's numbers ran out.
#pragma once

#include <string>
#include <string_view>

struct BirthDate {
    int year = 0;
    int month = 0;
    int day = 0;
};

// The birth date of a valid number, written as "YYMMDD/XXXX" or without the
// slash; blanks around it are allowed. False for anything else.
bool birth_date_from_number(std::string_view number, BirthDate& date);

// The ten (or, before 1954, nine) digits of a valid number, however it is
// written ("800101/0006", " 8001010006 "); empty for anything else.
std::string birth_number_digits(std::string_view number);
