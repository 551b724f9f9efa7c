// A server's card spelt as the values agreed on: ktk writes every letter in
// capitals ("JáN" as the address book stores it goes up as "JÁN"), so that
// a card that nobody changed holds the agreed values but for the case of
// their letters. Taken back to the agreed spelling, it hashes as they do.
#pragma once

#include "ktk/database/stored_record.h"
#include "ktk/sync_state/sync_state.h"

// Each value of `values` whose print is not that of `print` takes, where
// one exists, the spelling of its accented capitals (each as it is, or as
// its small letter) whose print is that of `print`. A value with more than
// a dozen accented capitals is left as it is.
void respell_by_print(StoredRecord& values, const ValuePrint& print);
