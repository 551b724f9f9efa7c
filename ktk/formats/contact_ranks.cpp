// ---- Which telephone and which address a record keeps -----------------------------------------
#include "ktk/formats/contact_ranks.h"

// Sorts telephones and addresses by going through fixed choices in order and giving the first
// match. The telephone kinds are returned as references to constants of the header, so callers may
// keep their addresses.
const TelephoneKind& telephone_kind(const std::function<bool(const char* type)>& is_of_type)
{
    for (const TelephoneKind& kind : telephone_kinds)
        if (is_of_type(kind.type))
            return kind;
    return other_telephone;
}

const TelephoneKind& telephone_kind_of_label(const std::string& folded_label)
{
    // Words match anywhere in the label: "work fax" is a fax, because that row comes before work.
    for (const TelephoneKind& kind : telephone_kinds)
        for (const char* word : kind.words)
            if (word != nullptr && folded_label.find(word) != std::string::npos)
                return kind;
    return other_telephone;
}

int address_rank_of_label(const std::string& folded_label)
{
    // A label that holds both words ranks as home.
    if (folded_label.find("home") != std::string::npos)
        return home_address_rank;
    if (folded_label.find("work") != std::string::npos)
        return work_address_rank;
    return other_address_rank;
}
