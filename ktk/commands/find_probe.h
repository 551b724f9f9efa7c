// What ktk find has the database reader look for first, so that it passes
// over the records that cannot hold every word without looking at their
// fields: the longest piece of the words that a byte-for-byte fold finds as
// it is (one without "s", as "ß" folds to "ss" in the words and to one "s"
// byte for byte), probed at its two characters that the fewest bytes fold to.
#pragma once

#include <string>
#include <vector>

#include "ktk/database/record_scan.h"

// False when no word has such a piece (every record is then looked at);
// `words` are folded, and none of them may be impossible.
bool probe_for_words(const std::vector<std::string>& words, RecordProbe& probe);

// A probe that finds nothing, for words of which one no field can hold.
RecordProbe probe_finding_nothing();
