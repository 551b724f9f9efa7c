// The forms in which ktk merge compares values: two values written alike
// (in other case, with or without accents, a telephone number or a birth
// number laid out otherwise) have one form.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "ktk/database/stored_record.h"

// The words of a value as written, in their order: the value split at
// blanks and commas.
std::vector<std::string_view> written_words(std::string_view value);

// The name as it is compared: its folded words in sorted order, one blank
// between them ("jan novak" for "Novák, Ján"); empty for a record without a
// name.
std::string name_form(const StoredRecord& record);

// The digits of a valid birth number; empty for none.
std::string birth_number_form(std::string_view value);

// The form of a value of `field` (code page 852) that equal values share:
// a telephone number as it is dialled from abroad, a birth number's
// digits, a postal code without blanks, and anything else folded with its
// blanks run together. Empty for a value of blanks only.
std::string compared_form(int field, std::string_view value);

// True for a value with a letter beyond ASCII (an accent), which a merge
// keeps over the same value written without.
bool has_accents(std::string_view value);
