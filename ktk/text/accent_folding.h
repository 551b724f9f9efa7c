// Texts folded for comparing without case and accents: every letter of code
// page 852 becomes its base letter in lower case (á, ä, Á to a; č to c; ß to
// ss); any other character stays as it is. And texts in capitals.
#pragma once

#include <array>
#include <string>
#include <string_view>

// A code page 852 text folded, in code page 852 (so ASCII for letters).
std::string folded_from_cp852(std::string_view cp852);

// A UTF-8 text folded the same way, in code page 852. False when it holds a
// character that code page 852 lacks (so no field can hold it) or is no UTF-8.
bool folded_from_utf8(std::string_view utf8, std::string& folded);

// What each code page 852 byte folds to as one byte: as folded_from_cp852
// folds it, but for "ß", which folds to one "s" here.
const std::array<unsigned char, 256>& byte_fold_table();

// A code page 852 text with every letter that has a capital in code page
// 852 in capitals (a to z and the accented ones: "JáN" to "JÁN"; ß has none
// and stays), anything else as it is: the address book stores only a to z
// upper-cased, so that a value typed as "Ján" is stored "JáN".
std::string capitals_from_cp852(std::string_view cp852);
