// A server's card brought to a record's values: only the properties that the
// changed fields are read from are rewritten (N and FN, the chosen ADR, the
// chosen TELs, TITLE, NOTE, X-BIRTH-NUMBER), each keeping its group and its
// parameters; EMAIL, PHOTO, CATEGORIES, the other ADRs and TELs and every
// property ktk does not read stay byte for byte as they were.
#pragma once

#include <string>

#include "ktk/database/stored_record.h"

// The card `text` changed so that it projects onto `wanted`. False, with
// `why`, when it cannot be read, or when no such change of its properties
// projects onto `wanted`.
bool updated_card_text(const std::string& text, const StoredRecord& wanted, std::string& updated, std::string& why);
