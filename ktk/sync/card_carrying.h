// What a card holds beyond the record's fields, taken over by another card:
// when ktk merge has merged a record into another, the merged record's
// card is deleted on the server, and its e-mail addresses, further
// telephones, web pages, photo and the rest go to the card that stays
// first, so that the phone loses nothing of the person.
#pragma once

#include <string>

// The card `kept` with the properties of `merged` that no field of its
// record was read from and that `kept` does not hold already (the same
// e-mail address, the same number written otherwise, a second birthday or
// photo), each written as `merged` writes it (a group of Apple's labels
// renamed where `kept` uses its name), before END. A property goes over
// only where it leaves what `kept` shows as a record as it was. `carried`
// names what went ("EMAIL ×2, URL ×1"; empty for nothing, `out` then
// `kept` as it is). False, with `why`, when either card cannot be read.
bool carried_card_text(const std::string& kept, const std::string& merged, std::string& out, std::string& carried,
                       std::string& why);
